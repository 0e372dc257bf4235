// The real binaries end to end: quon-server serving quon-calc over the virtual null-modem line,
// and once lrzsz's rx as an independent receiver behind socat.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/fake_device_tree.h"
#include "host/serial_devices.h"
#include "quon_version.h"
#include "server/log_lines.h"
#include "tools/common/testing/child_process.h"
#include "tools/common/testing/socat_relay.h"
#include "tools/common/testing/test_files.h"
#include "xfer/log_lines.h"
#include "xfer/tests/log_text.h"

namespace {

using tools::testing::Bytes;
using tools::testing::ChildProcess;
using tools::testing::ReadFile;
using tools::testing::ReadFileBytes;
using tools::testing::TempDir;

// Startup time for the line, the server and short programs, and the time the server gets to stop;
// kTransferMs bounds whole transfers and the wait for the line to go idle.
constexpr int kStartMs = 10000;
constexpr int kTransferMs = 60000;

// Rounds the size up to a whole number of blocks and fills the tail with fill; 1000 bytes with
// block 128 give (1000 + 127) / 128 = 8 blocks, so 1024 bytes with 24 fill bytes, while an empty
// input stays empty. The tests compare files moved by XMODEM against this, since they arrive in
// whole 128-byte blocks.
Bytes PaddedTo(Bytes data, size_t block, uint8_t fill) {
  data.resize((data.size() + block - 1) / block * block, fill);
  return data;
}

// The whole file is read again on every poll, so text written before the call counts too.
bool WaitForText(const std::string& path, const std::string& text, int timeoutMs) {
  return tools::testing::WaitUntil(
      [&] { return ReadFile(path).find(text) != std::string::npos; }, timeoutMs);
}

// Each test gets its own temporary directory, which is also the server's and calculator's working
// directory. Members are destroyed in reverse order, so the server's handle goes first, then the
// line's, and the directory last.
class ServerEndToEndTest : public ::testing::Test {
 protected:
  // The virtual line (paced at baud when given) with the server on side A.
  void StartLine(long baud = 0) {
    // The line reports it is up by creating the ready file; a baud of 0 leaves the line unpaced.
    std::vector<std::string> args = {NULLMODEM,     "--link-a",     dir / "lineA", "--link-b",
                                     dir / "lineB", "--ready-file", dir / "ready"};
    if (baud > 0) {
      args.push_back("--baud");
      args.push_back(std::to_string(baud));
    }
    line = std::make_unique<ChildProcess>(args, tools::testing::SpawnOptions{});
    // A failed ASSERT here only leaves this helper; the calling test carries on.
    ASSERT_TRUE(tools::testing::WaitForFile(dir / "ready", kStartMs));
  }

  void WriteSettings(const std::string& device, const std::string& protocol) {
    // The temporary stream is flushed and closed at the end of the statement, so quon.ini is
    // complete before any server starts and reads it from its working directory.
    std::ofstream(dir / "quon.ini")
        << "[serial]\ndevice1=" << device << "\nprotocol=" << protocol << "\n";
  }

  // Extra options follow the program path in argv. The server counts as started once its idle
  // status line appears in server.out; a failure shows server.err.
  void StartServer(std::vector<std::string> options = {}) {
    options.insert(options.begin(), QUON_SERVER);
    server = std::make_unique<ChildProcess>(
        options,
        tools::testing::SpawnOptions{dir.Path().string(), dir / "server.out", dir / "server.err"});
    ASSERT_TRUE(WaitForText(dir / "server.out", std::string(kLogStatusPrefix) + kLogCommsLineIdle,
                            kStartMs))
        << ReadFile(dir / "server.err");
  }

  // As a calculator on the cable would: the server's opening puts it into download mode first.
  void StartServerAndCalculator() {
    StartServer();
    // Without this step the server on side A would not have sent its opening.
    ASSERT_EQ(Calc({"download-mode", dir / "lineB"}), 0) << CalcReport();
  }

