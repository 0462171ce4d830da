#!/usr/bin/python3
"""The door on a telnet port of its own, end to end on 127.0.0.1: the door is
started per connection by systemd-socket-activate --inetd --accept (Debian's
systemd package; no running systemd needed), as the socket unit does, and
this script plays the callers: telnet clients whose terminals are pyte
screens fed the door's bytes decoded as UTF-8 or as code page 437, and which
answer the cursor question where their decoding really put the cursor. Each
screen is compared with the headless host's pictures of the same moments,
cell for cell, and each report with the headless host's.

    telnet_port_e2e.py --binary PATH/tyx-apply --case NAME [--keep DIR]

Exit 0 when the case passes, 1 when it fails, 77 when pyte or
systemd-socket-activate is missing.
"""

import argparse
import codecs
import fcntl
import os
import pty
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import termios
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_e2e as e2e  # noqa: E402  pyte, the headless pictures, the typed keys
from door_e2e import Failure, check  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from server_port import server_port  # noqa: E402

ACTIVATE = shutil.which("systemd-socket-activate")
RLOGIN = shutil.which("rlogin")
IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254
ECHO, SGA, BINARY, TTYPE, NAWS = 1, 3, 0, 24, 31


class Caller:
    """A telnet client and its terminal. `charset` is what the terminal
    decodes; `negotiate` False is a client that answers no telnet option;
    `answers` False a terminal that never answers the cursor question."""

    def __init__(self, port, name, charset, columns=80, rows=25, negotiate=True, answers=True,
                 terminal_type=b"XTERM-256COLOR"):
        self.name = name
        self.screen = e2e.pyte.Screen(columns, rows)
        self.stream = e2e.pyte.Stream(self.screen)
        # A UTF-8 terminal shows what is not UTF-8 as replacement characters.
        self.decoder = codecs.getincrementaldecoder("utf-8" if charset == "utf8" else "cp437")(errors="replace")
        self.negotiate = negotiate
        self.terminal_type = terminal_type
        self.window = (columns, rows)
        self.commands = []  # (verb, option) the door sent
        self.data = bytearray()  # the terminal's bytes, telnet taken out
        self.state = "data"
        self.sub = bytearray()
        self.closed = False
        self.started = time.monotonic()
        self.first_data = None
        deadline = time.monotonic() + 10
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=1)
                break
            except OSError:
                check(time.monotonic() < deadline, "%s: nothing listens on port %d" % (name, port))
                time.sleep(0.05)
        self.sock.settimeout(None)
        self.lock = threading.Lock()
        self.screen.write_process_input = (lambda text: self.send(text.encode("ascii"))) if answers else (
            lambda text: None)

    def send(self, data):
        with self.lock:
            self.sock.sendall(data)

    def send_window(self, columns, rows):
        """NAWS with the window's new size; the screen takes it too."""
        self.window = (columns, rows)
        self.screen.resize(rows, columns)
        payload = bytes([columns >> 8, columns & 255, rows >> 8, rows & 255]).replace(b"\xff", b"\xff\xff")
        self.send(bytes([IAC, SB, NAWS]) + payload + bytes([IAC, SE]))

    def answer(self, verb, option):
        self.commands.append((verb, option))
        if not self.negotiate:
            return
        if verb == WILL:
            self.send(bytes([IAC, DO if option in (ECHO, SGA, BINARY) else DONT, option]))
        elif verb == DO:
            if option == NAWS:
                self.send(bytes([IAC, WILL, NAWS]))
                self.send_window(*self.window)
            elif option in (TTYPE, SGA, BINARY):
                self.send(bytes([IAC, WILL, option]))
            else:
                self.send(bytes([IAC, WONT, option]))

    def subnegotiation(self, payload):
        if self.negotiate and payload[:2] == bytes([TTYPE, 1]):
            self.send(bytes([IAC, SB, TTYPE, 0]) + self.terminal_type + bytes([IAC, SE]))

    def feed(self, raw):
        data = bytearray()
        for byte in raw:
            if self.state == "data":
                if byte == IAC:
                    self.state = "iac"
                else:
                    data.append(byte)
            elif self.state == "iac":
                if byte == IAC:
                    data.append(byte)
                    self.state = "data"
                elif byte in (WILL, WONT, DO, DONT):
                    self.verb = byte
                    self.state = "option"
                elif byte == SB:
                    self.sub = bytearray()
                    self.state = "sub"
                else:
                    self.state = "data"
            elif self.state == "option":
                self.state = "data"
                self.answer(self.verb, byte)
            elif self.state == "sub":
                if byte == IAC:
                    self.state = "sub-iac"
                else:
                    self.sub.append(byte)
            elif self.state == "sub-iac":
                if byte == SE:
                    self.state = "data"
                    self.subnegotiation(bytes(self.sub))
                else:
                    self.sub.append(byte)
                    self.state = "sub"
        if data and self.first_data is None:
            self.first_data = time.monotonic()
        self.data += data
        self.stream.feed(self.decoder.decode(bytes(data)))

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while not self.closed:
            left = end - time.monotonic()
            if left <= 0:
                return True
            self.sock.settimeout(min(left, 0.05))
            try:
                raw = self.sock.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                raw = b""
            if not raw:
                self.closed = True
                return False
            self.feed(raw)
        return False

    def text(self):
        return [line.rstrip() for line in self.screen.display]

    def cells(self, first=0, columns=None):
        rows = []
        for y in range(self.screen.lines):
            line = self.screen.buffer[y]
            rows.append([e2e.cell_of(line[x]) for x in range(first, first + (columns or self.screen.columns))])
        return rows

    def wait_for(self, done, timeout, what):
        end = time.monotonic() + timeout
        while not done():
            if time.monotonic() > end or not self.pump(0.1):
                if done():
                    return
                raise Failure("%s: %s did not come in %s s; the terminal shows:\n%s" %
                              (self.name, what, timeout, "\n".join(self.text())))

    def wait_for_snapshot(self, path, timeout):
        """The screen shows a window of the picture; on a screen wider than
        the picture's 80 columns, in the middle, with the rest blank."""
        view = e2e.View(path)
        first = (self.screen.columns - 80) // 2
        columns = min(80, self.screen.columns)

        def shown():
            for row in self.cells():
                if any(cell[0] != " " for cell in row[:first] + row[first + columns:]):
                    return False
            return e2e.window_offset(self.cells(first, columns), view) is not None
        try:
            self.wait_for(shown, timeout, "the picture of " + os.path.basename(path))
        except Failure as failure:
            raise Failure(str(failure) + "\n" + e2e.describe(self.cells(first, columns), view))

    def wait_for_close(self, timeout):
        self.wait_for(lambda: self.closed, timeout, "the end of the connection")

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class Port:
    """systemd-socket-activate listening on a port of 127.0.0.1 of its own, a door per connection."""

    def __init__(self, binary, work, arguments=()):
        self.reports = os.path.join(work, "reports")
        os.makedirs(self.reports, exist_ok=True)
        self.port = server_port()
        self.log = open(os.path.join(work, "doors.log"), "wb")
        self.process = subprocess.Popen(
            [ACTIVATE, "--inetd", "--accept", "-l", "127.0.0.1:%d" % self.port, binary, "--display=door",
             "--reports=" + self.reports] + list(arguments),
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, cwd=work, start_new_session=True)

    def wait_listening(self, timeout=10):
        """Until the port listens, without a connection (that would start a door)."""
        wanted = ":%04X" % self.port
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with open("/proc/net/tcp") as table:
                if any(line.split()[1].endswith(wanted) and line.split()[3] == "0A" for line in list(table)[1:]):
                    return
            time.sleep(0.02)
        raise Failure("nothing listens on port %d" % self.port)

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.process.wait(10)
        self.log.close()


