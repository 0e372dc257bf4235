#!/usr/bin/env python3
"""Quon on the kernel's own serial drivers, in a virtual machine (docs/real-drivers.md).

usage: real_drivers.py ARCH BUILD TOOLS GUEST-DATA

Boots BUILD/guest/vmlinuz with BUILD/guest/initrd.gz (scripts/make-guest.sh) once. The amd64 PC
has
  ttyS0  the console, through which this script runs commands in the guest;
  ttyS1  a 16550 (isa-serial) on a pseudo-terminal of this machine;
  ttyS2  a 16550 on PCI whose host end is a socket read here at a set pace;
the arm64 board (QEMU's virt)
  hvc0     the console, a virtio console;
  ttyAMA0  its PL011 on a pseudo-terminal of this machine;
and both
  ttyUSB0  an FTDI adapter on xHCI whose host end is nullmodem side A (through socat),
           so that the calculator, on side B, sees a paced line.
It plays the calculator with TOOLS' quon-calc (a build for this machine) on the host ends. One
line per check, then "real drivers[ ARCH]: N passed, N failed"; exit status 1 when a check
failed.
"""

import os
import re
import select
import socket
import subprocess
import sys
import threading
import time

from guest_machine import (LOG, GuestSuite, UsbAdapter, cpu_share, load_log_lines, read,
                           run_cases, take_download_mode, wait_until)

BOOT_S = 180
USB_LINE_BAUD = "38400"
# How long the server's CPU is counted in each round while the adapter is away, by the guest's
# clock.
AWAY_S = 1.5
FTDI_LATENCY_TIMER = "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer"