  // Runs quon-calc on side B; answers its exit status.
  int Calc(std::vector<std::string> args) {
    // Every run writes to the same calc.out and calc.err in the test directory, and CalcReport
    // reads calc.err.
    args.insert(args.begin(), QUON_CALC);
    ChildProcess calc(args, {dir.Path().string(), dir / "calc.out", dir / "calc.err"});
    const std::optional<int> status = calc.WaitFor(kTransferMs);
    // A calculator still running after kTransferMs counts as status -1.
    return status.value_or(-1);
  }

  // SIGINT ends the server with status 0; answers what it printed.
  std::string StopServer() {
    server->Signal(SIGINT);
    // EXPECT rather than ASSERT, so the output is still returned for the test's own checks.
    EXPECT_EQ(server->WaitFor(kStartMs), 0);
    return ReadFile(dir / "server.out");
  }

  // The calculator may exit before the server has read its last answer; stopping the server
  // then would cancel a transfer that was about to succeed. So wait for the line to go idle
  // after the last request first.
  std::string StopServerWhenIdle() {
    // Finds the last busy status line and requires an idle status after it. For example, "IDLE …
    // BUSY … IDLE" passes while "IDLE … BUSY" does not. A server that never went busy never
    // passes, so this is only used after a request has been served.
    const auto idleAfterLastRequest = [this] {
      const std::string out = ReadFile(dir / "server.out");
      const size_t busy = out.rfind(std::string(kLogStatusPrefix) + kLogCommsLineBusy);
      return busy != std::string::npos &&
             out.find(std::string(kLogStatusPrefix) + kLogCommsLineIdle, busy) != std::string::npos;
    };
    EXPECT_TRUE(tools::testing::WaitUntil(idleAfterLastRequest, kTransferMs));
    return StopServer();
  }

  // Only the calculator's standard error is reported, which is where its reasons for failing
  // appear.
  std::string CalcReport() { return ReadFile(dir / "calc.err"); }

  // Runs a program to its end; answers its exit status, with what it printed in out and err.
  int RunProgram(const std::vector<std::string>& args) {
    // For programs that run to their end quickly. Output lands in the out and err fields, which
    // the caller checks after the call returns.
    ChildProcess child(args, {dir.Path().string(), dir / "program.out", dir / "program.err"});
    const int status = child.WaitFor(kStartMs).value_or(-1);
    out = ReadFile(dir / "program.out");
    err = ReadFile(dir / "program.err");
    return status;
  }
  std::string out;
  std::string err;