def headless_run(binary, work, name, script):
    folder = e2e.headless(binary, os.path.join(work, name + "-headless"), script)
    return os.path.join(folder, "snaps"), os.path.join(folder, "apply.nfo")


def check_charset(caller, charset):
    """The bytes were the character set the probe should have found."""
    data = bytes(caller.data)
    check(b"Quit" in data, "%s: no menu came" % caller.name)
    if charset == "utf8":
        try:
            data.decode("utf-8")
        except UnicodeDecodeError as error:
            raise Failure("%s: the door sent no valid UTF-8: %s" % (caller.name, error))
        check(any(byte >= 0x80 for byte in data), "%s: no character beyond ASCII came" % caller.name)
    else:
        check(b"\xe2\x94" not in data.replace(b"\xe2\xa3\xbf", b""),
              "%s: UTF-8 box drawing went to a code page 437 terminal" % caller.name)


def typed_as(tokens, charset):
    """What a terminal of that character set sends for the keys: the
    answers' code page 437 text in UTF-8 on a UTF-8 terminal."""
    if charset != "utf8":
        return tokens
    return [token.decode("cp437").encode("utf-8") if isinstance(token, bytes) else token for token in tokens]


def play_questionnaire(binary, work, port, name, handle, charset, terminal_type, failures):
    try:
        typed = e2e.answers(handle)
        script = "{Snap:menu}a" + e2e.key_script(typed) + "{Snap:closing}x{Snap:again}q"
        snaps, report = headless_run(binary, work, name, script)
        caller = Caller(port.port, name, charset, terminal_type=terminal_type)
        try:
            caller.wait_for_snapshot(os.path.join(snaps, "menu.json"), 10)
            caller.send(e2e.wire_bytes(typed_as([b"a"] + typed, charset), telnet=True, noise=False))
            caller.wait_for_snapshot(os.path.join(snaps, "closing.json"), 150)
            caller.send(b"x")
            caller.wait_for_snapshot(os.path.join(snaps, "again.json"), 10)
            caller.send(b"q")
            caller.wait_for_close(10)
            check_charset(caller, charset)
        finally:
            caller.close()
        return report
    except Failure as failure:
        failures.append(str(failure))
        return None


