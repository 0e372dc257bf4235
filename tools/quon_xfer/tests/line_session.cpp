/*
 * Sets up one run of quon-xfer against a peer program. The link is either a socat pseudo-terminal
 * with the peer on its socket pair, or a nullmodem line with the peer on side B and quon-xfer on
 * side A. An argument spelled LINE is replaced with the device path. Finish waits for quon-xfer,
 * then the peer, under one shared deadline, then ends any line and returns both statuses with
 * quon-xfer's standard error.
 */
#include "line_session.h"

#include <signal.h>

#include <chrono>

#include "tools/common/testing/test_files.h"

namespace quon_xfer_test {
namespace {

using tools::testing::ChildProcess;

// Only arguments exactly equal to LINE are replaced; every other argument is kept as given.
std::vector<std::string> WithDevice(std::vector<std::string> argv, const std::string& device) {
  for (std::string& a : argv)
    if (a == "LINE") a = device;
  return argv;
}

std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, const std::string& dir,
                                    const std::string& stderrName) {
  // stdout is never captured; an empty stderrName leaves standard error unset as well.
  return std::make_unique<ChildProcess>(
      argv,
      tools::testing::SpawnOptions{dir, "", stderrName.empty() ? "" : dir + "/" + stderrName});
}

}  // namespace

std::unique_ptr<LineSession> LineSession::WithSocatPeer(const std::string& dir,
                                                        const std::string& peerCommand,
                                                        std::vector<std::string> args) {
  auto session = std::unique_ptr<LineSession>(new LineSession);
  session->dir_ = dir;
  const std::string link = dir + "/L";
  // socat closes the pseudo-terminal half a second after the peer exits by default, and the close
  // discards what we have not read yet: rx exits right after its last ACK, which a sender slowed
  // by a loaded machine then never sees. Our close still ends socat at once.
  session->peer_ = Start({"socat", "-t", "10", "PTY,link=" + link + ",raw,echo=0,wait-slave",
                          "EXEC:" + peerCommand},
                         dir, "peer.err");
  // If the link never appears, the session has no ours_, and Finish then reports no status for our
  // side.
  if (!tools::testing::WaitForFile(link, 5000)) return session;
  args.insert(args.begin(), QUON_XFER_PATH);
  session->ours_ = Start(WithDevice(std::move(args), link), dir, "ours.err");
  return session;
}

std::unique_ptr<LineSession> LineSession::OnNullModem(const std::string& dir,
                                                      std::vector<std::string> nullmodemArgs,
                                                      std::vector<std::string> peerArgv,
                                                      std::vector<std::string> args) {
  auto session = std::unique_ptr<LineSession>(new LineSession);
  session->dir_ = dir;
  const std::string ready = dir + "/ready";
  nullmodemArgs.insert(nullmodemArgs.begin(), NULLMODEM_PATH);
  nullmodemArgs.insert(nullmodemArgs.end(),
                       {"--link-a", dir + "/A", "--link-b", dir + "/B", "--ready-file", ready});
  session->line_ = Start(nullmodemArgs, dir, "line.err");
  if (!tools::testing::WaitForFile(ready, 5000)) return session;
  // The peer starts before quon-xfer, so it is already on side B when our side opens A.
  session->peer_ = Start(WithDevice(std::move(peerArgv), dir + "/B"), dir, "peer.err");
  args.insert(args.begin(), QUON_XFER_PATH);
  session->ours_ = Start(WithDevice(std::move(args), dir + "/A"), dir, "ours.err");
  return session;
}

SessionOutcome LineSession::Finish(int timeoutMs) {
  SessionOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Time left until the shared deadline, clamped to zero. With a 10000 ms timeout and quon-xfer
  // taking 7000 ms, the peer gets about 3000 ms.
  const auto left = [&] {
    return static_cast<int>(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
               .count()));
  };
  if (ours_) outcome.ours = ours_->WaitFor(left());
  if (peer_) outcome.peer = peer_->WaitFor(left());
  if (line_) {
    // The line is stopped only after both ends are done; its exit status is not checked.
    line_->Signal(SIGTERM);
    line_->WaitFor(2000);
  }
  // Only our side's standard error is read back; peer.err and line.err stay on disk.
  outcome.ourLog = tools::testing::ReadFile(dir_ + "/ours.err");
  return outcome;
}

}  // namespace quon_xfer_test