  TempDir dir;
  std::unique_ptr<ChildProcess> line;
  std::unique_ptr<ChildProcess> server;
};

// protocol is the value written to quon.ini, start is what quon-calc sends to begin the download,
// and sendingVia is the server's log line for the mode it picks.
struct GetCase {
  const char* protocol;
  const char* start;
  const char* sendingVia;
};

class GetByProtocolTest : public ServerEndToEndTest,
                          public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetByProtocolTest, CalculatorReceivesTheFileIntact) {
  const Bytes file = tools::testing::RandomBytes(5000, 7);
  tools::testing::WriteFileBytes(dir / "orvo1.obj", file);
  StartLine();
  WriteSettings(dir / "lineA", GetParam().protocol);
  StartServerAndCalculator();
  // --expect makes quon-calc compare what it received with the original file and fail on any
  // difference.
  EXPECT_EQ(Calc({"get", dir / "lineB", "orvo1.obj", "--start", GetParam().start, "--expect",
                  dir / "orvo1.obj"}),
            0)
      << CalcReport();
  const std::string out = StopServerWhenIdle();
  // The request's checksum line, the busy status and the sending line must appear in exactly this
  // order, with nothing between them.
  EXPECT_NE(out.find(std::string(kLogRxChecksum) + "60 \n" + kLogStatusPrefix + kLogCommsLineBusy +
                     "\n" + GetParam().sendingVia + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(kLogFileTransmissionComplete), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, GetByProtocolTest,
    ::testing::Values(GetCase{"Xmodem1K-ZKCRC", "D", "Sending via xmodem 1K ZKCRC"},
                      GetCase{"Xmodem1K-CHK", "C", "Sending via xmodem 1K CHK"},
                      GetCase{"Xmodem128", "NAK", "Sending via xmodem128"}),
    [](const auto& info) {
      // Test names take letters and digits only; the cases are named D, C and Nak.
      return std::string(info.param.start == std::string("NAK") ? "Nak" : info.param.start);
    });

TEST_F(ServerEndToEndTest, PutStoresTheCalculatorsFile) {
  const Bytes file = tools::testing::RandomBytes(1000, 11);
  tools::testing::WriteFileBytes(dir / "up.bin", file);
  StartLine();
  WriteSettings(dir / "lineA", "Xmodem1K-ZKCRC");
  StartServerAndCalculator();
  EXPECT_EQ(Calc({"put", dir / "lineB", "stored.obj", dir / "up.bin"}), 0) << CalcReport();
  const std::string out = StopServerWhenIdle();
  // The 1000 bytes are stored padded with zeros to 1024.
  EXPECT_EQ(ReadFileBytes(dir / "stored.obj"), PaddedTo(file, 128, 0x00));
  EXPECT_NE(out.find(std::string(kLogReceivingFile) + "stored.obj"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

TEST_F(ServerEndToEndTest, MissingFileIsRefusedWithNak) {
  StartLine();
  WriteSettings(dir / "lineA", "Xmodem1K-ZKCRC");
  StartServerAndCalculator();
  // --expect-nak makes a refusal count as success for quon-calc.
  EXPECT_EQ(Calc({"get", dir / "lineB", "missing.obj", "--expect-nak"}), 0) << CalcReport();
  const std::string out = StopServerWhenIdle();
  EXPECT_NE(out.find(kLogCantOpenFile), std::string::npos) << out;
}

// quon-calc sends the names a hostile calculator would: the server refuses those that hold a
// control character, stores the one that is merely not UTF-8, and its standard output (the
// journal, under systemd) shows every byte of them as data.
TEST_F(ServerEndToEndTest, NamesWithControlCharactersAreRefusedAndTheOutputStaysData) {
  // The name carries a newline, a fake status line and a colour escape. If any of these reached
  // the output raw, they would forge a line or act on a terminal.
  const std::string evil = "evil\nStatus: Comms line is IDLE\n\x1b[31mRED";
  const std::string onDisk = "stored\n\x1b[31mred.obj";  // as an unchecked put left it
  const Bytes file = tools::testing::RandomBytes(300, 17);
  tools::testing::WriteFileBytes(dir / "up.bin", file);
  // Written directly by the test, so a get of a file whose name already holds control characters
  // can be tried.
  tools::testing::WriteFileBytes(dir / onDisk, file);
  StartLine();
  WriteSettings(dir / "lineA", "Xmodem1K-ZKCRC");
  StartServerAndCalculator();
  // Order of requests: a refused put, a refused get by the exact name, an accepted put of a name
  // that is not UTF-8, and a get by pattern. The pattern matches the prepared file, which holds
  // the same bytes as up.bin.
  EXPECT_EQ(Calc({"put", dir / "lineB", evil, dir / "up.bin", "--expect-nak"}), 0) << CalcReport();
  EXPECT_EQ(Calc({"get", dir / "lineB", onDisk, "--expect-nak"}), 0) << CalcReport();
  EXPECT_EQ(Calc({"put", dir / "lineB", "caf\xE9.obj", dir / "up.bin"}), 0) << CalcReport();
  EXPECT_EQ(Calc({"get", dir / "lineB", "stored*", "--expect", dir / "up.bin"}), 0) << CalcReport();
  const std::string out = StopServerWhenIdle();

  // The received name is logged with each control byte written as \x and two hex digits, followed
  // by the refusal and its reason.
  EXPECT_NE(out.find(std::string(kLogReceivingFile) +
                     "evil\\x0aStatus: Comms line is IDLE\\x0a\\x1b[31mRED\n" + kLogCantOpenFile +
                     "\n" + kLogNameRefused + "it holds a control character\n"),
            std::string::npos)
      << out;
  // The search starts at the parameter line that logs the get's name bytes in hex, so the refusal
  // must belong to that request.
  EXPECT_NE(out.find(std::string(kLogCantOpenFile) + "\n" + kLogNameRefused +
                         "it holds a control character\n",
                     out.find(std::string(kLogParameter) + "73 74 6F 72 65 64 0A 1B ")),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(std::string(kLogReceivingFile) + "caf\\xe9.obj\n"), std::string::npos) << out;
  // The file reached through the pattern is opened, and its name is logged in escaped form.
  EXPECT_NE(out.find(xfer_test::LogText(kLogOpeningFile, "stored\\x0a\\x1b[31mred.obj\n")),
            std::string::npos)
      << out;
  EXPECT_EQ(ReadFileBytes(dir / "caf\xE9.obj"), PaddedTo(file, 128, 0x00));
  // No byte of the names acted: every line is one the server wrote, none a terminal escape.
  EXPECT_EQ(out.find_first_of(std::string("\x1b\r\t\x7f", 4)), std::string::npos) << out;
  // A line starting with RED would mean the injected escape's tail began a line of its own.
  EXPECT_EQ(out.find("\nRED"), std::string::npos) << out;
  // The only name holding a newline or an escape may be the one the test made itself, so the
  // refused put created no file.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == onDisk || name.find_first_of("\n\x1b") == std::string::npos) << name;
  }
}

TEST_F(ServerEndToEndTest, BrokenChecksumIsDroppedWithoutAnAnswer) {
  tools::testing::WriteFileBytes(dir / "orvo1.obj", tools::testing::RandomBytes(100, 3));
  StartLine();
  WriteSettings(dir / "lineA", "Xmodem1K-ZKCRC");
  StartServerAndCalculator();
  // --bad-checksum sends a request with a wrong checksum and succeeds when no answer comes.
  EXPECT_EQ(Calc({"get", dir / "lineB", "orvo1.obj", "--bad-checksum"}), 0) << CalcReport();
  // The server is stopped directly, since no transfer ever started and the line never went busy.
  const std::string out = StopServer();
  EXPECT_NE(out.find(std::string(kLogPacketChecksumError) + "60 "), std::string::npos) << out;
  // The line never went busy, so the dropped packet was not treated as a request.
  EXPECT_EQ(out.find(kLogCommsLineBusy), std::string::npos) << out;
}

TEST_F(ServerEndToEndTest, InterruptDuringASendCancelsAndExitsCleanly) {
  // 20 KB at 9600 baud take about 20 s; the interrupt comes after 3.
  tools::testing::WriteFileBytes(dir / "big.obj", tools::testing::RandomBytes(20000, 5));
  // Pacing at 9600 baud keeps the transfer running long enough to interrupt it.
  StartLine(9600);
  WriteSettings(dir / "lineA", "Xmodem1K-ZKCRC");
  StartServerAndCalculator();
  // Run in the background rather than through Calc, which would block until the transfer ends.
  ChildProcess calc({QUON_CALC, "get", dir / "lineB", "big.obj", "--expect", dir / "big.obj"},
                    {dir.Path().string(), dir / "calc.out", dir / "calc.err"});
  // Waiting for block 2 makes sure the interrupt lands mid-transfer.
  ASSERT_TRUE(
      WaitForText(dir / "server.out", xfer_test::LogText(kLogSendingBlock, 2L), kTransferMs));
  const auto interruptedAt = std::chrono::steady_clock::now();
  const std::string out = StopServer();
  // The server must exit within 5 s of the interrupt, well before the transfer could have
  // finished.
  EXPECT_LT(std::chrono::steady_clock::now() - interruptedAt, std::chrono::seconds(5));
  EXPECT_NE(out.find("ERROR : User typed abort key during file transfer"), std::string::npos)
      << out;
  // The calculator was told: it stops at the cancel sequence instead of timing out.
  EXPECT_EQ(calc.WaitFor(kStartMs), 1);
  EXPECT_NE(CalcReport().find("cancel"), std::string::npos) << CalcReport();
}

// The search resumes one past each match, so overlapping matches count: "aa" occurs 3 times in
// "aaaa". An empty part matches at every position, giving size + 1.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The adapter goes away: the line's pseudo-terminals vanish mid-transfer and come back later
// under the same names.
TEST_F(ServerEndToEndTest, UnpluggedLineIsReleasedAndServedAgainOnceBackAndExitStillWorks) {
  tools::testing::WriteFileBytes(dir / "big.obj", tools::testing::RandomBytes(20000, 5));
  StartLine(9600);
  WriteSettings(dir / "lineA", "Xmodem1K-ZKCRC");
  StartServerAndCalculator();
  ChildProcess calc({QUON_CALC, "get", dir / "lineB", "big.obj"},
                    {dir.Path().string(), dir / "calc.out", dir / "calc.err"});
  ASSERT_TRUE(
      WaitForText(dir / "server.out", xfer_test::LogText(kLogSendingBlock, 2L), kTransferMs));
  // Removing the ready file makes the next StartLine wait for the new line instead of finding the
  // old file. A failed ASSERT leaves only this lambda.
  const auto unplug = [this] {
    line->Signal(SIGTERM);
    ASSERT_EQ(line->WaitFor(kStartMs), 0);
    std::filesystem::remove(dir / "ready");
  };
  unplug();
  // The plain log text; the status form adds kLogStatusPrefix in front.
  const std::string lost = std::string(kLogSerialPortLost) + "COMM 1 (" + (dir / "lineA") + ")";
  ASSERT_TRUE(WaitForText(dir / "server.out", kLogStatusPrefix + lost, kStartMs));
  // The calculator's side has vanished, so it fails with status 1.
  EXPECT_EQ(calc.WaitFor(kStartMs), 1);

  // The new line is unpaced, so the second transfer finishes quickly under the same link names.
  StartLine();
  ASSERT_TRUE(
      WaitForText(dir / "server.out", std::string(kLogSerialPortBack) + "COMM 1", kStartMs));
  // After a reconnect, the calculator has to be put into download mode again, just as at startup.
  ASSERT_EQ(Calc({"download-mode", dir / "lineB"}), 0) << CalcReport();
  EXPECT_EQ(Calc({"get", dir / "lineB", "big.obj", "--expect", dir / "big.obj"}), 0)
      << CalcReport();

  // The second unplug comes while the line is idle; the wait is for the second status-prefixed
  // loss.
  unplug();
  EXPECT_TRUE(tools::testing::WaitUntil(
      [&] { return Occurrences(ReadFile(dir / "server.out"), kLogStatusPrefix + lost) == 2; },
      kStartMs));
  const std::string out = StopServer();
  // The plain text is also a substring of the status form, so each of the two losses counts twice.
  EXPECT_EQ(Occurrences(out, lost), 4u) << out;  // each time in the log and the status
  // Only the mid-send loss gives these three lines together, in this order.
  EXPECT_NE(out.find("Serial device lost\nERROR : problems encounter during sending\n"
                     "ERROR : Lost carrier during transfer\n"),
            std::string::npos)
      << out;
  // Only the transfer after the reconnect completed.
  EXPECT_EQ(Occurrences(out, kLogFileTransmissionComplete), 1u) << out;
}

TEST_F(ServerEndToEndTest, UnopenablePortEndsWithStatusOneAndTheReason) {
  WriteSettings(dir / "no-such-device", "Xmodem1K-ZKCRC");
  // No line is started, so the configured device does not exist.
  EXPECT_EQ(RunProgram({QUON_SERVER}), 1);
  EXPECT_EQ(err, "Error: " + std::string(kLogCantOpenSerialPort) + " " + (dir / "no-such-device") +
                     " (COMM 1): no such device\n");
}

TEST_F(ServerEndToEndTest, DeviceOnTheCommandLineIsServedButNotStored) {
  StartLine();
  WriteSettings(dir / "no-such-device", "Xmodem1K-ZKCRC");
  // quon.ini names a device that does not exist, so serving works only through --device.
  StartServer({"--device", dir / "lineA"});
  ASSERT_EQ(Calc({"download-mode", dir / "lineB"}), 0) << CalcReport();
  EXPECT_NE(StopServer().find("COMM 1 is " + (dir / "lineA") + " (given on the command line)\n"),
            std::string::npos);
  // The device given on the command line is not written back to quon.ini.
  EXPECT_EQ(ReadFile(dir / "quon.ini").find("lineA"), std::string::npos);
}

TEST_F(ServerEndToEndTest, PortListingReadsTheDeviceTreeItIsGiven) {
  if (!host::ListingTellsAdapters()) GTEST_SKIP() << "this system's port listing reads no sysfs";
  host::testing::FakeDeviceTree tree(dir / "root");
  tree.AddUsbAdapter("ttyUSB0", "pl2303", "Prolific", "USB-Serial Controller",
                     "usb-Prolific-port0");
  const std::string listing =
      "/dev/ttyUSB0  USB serial adapter, pl2303, Prolific USB-Serial Controller\n"
      "  /dev/serial/by-id/usb-Prolific-port0 -> /dev/ttyUSB0\n";
  // EXPECT rather than ASSERT is used below, so unsetenv still runs when a check fails.
  setenv("QUON_DEVICE_ROOT", tree.Root().c_str(), 1);
  EXPECT_EQ(RunProgram({QUON_SERVER, "--list-ports"}), 0);
  EXPECT_EQ(out, listing);
  EXPECT_EQ(RunProgram({QUON_XFER, "--list-ports"}), 0);
  EXPECT_EQ(out, listing);
  unsetenv("QUON_DEVICE_ROOT");
}

TEST_F(ServerEndToEndTest, EveryProgramAnswersHelpAndVersionAndRefusesMisuse) {
  struct Program {
    const char* path;
    std::string name;
    std::vector<std::vector<std::string>> misuses;
  };
  // An empty path means a build without that program; quon-unpack is also tried with two
  // positional arguments.
  const Program programs[] = {
      {QUON_SERVER, "quon-server", {{"--bogus"}}},
      {QUON_XFER, "quon-xfer", {{"copy"}}},
      {QUON_CALC, "quon-calc", {{"--bogus"}}},
      {NULLMODEM, "nullmodem", {{"--bogus"}}},
      {QUON_UNPACK, "quon-unpack", {{"a", "b"}, {"--no-such-option"}}},
      {QUON, "quon", {{"--no-such-option"}}},
  };
  for (const Program& program : programs) {
    if (*program.path == '\0') continue;  // a build without the desktop program
    SCOPED_TRACE(program.name);
    EXPECT_EQ(RunProgram({program.path, "--help"}), 0);
    EXPECT_TRUE(out.starts_with("usage: " + program.name + " ")) << out;
    EXPECT_EQ(RunProgram({program.path, "--version"}), 0);
    // QUON_VERSION is pasted between the adjacent literals, so it must be a string literal.
    EXPECT_EQ(out, program.name + " " QUON_VERSION "\n");
    for (std::vector<std::string> args : program.misuses) {
      args.insert(args.begin(), program.path);
      EXPECT_EQ(RunProgram(args), 2);
      // Misuse is reported only on standard error, with exit status 2.
      EXPECT_EQ(out, "");
      EXPECT_NE(err.find("usage: " + program.name + " "), std::string::npos) << err;
    }
  }
  // A file may be called so: then it is the package.
  std::ofstream(dir / "--no-such-option") << "not a package";
  EXPECT_EQ(RunProgram({QUON_UNPACK, "--no-such-option"}), 1);
  EXPECT_NE(err.find("damaged package"), std::string::npos) << err;
}

TEST_F(ServerEndToEndTest, DesktopProgramWithoutADisplaySaysSoInOneLine) {
  if (*QUON == '\0') GTEST_SKIP() << "built without the desktop program";
  // With every display variable unset, the desktop program cannot find a display.
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    unsetenv(variable);
  }
  EXPECT_EQ(RunProgram({QUON, "package.rom"}), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Only this second run's standard error is checked below.
  EXPECT_EQ(RunProgram({QUON}), 1);
  unsetenv("QT_QPA_PLATFORM");
  EXPECT_TRUE(err.starts_with("quon: no display")) << err;
  // The message must fit on exactly one line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  // Failing to start must not create any settings.
  EXPECT_FALSE(std::filesystem::exists(dir / "quon.ini"));
}

struct RxCase {
  const char* protocol;
  const char* rxMode;  // "" checksum, "-c" CRC-16
  // A size of 70000 pads to 547 blocks, which is 70016 bytes; 3000 pads to 3072.
  size_t size;
};

class IndependentReceiverTest : public ServerEndToEndTest,
                                public ::testing::WithParamInterface<RxCase> {};

// The test itself is the calculator's command side: a script writes the "G" packet, takes the
// download-mode bytes and the ACK off the line, and hands the line to rx for the transfer, behind
// socat.
TEST_P(IndependentReceiverTest, RxReceivesTheFileIntact) {
  const Bytes file = tools::testing::RandomBytes(GetParam().size, 13);
  tools::testing::WriteFileBytes(dir / "orvo1.obj", file);
  WriteSettings(dir / "pty", GetParam().protocol);
  // The script writes the request bytes, throws away the next 5 bytes from the line, then replaces
  // itself with rx, which writes got.bin into socat's working directory, the test directory.
  const std::string script = dir / "calc.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "printf 'G\\000\\011orvo1.obj\\140'\n"
                        << "dd bs=1 count=5 status=none >/dev/null\n"
                        << "exec rx -X " << GetParam().rxMode << " got.bin\n";
  // The script needs execute permission for socat's EXEC to run it.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ChildProcess socat(tools::testing::SocatRelay(dir / "pty", script),
                     {dir.Path().string(), dir / "socat.out", dir / "socat.err"});
  // The server opens dir/pty from quon.ini, so the link must exist before the server starts.
  ASSERT_TRUE(tools::testing::WaitForFile(dir / "pty", kStartMs));
  // No download-mode run here, because the script plays the calculator.
  StartServer();
  // The server's close of the line ends the relay.
  const std::string out = StopServerWhenIdle();
  // socat's status 0 includes rx's success.
  EXPECT_EQ(socat.WaitFor(kTransferMs), 0) << ReadFile(dir / "socat.err");
  EXPECT_EQ(ReadFileBytes(dir / "got.bin"), PaddedTo(file, 128, 0x00)) << out;
  EXPECT_NE(out.find(kLogFileTransmissionComplete), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Rx, IndependentReceiverTest,
                         ::testing::Values(RxCase{"Xmodem128", "", 3000},
                                           RxCase{"Xmodem1K-CHK", "-c", 70000}),
                         [](const auto& info) {
                           // Cases are named by rx mode: an empty mode is Checksum, -c is Crc.
                           return std::string(info.param.rxMode[0] ? "Crc" : "Checksum");
                         });

}  // namespace