def reports_by_handle(reports):
    found = {}
    for folder in sorted(os.listdir(reports)):
        path = os.path.join(reports, folder, "apply.nfo")
        check(os.path.isfile(path), "%s holds no apply.nfo" % folder)
        found.setdefault(folder.split("Z-", 1)[1], []).append(path)
    return found


def case_two_callers(binary, work, options):
    """Two callers at once through the whole questionnaire, one on a UTF-8
    terminal and one on a code page 437 terminal: each screen as the headless
    host's, each report byte-identical to its report and in a folder of its own."""
    port = Port(binary, work)
    try:
        failures = []
        results = {}
        callers = [("utf8", b"Zark", "utf8", b"XTERM-256COLOR"), ("cp437", b"Hexfern", "cp437", b"VT100")]

        def run(name, handle, charset, terminal_type):
            results[name] = play_questionnaire(binary, work, port, name, handle, charset, terminal_type, failures)
        threads = [threading.Thread(target=run, args=caller) for caller in callers]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        check(not failures, "\n\n".join(failures))
        found = reports_by_handle(port.reports)
        check(sorted(found) == ["Hexfern", "Zark"], "the reports folder holds %r" % os.listdir(port.reports))
        for name, handle, _, _ in callers:
            paths = found[handle.decode()]
            check(len(paths) == 1, "%s: %d reports" % (name, len(paths)))
            check(e2e.read_bytes(paths[0]) == e2e.read_bytes(results[name]),
                  "%s: the report differs from the headless host's" % name)
    finally:
        port.close()


def case_quiet_callers(binary, work, options):
    """A client that negotiates nothing on a UTF-8 terminal gets UTF-8; a
    terminal that never answers gets code page 437 and 80x25 once the one
    second of questions is over; both see the menu as the headless host
    draws it, and Q ends each. A UTF-8 terminal whose client names a
    bulletin-board terminal type still gets UTF-8: what the terminal did
    wins over what it is called."""
    snaps, _ = headless_run(binary, work, "menu", "{Snap:menu}q")
    port = Port(binary, work)
    try:
        caller = Caller(port.port, "board-type", "utf8", terminal_type=b"ANSI-BBS")
        try:
            caller.wait_for_snapshot(os.path.join(snaps, "menu.json"), 10)
            check_charset(caller, "utf8")
            caller.send(b"q")
            caller.wait_for_close(10)
        finally:
            caller.close()
        for name, charset, answers in (("no-telnet", "utf8", True), ("silent", "cp437", False)):
            caller = Caller(port.port, name, charset, negotiate=False, answers=answers)
            try:
                caller.wait_for_snapshot(os.path.join(snaps, "menu.json"), 10)
                check_charset(caller, charset)
                caller.send(b"q")
                caller.wait_for_close(10)
            finally:
                caller.close()
    finally:
        port.close()
    check(os.listdir(port.reports) == [], "a Quit left %r in the reports folder" % os.listdir(port.reports))