class PacedReader:
    """The host end of ttyS2: takes bytes from QEMU's socket at `rate` bytes a second (none at 0),
    keeping them in `data`. QEMU hands the 16550's bytes over one by one, so the socket soon
    refuses more and the guest's driver has to hold the rest."""

    def __init__(self, path):
        self.listener = socket.socket(socket.AF_UNIX)
        self.listener.bind(path)
        self.listener.listen(1)
        self.rate = 0
        self.data = bytearray()
        self.conn = None
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        self.conn, _ = self.listener.accept()
        while True:
            rate = self.rate
            if rate <= 0:
                time.sleep(0.02)
                continue
            chunk = self.conn.recv(max(1, rate // 50))
            if not chunk:
                return
            self.data += chunk
            time.sleep(len(chunk) / rate)

    def send(self, data):
        self.conn.sendall(data)

    def empty(self):
        return not select.select([self.conn], [], [], 0)[0]


def qemu_command(arch, guest, tmp, adapter):
    """The machine of the architecture; its built-in UART's host end is the pty labelled s1."""
    usb = [*adapter.qemu_arguments(), "-qmp", f"unix:{tmp}/qmp.sock,server=on,wait=off"]
    common = ["-m", "512", "-display", "none", "-nodefaults", "-no-user-config",
              "-kernel", f"{guest}/vmlinuz", "-initrd", f"{guest}/initrd.gz"]
    if arch == "arm64":
        # The PL011 is the board's natural console; it is kept for Quon, the console is hvc0.
        return ["qemu-system-aarch64", "-M", "virt", "-cpu", "cortex-a57", *common,
                "-append", "console=hvc0 quiet",
                "-device", "virtio-serial-device", "-chardev", "stdio,id=con,signal=off",
                "-device", "virtconsole,chardev=con",
                "-chardev", "pty,id=s1", "-serial", "chardev:s1", *usb]
    return ["qemu-system-x86_64", *common, "-serial", "stdio", "-append", "console=ttyS0 quiet",
            "-chardev", "pty,id=s1", "-device", "isa-serial,chardev=s1,index=1",
            "-chardev", f"socket,id=s2,path={tmp}/slow.sock", "-device", "pci-serial,chardev=s2",
            *usb, "-trace", "serial_update_parameters"]


class Suite(GuestSuite):
    def __init__(self, build, data, arch="amd64", tools=None):
        super().__init__(tools or build, data)
        self.build = build
        self.arch = arch

    # --- the machine ---------------------------------------------------------------------------

    def start(self):
        t = self.tmp
        self.usb = UsbAdapter(self.nullmodem_path, t, USB_LINE_BAUD, self.helpers)
        if self.arch == "amd64":
            self.paced = PacedReader(f"{t}/slow.sock")
        guest = os.path.join(self.build, "guest")
        self.qemu_err = os.path.join(guest, "qemu.log")
        boot = self.boot(qemu_command(self.arch, guest, t, self.usb),
                         os.path.join(guest, "console.log"), BOOT_S)
        if boot is None:
            return self.check(False, "the guest boots", f"no prompt within {BOOT_S} s "
                              f"(see {guest}/console.log, {self.qemu_err})")
        self.wait_guest("ls /dev/ttyUSB0")
        return self.check(True, "the guest boots", f"{boot:.0f} s to its prompt")

    # --- the server in the guest ---------------------------------------------------------------

    def serve(self, folder, baud, device=None):
        """Starts quon-server in /srv/FOLDER (holding the test files) and waits for its window."""
        ini = f"[serial]\\nport=COMM 1\\nbaud={baud}\\nprotocol=Xmodem1K-ZKCRC\\n"
        if device:
            ini += f"device1={device}\\n"
        c = self.console
        c.run(f"rm -rf /srv/{folder} && mkdir -p /srv/{folder} && cp /data/* /srv/{folder}/ && "
              f"printf '{ini}' > /srv/{folder}/quon.ini")
        pid = c.out(f"cd /srv/{folder} && (quon-server > /tmp/{folder}.log 2>&1 & echo $!)").strip()
        ok = wait_until(lambda: LOG["CommsLineIdle"] in self.log(folder), 60, 0.2)
        return pid if ok else None

    def log(self, folder):
        return self.console.out(f"cat /tmp/{folder}.log")

    def stop_server(self, pid, folder):
        self.console.run(f"kill {pid}; while kill -0 {pid} 2>/dev/null; do usleep 50000; done")
        return self.log(folder)

    def transfers(self, device, folder, where):
        super().transfers(device, f"/srv/{folder}", where)

    # --- the cases -----------------------------------------------------------------------------

    def case_list_ports(self):
        listing = self.console.out("quon-server --list-ports")
        self.check(re.search(r"^/dev/ttyUSB0  USB serial adapter, ftdi_sio", listing, re.M),
                   "--list-ports: ttyUSB0 as a USB serial adapter with its driver",
                   " | ".join(listing.strip().splitlines()))
        if self.arch == "arm64":
            self.check(re.search(r"^/dev/ttyAMA0  serial port, uart-pl011$", listing, re.M) and
                       "/dev/ttyS" not in listing,
                       "--list-ports: ttyAMA0 a serial port, ttyS0-3 (no UART) left out")
        else:
            self.check(re.search(r"^/dev/ttyS1  serial port, serial$", listing, re.M) and
                       re.search(r"^/dev/ttyS2  serial port, serial$", listing, re.M) and
                       "/dev/ttyS3" not in listing,
                       "--list-ports: ttyS1 and ttyS2 serial ports, ttyS3 (no UART) left out")

    def case_usb_transfers(self):
        for baud in ("9600", "115200"):
            pid = self.serve("usb", baud)
            log = self.log("usb")
            ok = pid and "COMM 1 is /dev/ttyUSB0 (the only USB serial adapter)" in log
            self.check(ok, f"ttyUSB0 at {baud}: chosen as the only USB serial adapter",
                       "" if ok else log)
            if pid:
                # Without low latency the chip holds each ACK for its 16 ms timer.
                timer = self.console.out(f"cat {FTDI_LATENCY_TIMER}").strip()
                self.check(timer == "1", f"ttyUSB0 at {baud}: low latency while served",
                           f"latency_timer {timer}")
                self.transfers(self.usb.side, "usb", f"ttyUSB0 at {baud}")
                self.stop_server(pid, "usb")

    def case_board_uart(self):
        """With the adapter pulled and no UART at ttyS0, COMM 1 is the board's PL011."""
        self.usb.pull(self.qmp)
        self.wait_guest("! test -e /dev/ttyUSB0")
        for baud in ("9600", "115200"):
            pid = self.serve("board", baud)
            log = self.log("board")
            ok = pid and ("COMM 1 is /dev/ttyAMA0 (no USB serial adapter found, "
                          "no UART at /dev/ttyS0)") in log
            self.check(ok, f"ttyAMA0 at {baud}: chosen as the board's UART", "" if ok else log)
            if pid:
                self.transfers(self.uart_host, "board", f"ttyAMA0 at {baud}")
                self.stop_server(pid, "board")
        self.usb.plug(self.qmp)
        self.wait_guest("ls /dev/ttyUSB0")

    def case_ttyS1_transfers(self):
        for baud in ("300", "1200", "9600", "15360"):
            pid = self.serve("s1", baud, "/dev/ttyS1")
            if not self.check(pid, f"ttyS1 at {baud}: served", "" if pid else self.log("s1")):
                continue
            self.transfers(self.uart_host, "s1", f"ttyS1 at {baud}")
            self.stop_server(pid, "s1")
        # QEMU traces the rate that the divisor the driver programmed gives.
        said = re.search(r"BaudRate: (\d+)", self.console.out("port-probe dump /dev/ttyS1 15360"))
        rates = re.findall(r"serial_update_parameters baudrate=(\d+)", read(self.qemu_err))
        self.check(said and rates and said.group(1) == "15360" and rates[-1] == "14400",
                   "ttyS1 at 15360: Quon's dump says 15360, the 16550 runs at 14400",
                   f"dump {said.group(1) if said else '?'}, UART {rates[-1] if rates else '?'}")

    def case_lines_and_break(self):
        c = self.console
        c.run("stty -F /dev/ttyS1 -hupcl")
        before = modem_lines(c)
        pid = self.serve("lines", "9600", "/dev/ttyS1")
        held = modem_lines(c)
        self.check(pid and "RTS" in held and "DTR" in held,
                   "ttyS1: DTR and RTS up while Quon holds it", held)
        status, refused = c.run("cd /srv/lines && quon-server")
        expected = (f"Error: {LOG['CantOpenSerialPort']} /dev/ttyS1 (COMM 1): "
                    "in use by another program")
        self.check(status == 1 and refused.strip() == expected,
                   "ttyS1: a second server is refused, in use", refused.strip())
        self.stop_server(pid, "lines")
        after = modem_lines(c)
        self.check("RTS" not in after and "DTR" not in after and "RTS" in before,
                   "ttyS1: DTR and RTS down after Quon closed it (HUPCL cleared)",
                   f"before {before or '-'}, after {after or '-'}")
        self.start_probe("dump", "dump /dev/ttyS1 9600 20")
        self.wait_guest("grep -q 'for a break' /tmp/dump.txt")
        self.qmp.call("chardev-send-break", id="s1")
        status, dump = self.probe_result("dump")
        counted = c.out("grep '^1:' /proc/tty/driver/serial")
        self.check(status == "0" and "brk:1" in counted and
                   re.search(r"BREAK/FE/OE/PE: 1\d\d\d", dump) and "CE_BREAK:1" in dump,
                   "ttyS1: a break from the host end in the counters and the dump",
                   " | ".join([counted.strip()] + [line for line in dump.splitlines()
                                                   if "BREAK" in line]))

    def case_unplug(self, rounds=10):
        """The adapter pulled in the middle of a get, rounds times. In the first round the pulled
        calculator stays on the line until after the adapter is back, so it sees the bytes the
        server sends on its return; its answers then start a packet that the server drops once
        the line has been quiet for more than 3 s, as a calculator repeating its request finds.
        In the second the adapter comes back as ttyUSB1."""
        c = self.console
        pid = self.serve("plug", "115200")
        if not self.check(pid, "unplug: server on ttyUSB0"):
            return
        side = self.usb.side
        take_download_mode(side)
        fds, rss, shares, wakes, returns, bad = [], [], [], [], [], []
        idle_fds = self.descriptors(pid)
        for n in range(1, rounds + 1):
            blocks = self.count("plug", LOG["SendingBlock"] % 2 + "$")
            calc = subprocess.Popen([self.calc_path, "get", side, "big.bin", "--expect",
                                     f"{self.data}/big.bin"], stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True)
            # Pulled mid-get: a block gone, most of the file still to come.
            if not wait_until(lambda: self.count("plug", LOG["SendingBlock"] % 2 + "$") > blocks, 60, 0.2):
                bad.append(f"round {n}: the get did not start")
            holder = None
            if n == 2:
                # Another holder of the old device makes the kernel bring the adapter back under
                # the next name.
                holder = self.hold("/dev/ttyUSB0")
                if holder is None:
                    bad.append(f"round {n}: nothing came to hold /dev/ttyUSB0")
            commands = self.count("plug", "Command = ")
            self.usb.pull(self.qmp)
            lost = wait_until(lambda: self.count("plug", LOG["SerialPortLost"]) >= n, 60, 0.2)
            share, woke = cpu_share(c, pid, AWAY_S)
            shares.append(share)
            wakes.append(woke)
            if n > 1:
                calc.terminate()
            self.watch_return(n)
            self.usb.plug(self.qmp)
            back = wait_until(lambda: self.count("plug", LOG["SerialPortBack"]) >= n, 60, 0.2)
            if back and self.wait_guest("test -s /tmp/back"):
                returns.append(float(c.out("cat /tmp/back")) - float(c.out("cat /tmp/attached")))
            if holder:
                c.run(f"kill {holder}")
            if n == 1:
                # The calculator still on the line answers the bytes of the server's return.
                if not wait_until(lambda: self.count("plug", "Command = ") > commands, 60, 0.2):
                    bad.append(f"round {n}: no answer to the return reached the server")
                calc.terminate()
                # The server's own rule, not a wait for a state: more than 3 s of quiet by its
                # calendar clock, in whole seconds.
                time.sleep(4.5)
            else:
                # As at opening, the server's return puts the calculator into download mode.
                status, text = self.calc("download-mode", side)
                if status != 0:
                    bad.append(f"round {n}: download mode on return: {text}")
            out = calc.communicate()[0]
            if calc.returncode == 0 or "differs" in out:
                bad.append(f"round {n}: the pulled get ended: {out.strip()}")
            status, text = self.calc("get", side, "small.bin", "--expect", f"{self.data}/small.bin")
            if not (lost and back and status == 0):
                bad.append(f"round {n}: lost {lost}, back {back}, next get: {text}")
            # The server may still be closing the file it sent when the calculator is done; a
            # leaked descriptor stays.
            wait_until(lambda: self.descriptors(pid) == idle_fds, 60, 0.2)
            fds.append(self.descriptors(pid))
            rss.append(int(re.search(r"VmRSS:\s+(\d+)", c.out(f"cat /proc/{pid}/status")).group(1)))
        log = self.stop_server(pid, "plug")
        names = sorted({line.removeprefix(LOG["SerialPortBack"]) for line in log.splitlines()
                        if line.startswith(LOG["SerialPortBack"])})
        self.check(not bad and "COMM 1 (/dev/ttyUSB1)" in names,
                   f"unplug: {rounds} pulls mid-get, each noticed, served again after",
                   "; ".join(bad) or "back as " + ", ".join(names))
        # The least of the rounds: on a busy machine the guest may count the time it was not run
        # against what ran last, in any one round (up to 4 % seen beside two busy cores), while
        # a spinning wait takes a core in every round. The board's emulation costs several times
        # the PC's.
        limit = 10.0 if self.arch == "amd64" else 25.0
        self.check(min(shares) <= limit,
                   f"unplug: the server waits for the adapter on <= {limit:.0f} % of a core",
                   f"least of {len(shares)} rounds of {AWAY_S} s away {min(shares):.2f} %, "
                   f"most {max(shares):.2f} %")
        # Its 250 ms tick wakes it 4 times a second; a poll of the absent device every few ms,
        # cheap enough to stay under the CPU limit, wakes it hundreds of times.
        self.check(min(wakes) <= 20,
                   "unplug: the server sleeps between its ticks while the adapter is away",
                   f"wake-ups a second in {len(wakes)} rounds: least {min(wakes):.1f}, "
                   f"most {max(wakes):.1f}")
        # The server looks for a lost adapter once a second; the least of the rounds, from the
        # kernel's attaching it to the server's having it back, by the guest's clock.
        back_limit = 3.0 if self.arch == "amd64" else 10.0
        self.check(len(returns) == rounds and min(returns) <= back_limit,
                   f"unplug: the server has the adapter back within {back_limit:.0f} s of its "
                   "return",
                   f"least of {len(returns)} rounds {min(returns, default=-1):.2f} s, "
                   f"most {max(returns, default=-1):.2f} s")
        self.check(set(fds) == {idle_fds} and rss[-1] - rss[0] <= 256,
                   "unplug: descriptors and memory flat",
                   f"descriptors {idle_fds} idle, after each pull {fds}, "
                   f"VmRSS {rss[0]} -> {rss[-1]} kB")

    def watch_return(self, n):
        """Notes in the guest, by its clock, when the kernel attaches the adapter again and when
        the server's log says it is back for the Nth time."""
        line = LOG["SerialPortBack"]
        back = f"[ $(grep -c '{line}' /tmp/plug.log) -ge {n} ]"
        self.console.run("rm -f /tmp/attached /tmp/back; (until ls /sys/bus/usb-serial/devices/"
                         "* > /dev/null 2>&1; do usleep 10000; done; cut -d' ' -f1 /proc/uptime "
                         f"> /tmp/attached; until {back}; do usleep 10000; done; cut -d' ' -f1 "
                         "/proc/uptime > /tmp/back) > /dev/null 2>&1 &")

    def start_probe(self, name, arguments):
        """Starts port-probe in the guest's background, its output and status kept under name."""
        self.console.run(f"(port-probe {arguments} > /tmp/{name}.txt 2>&1; "
                         f"echo $? > /tmp/{name}.status) &")

    def probe_result(self, name):
        """Waits for the probe started under name; answers (status, output)."""
        c = self.console
        wait_until(lambda: c.run(f"test -s /tmp/{name}.status")[0] == 0, 60, 0.3)
        return c.out(f"cat /tmp/{name}.status").strip(), c.out(f"cat /tmp/{name}.txt")

    def descriptors(self, pid):
        return int(self.console.out(f"ls /proc/{pid}/fd | wc -l"))

    def count(self, folder, text):
        return int(self.console.out(f"grep -c '{text}' /tmp/{folder}.log").strip() or 0)

    def case_closing(self):
        """Closing with bytes still queued, on ttyS2 behind the paced host end: the server stopped
        in the middle of a get waits for the queue while it drains, at most 2 s, then 200 ms,
        then closes, dropping what is left rather than hanging on a stalled line. What the UART
        sent after the stop tells whether the held bytes went out."""
        c, end = self.console, self.paced
        for drains in (False, True):
            self.drain_ttyS2()
            end.rate = 0
            sent_before = uart_tx(c, 2)
            pid = self.serve("close", "9600", "/dev/ttyS2")
            if not self.check(pid, "closing: server on ttyS2"):
                return
            end.send(command_packet(b"G", b"big.bin"))
            wait_until(lambda: "Sending via" in self.log("close"), 60, 0.2)
            end.send(b"C")
            wait_until(lambda: LOG["SendingBlock"] % 1 in self.log("close"), 60, 0.2)
            # Asleep for the block's ACK: the download-mode bytes, the ACK and the first block
            # were written.
            self.wait_asleep(pid)
            sent_at_stop = uart_tx(c, 2)
            held = 4 + 1 + 1029 - (sent_at_stop - sent_before)
            # Timed in the guest by its own clock, from the transfer's end to the server's (a
            # zombie counts as ended: only the next command reaps it).
            c.run("rm -f /tmp/gave-up /tmp/closed; (until grep -q 'problems encounter during "
                  "sending' /tmp/close.log; do usleep 10000; done; cut -d' ' -f1 /proc/uptime > "
                  f"/tmp/gave-up; while grep -qv ') Z ' /proc/{pid}/stat; do usleep 10000; done; "
                  "cut -d' ' -f1 /proc/uptime > /tmp/closed) > /dev/null 2>&1 &")
            c.run(f"kill {pid}")
            self.wait_guest("test -s /tmp/gave-up", step=0.02)
            if drains:
                end.rate = 4000
            self.wait_guest("test -s /tmp/closed")
            took = float(c.out("cat /tmp/closed")) - float(c.out("cat /tmp/gave-up"))
            self.drain_ttyS2()
            out = uart_tx(c, 2) - sent_at_stop
            detail = (f"the driver held {held} bytes, {out} went out; closed {took:.1f} s after "
                      f"the transfer ended")
            # The wait counts whole seconds of the calendar clock: 1 to 2 s, then 200 ms.
            if drains:
                self.check(held > 0 and out >= held,
                           "closing: a queue that drains (4000 bytes/s) is waited for", detail)
            else:
                self.check(held > 0 and out < held and 1.1 <= took < 4,
                           "closing: a stalled queue is waited for 2 s, then dropped", detail)

    def drain_ttyS2(self):
        """Lets the host end take all that ttyS2 has sent: its socket empty and the UART's count
        of sent bytes standing."""
        c, end = self.console, self.paced
        end.rate = 1 << 20

        def drained():
            sent = uart_tx(c, 2)
            return end.empty() and uart_tx(c, 2) == sent
        wait_until(drained, 60)

    def case_pause(self):
        self.start_probe("pause", "pause /dev/ttyS1 1000")
        self.wait_guest("grep -q 'waiting for input' /tmp/pause.txt")
        os.write(self.uart_hold, b"x" * 64)
        text = self.probe_result("pause")[1].strip()
        calls = re.search(r"(\d+) hook calls", text)
        self.check(calls and int(calls.group(1)) <= 400,
                   "ttyS1: a cancel's pause with unread input sleeps", text)


def command_packet(letter, name):
    return letter + len(name).to_bytes(2, "big") + name + bytes([sum(name) & 0xFF])


def uart_tx(console, index):
    """Bytes the UART of ttyS{index} has sent since boot, by its driver's count."""
    return int(re.search(r"tx:(\d+)", console.out(f"grep '^{index}:' /proc/tty/driver/serial")).group(1))


def modem_lines(console):
    line = console.out("grep '^1:' /proc/tty/driver/serial")
    found = re.search(r"rx:\d+\s*(\S*)", line)
    return found.group(1) if found else line.strip()


def main():
    arch = sys.argv[1]
    build, tools, data = (os.path.realpath(path) for path in sys.argv[2:5])
    load_log_lines(build)
    suite = Suite(build, data, arch, tools)
    if arch == "arm64":
        # Under emulation the board is slower: two pulls, the second back under the next name.
        cases = (suite.case_list_ports, suite.case_usb_transfers,
                 lambda: suite.case_unplug(rounds=2), suite.case_board_uart)
    else:
        cases = (suite.case_list_ports, suite.case_usb_transfers, suite.case_ttyS1_transfers,
                 suite.case_unplug, suite.case_lines_and_break, suite.case_closing,
                 suite.case_pause)
    name = "real drivers" if arch == "amd64" else f"real drivers {arch}"
    return run_cases(suite, cases, name)

if __name__ == "__main__":
    sys.exit(main())