def case_window_size(binary, work, options):
    """A caller whose window is 132x50 and turns 80x25 mid-questionnaire: the
    picture fills the large window, is laid anew for the small one at once,
    and the report is the headless host's."""
    typed = e2e.answers(b"Zark")
    first, rest = typed[:6], typed[6:]
    script = "{Snap:menu}a" + e2e.key_script(first) + "{Snap:mid}" + e2e.key_script(rest) + "{Snap:closing}x{Snap:again}q"
    snaps, report = headless_run(binary, work, "naws", script)
    port = Port(binary, work)
    try:
        caller = Caller(port.port, "naws", "utf8", columns=132, rows=50)
        try:
            caller.wait_for_snapshot(os.path.join(snaps, "menu.json"), 10)
            caller.send(e2e.wire_bytes(typed_as([b"a"] + first, "utf8"), telnet=True, noise=False))
            caller.wait_for_snapshot(os.path.join(snaps, "mid.json"), 60)
            check(caller.screen.lines == 50, "the screen changed size by itself")
            caller.send_window(80, 25)
            caller.wait_for_snapshot(os.path.join(snaps, "mid.json"), 10)
            caller.send(e2e.wire_bytes(typed_as(rest, "utf8"), telnet=True, noise=False))
            caller.wait_for_snapshot(os.path.join(snaps, "closing.json"), 150)
            caller.send(b"x")
            caller.wait_for_snapshot(os.path.join(snaps, "again.json"), 10)
            caller.send(b"q")
            caller.wait_for_close(10)
        finally:
            caller.close()
        found = reports_by_handle(port.reports)
        check(list(found) == ["Zark"] and len(found["Zark"]) == 1, "the reports folder holds %r" % found)
        check(e2e.read_bytes(found["Zark"][0]) == e2e.read_bytes(report), "the report differs from the headless host's")
    finally:
        port.close()


def case_board_bytes(binary, work, options):
    """On a board's socket, a code page 437 caller gets the same bytes with
    the character set asked (auto) as with --charset=cp437, but for the
    question itself; and with cp437 the door asks only the size, as it
    always did."""
    def session(name, arguments):
        door = e2e.Door(binary, work, name, "door32.sys", lambda fd: e2e.door32_sys(2, fd, b"Zark"),
                        arguments=arguments)
        try:
            door.wait_for_text("[Q] :  Quit", 10)
            door.send(b"b")
            door.wait_for_text("do like this after", 10)
            door.send(b"\x1b")
            door.wait_for_text("[Q] :  Quit", 10)
            door.send(b"q")
            check(door.wait_for_exit(10) == 0, "%s: Quit did not end the door with 0" % name)
            door.pump(0.3)
        finally:
            door.close()
        return bytes(door.terminal.raw)
    asked = session("auto", [])
    told = session("cp437", ["--charset=cp437"])
    size_question = b"\x1b[255;255H\x1b[6n"
    check(told.startswith(size_question) and b"\x1b[2H\xe2\xa3\xbf" not in told,
          "with --charset=cp437 the door asked more than the size: %r" % told[:40])
    check(asked == told.replace(size_question, size_question + b"\x1b[2H\xe2\xa3\xbf\x1b[6n", 1),
          "a code page 437 caller got other bytes than with --charset=cp437 besides the question")


class RloginCaller:
    """Debian's rlogin client on a pseudo-terminal of 80x25, logging in as
    `alias`, its screen a UTF-8 terminal (pyte) that answers the door's
    cursor questions through the client."""

    def __init__(self, port, alias):
        self.name = "rlogin"
        self.screen = e2e.pyte.Screen(80, 25)
        self.stream = e2e.pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color")
        self.process = subprocess.Popen([RLOGIN, "-4", "-l", alias, "-p", str(port), "127.0.0.1"],
                                        stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
        os.close(slave)
        self.fd = master
        self.screen.write_process_input = lambda text: os.write(master, text.encode("utf-8"))
        self.closed = False

    def send(self, data):
        os.write(self.fd, data)

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while not self.closed and time.monotonic() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            if not data:
                self.closed = True
                break
            self.stream.feed(self.decoder.decode(data))
        return not self.closed

    def text(self):
        return [line.rstrip() for line in self.screen.display]

    def cells(self):
        return [[e2e.cell_of(self.screen.buffer[y][x]) for x in range(80)] for y in range(25)]

    def wait_for_snapshot(self, path, timeout):
        view = e2e.View(path)
        end = time.monotonic() + timeout
        while e2e.window_offset(self.cells(), view) is None:
            if time.monotonic() > end or not self.pump(0.1):
                raise Failure("rlogin: the picture of %s did not come in %s s\n%s" %
                              (os.path.basename(path), timeout, e2e.describe(self.cells(), view)))

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(10)
        os.close(self.fd)


def case_rlogin(binary, work, options):
    """The door as a door server reaches it: rlogin on a port of its own
    (--protocol=rlogin) with Debian's rlogin client, the remote user its
    caller's alias. The whole questionnaire on a UTF-8 terminal, each
    screen the headless host's, the report the headless host's in the
    alias's folder."""
    typed = e2e.answers(b"Zark")
    snaps, report = headless_run(binary, work, "rlogin", "{Snap:menu}a" + e2e.key_script(typed) + "{Snap:closing}xq")
    port = Port(binary, work, ["--protocol=rlogin"])
    port.wait_listening()
    caller = RloginCaller(port.port, "Zark")
    try:
        caller.wait_for_snapshot(os.path.join(snaps, "menu.json"), 15)
        caller.send(e2e.wire_bytes(typed_as([b"a"] + typed, "utf8"), telnet=False, noise=False))
        caller.wait_for_snapshot(os.path.join(snaps, "closing.json"), 150)
        caller.send(b"xq")
        end = time.monotonic() + 10
        while caller.process.poll() is None and time.monotonic() < end:
            caller.pump(0.1)
        check(caller.process.poll() is not None, "rlogin: the session did not end after Quit")
    finally:
        caller.close()
        port.close()
    folders = os.listdir(port.reports)
    check(folders == ["Zark"], "rlogin: the reports folder holds %r, not the alias's folder" % folders)
    check(e2e.read_bytes(os.path.join(port.reports, "Zark", "apply.nfo")) == e2e.read_bytes(report),
          "rlogin: the report differs from the headless host's")
    log = open(os.path.join(work, "doors.log"), encoding="utf-8", errors="replace").read()
    check('alias "Zark"' in log and "terminal xterm-256color" in log,
          "rlogin: the sysop's log does not name the alias and the terminal:\n" + log)


def case_long_terminal_type(binary, work, options):
    """A terminal type of 10 KB with a "q" at its end: dropped whole, so the
    program stays at the menu; the caller's own q then quits."""
    snaps, _ = headless_run(binary, work, "menu", "{Snap:menu}q")
    port = Port(binary, work)
    try:
        caller = Caller(port.port, "long-type", "utf8", terminal_type=b"A" * 10240 + b"q")
        try:
            caller.wait_for_snapshot(os.path.join(snaps, "menu.json"), 10)
            caller.pump(2)
            check(not caller.closed, "the terminal type's q quit the program")
            caller.wait_for_snapshot(os.path.join(snaps, "menu.json"), 1)
            caller.send(b"q")
            caller.wait_for_close(10)
        finally:
            caller.close()
    finally:
        port.close()


def case_big_window(binary, work, options):
    """A window of 65535x65535 (NAWS), whose terminal answers the size
    question from there: the character-set question is still asked, and a
    terminal that moved one column gets UTF-8."""
    port = Port(binary, work)
    try:
        deadline = time.monotonic() + 10
        while True:
            try:
                sock = socket.create_connection(("127.0.0.1", port.port), timeout=1)
                break
            except OSError:
                check(time.monotonic() < deadline, "nothing listens on port %d" % port.port)
                time.sleep(0.05)
        sock.sendall(bytes([IAC, WILL, NAWS, IAC, SB, NAWS]) + b"\xff\xff" * 4 + bytes([IAC, SE]))
        got, asked = b"", 0
        end = time.monotonic() + 5
        while time.monotonic() < end and b"Quit" not in got:
            ready, _, _ = select.select([sock], [], [], 0.1)
            if not ready:
                continue
            data = sock.recv(65536)
            if not data:
                break
            got += data
            while got.count(b"\x1b[6n") > asked:
                asked += 1
                sock.sendall(b"\x1b[65535;65535R" if asked == 1 else b"\x1b[2;2R")
        check(b"\x1b[2H\xe2\xa3\xbf" in got, "the character-set question was not asked of a 65535x65535 window")
        check(b"\xe2\x94" in got, "a terminal that moved one column got no UTF-8 box lines")
        sock.close()
    finally:
        port.close()


CASES = {
    "big-window": case_big_window,
    "board-bytes": case_board_bytes,
    "long-terminal-type": case_long_terminal_type,
    "rlogin": case_rlogin,
    "two-callers": case_two_callers,
    "quiet-callers": case_quiet_callers,
    "window-size": case_window_size,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--keep", help="keep the work folder here")
    options = parser.parse_args()
    if not ACTIVATE:
        print("skipped: systemd-socket-activate is not installed (Debian's systemd package)")
        return 77
    if options.case == "rlogin" and not RLOGIN:
        print("skipped: the rlogin client (Debian's rsh-redone-client) is not installed")
        return 77
    return e2e.run_case(CASES, options, "tyx-telnet-port-")


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
