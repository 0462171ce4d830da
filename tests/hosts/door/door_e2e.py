#!/usr/bin/python3
"""The door played end to end on 127.0.0.1: this script is the board and its
callers. The board accepts a telnet connection, writes a drop file and starts
the door with the socket inherited (or on a pseudo-terminal); each caller
decodes the bytes it receives with a terminal emulator (pyte, fed the bytes
decoded from code page 437) and compares rows and colours with the headless
host's snapshots at the same moments.

    door_e2e.py --binary PATH/tyx-apply --case NAME [--keep DIR]

Exit 0 when the case passes, 1 when it fails, 77 when pyte is missing.
"""

import argparse
import json
import os
import pty
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time

try:
    import pyte
except ImportError:
    print("python3-pyte is not installed: the door's end-to-end tests need it")
    sys.exit(77)

IAC = 0xFF
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
# Palette colour numbers (blue-green-red) in the terminal's order (red-green-blue).
ANSI_OF_PALETTE = [0, 4, 2, 6, 1, 5, 3, 7]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---- The caller's terminal ------------------------------------------------


class Terminal:
    """A bulletin-board caller's terminal: code page 437 bytes into pyte."""

    def __init__(self, columns, rows, telnet):
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.Stream(self.screen)
        self.telnet = telnet
        self.raw = bytearray()  # every byte as it came, telnet included
        self.after_iac = False
        self.answer = None  # sends the terminal's answers (the cursor position)
        self.screen.write_process_input = lambda text: self.answer(text.encode("ascii"))

    def feed(self, data):
        self.raw += data
        if self.telnet:
            data = self.untelnet(data)
        self.stream.feed(data.decode("cp437"))

    def untelnet(self, data):
        out = bytearray()
        for byte in data:
            if self.after_iac:
                self.after_iac = False
                check(byte == IAC, "the door sent a telnet command 0x%02X" % byte)
                out.append(byte)
            elif byte == IAC:
                self.after_iac = True
            else:
                out.append(byte)
        return bytes(out)

    def cells(self):
        """Rows of (character, foreground, bold, background)."""
        rows = []
        for y in range(self.screen.lines):
            line = self.screen.buffer[y]
            rows.append([cell_of(line[x]) for x in range(self.screen.columns)])
        return rows

    def text(self):
        return [line.rstrip() for line in self.screen.display]


def cell_of(char):
    background = "black" if char.bg == "default" else char.bg
    if char.data == " ":
        return (" ", None, None, background)
    return (char.data, char.fg, bool(char.bold), background)


# ---- The headless host's snapshots -----------------------------------------


def palette_cell(ch, colour, background):
    if ch in (" ", "\0"):
        return (" ", None, None, ANSI_NAMES[ANSI_OF_PALETTE[background & 7]])
    return (ch, ANSI_NAMES[ANSI_OF_PALETTE[colour & 7]], bool(colour & 8), ANSI_NAMES[ANSI_OF_PALETTE[background & 7]])


def round_eighth(n):
    shifted = n + 4
    return shifted // 8 if shifted >= 0 else -((-shifted + 7) // 8)


def run_rows(runs):
    """The grid row of each graphics run, as the terminal picture lays them:
    the topmost on its rounded row; below, a line closer than 16 pixels to
    the one above on the next row, a real gap kept in whole rows."""
    order = sorted(range(len(runs)), key=lambda k: runs[k]["top"])
    rows = [0] * len(runs)
    for k, index in enumerate(order):
        top = runs[index]["top"]
        row = round_eighth(top)
        if k > 0:
            above = order[k - 1]
            distance = top - runs[above]["top"]
            if distance == 0:
                row = rows[above]
            elif distance < 16:
                row = rows[above] + 1
            else:
                row = rows[above] + distance // 8
        rows[index] = row
    return rows


class View:
    """A snapshot as the rows of cells a terminal must show, and the rows a
    smaller terminal must have in sight: the drawn ones in graphics, the
    cursor's in text."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as file:
            snap = json.load(file)
        if snap["mode"] == "graphics":
            self.rows = [[palette_cell(" ", 7, 0)] * 80 for _ in range(60)]
            drawn = []
            for run, row in zip(snap["runs"], run_rows(snap["runs"])):
                column = round_eighth(run["left"])
                for ch in run["text"]:
                    if ch != " " and 0 <= column < 80 and 0 <= row < 60:
                        self.rows[row][column] = palette_cell(ch, run["colour"], 0)
                        drawn.append(row)
                    column += 1
            self.focus = (min(drawn), max(drawn))
            return
        self.rows = []
        for line, attributes in zip(snap["lines"], snap["attributes"]):
            row = []
            for column, ch in enumerate(line):
                attribute = int(attributes[2 * column:2 * column + 2], 16)
                row.append(palette_cell(ch, attribute & 15, (attribute >> 4) & 7))
            self.rows.append(row)
        self.focus = (snap["cursor"]["row"] - 1, snap["cursor"]["row"] - 1)


def window_offset(shown, view):
    """Where the terminal's rows stand in the view, or None. The window must
    hold the rows in focus; the bottom-right cell is never written, so it is
    left out."""
    height = len(shown)
    expected = view.rows
    for top in range(0, max(1, len(expected) - height + 1)):
        if not top <= view.focus[0] or not view.focus[1] < top + height:
            continue
        if all(rows_match(shown[y], expected[top + y] if top + y < len(expected) else None, y == height - 1)
               for y in range(height)):
            return top
    return None


def rows_match(shown, expected, last_row):
    if expected is None:
        return all(cell[0] == " " for cell in shown)
    width = len(shown) - 1 if last_row else len(shown)
    return shown[:width] == expected[:width]


def describe(shown, view):
    expected = view.rows
    lines = ["terminal | snapshot (first rows that differ from the best window):"]
    best, best_score = 0, -1
    for top in range(0, max(1, len(expected) - len(shown) + 1)):
        score = sum(1 for y in range(len(shown)) if top + y < len(expected) and shown[y] == expected[top + y])
        if score > best_score:
            best, best_score = top, score
    for y, row in enumerate(shown):
        want = expected[best + y] if best + y < len(expected) else None
        if want is None or row != want:
            lines.append("%2d: %r" % (y + 1, "".join(c[0] for c in row).rstrip()))
            if want is not None:
                lines.append("    %r" % "".join(c[0] for c in want).rstrip())
                diff = [x for x in range(len(row)) if row[x] != want[x]][:3]
                lines.extend("    column %d: %r vs %r" % (x + 1, row[x], want[x]) for x in diff)
    return "\n".join(lines[:40])


def headless(binary, folder, script):
    os.makedirs(folder, exist_ok=True)
    result = subprocess.run([binary, "--display=headless", "--snapshots=snaps", "--keys=" + script],
                            cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    check(result.returncode == 0, "the headless run failed: %r" % result.stderr)
    return folder


# ---- What a caller types ------------------------------------------------------
# A typed sequence is a list of tokens: bytes (code page 437 text) or a key
# name. The caller sends them as a terminal does; the headless host gets the
# same keys as a key script.

KEY_BYTES = {"Backspace": [b"\x7f", b"\x08"], "Enter": [b"\r\n", b"\r\x00", b"\r"], "Left": [b"\x1b[D"],
             "Esc": [b"\x1b"], "F7": [b"\x1b[S"]}
# Telnet commands a client may send at any time: NOP, DO ECHO, WILL NAWS with
# its subnegotiation, a terminal type answer with a 0xFF in it.
TELNET_NOISE = [b"\xff\xf1", b"\xff\xfd\x01", b"\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0",
                b"\xff\xfa\x18\x00AN\xff\xffSI\xff\xf0"]


def key_script(tokens):
    script = ""
    for token in tokens:
        if isinstance(token, str):
            script += "{" + token + "}"
            continue
        for byte in token:
            if byte == ord("{"):
                script += "{{"
            elif 32 <= byte < 127:
                script += chr(byte)
            else:
                script += "{Code:%d}" % byte
    return script


def wire_bytes(tokens, telnet, noise):
    out = bytearray()
    for index, token in enumerate(tokens):
        if isinstance(token, str):
            forms = KEY_BYTES[token]
            data = forms[index % len(forms)]
        else:
            data = token
        if telnet:
            # A command inside the token, between two of its bytes, escape
            # sequences and CR LF included: the door removes it before decoding.
            cut = len(data) // 2 if noise else len(data)
            noise_bytes = TELNET_NOISE[index % len(TELNET_NOISE)] if noise else b""
            data = data[:cut].replace(b"\xff", b"\xff\xff") + noise_bytes + data[cut:].replace(b"\xff", b"\xff\xff")
        out += data
    return bytes(out)


def answers(handle):
    """A whole questionnaire's keys after A, with odd bytes and keys in it."""
    return [
        handle, "Enter",
        b"Z\xffK", "Enter",                    # 0xFF (a no-break space) in the report
        b"Swe", "Left", b"den", "Enter",       # an extended key in an answer does nothing
        b"17x", "Backspace", "Enter",
        b"m", "Enter",
        b"none", "Enter",
        b"Fairlight", "Enter",
        b"coding", "Enter",
        b"3 years", "Enter",
        b"fun", "Enter",
        b"", "Enter",
        b"\x82t\x82", "Enter",                 # été in code page 437
        b"y",
        b"me@example.org", "Enter",
    ]


# ---- The board -----------------------------------------------------------------


def door32_sys(comm_type, handle, alias, minutes=60, emulation=1, node=1, real_name=b"Ann Example"):
    lines = [str(comm_type).encode(), str(handle).encode(), b"38400", b"Test Board 1.0", b"1", real_name,
             alias, b"100", str(minutes).encode(), str(emulation).encode(), str(node).encode()]
    return b"\r\n".join(lines) + b"\r\n"


def door_sys(seconds, rows, alias=b"Zark"):
    lines = [b"0"] * 52
    lines[0] = b"COM0:"
    lines[9] = b"Ann Example"
    lines[17] = str(seconds).encode()
    lines[18] = b"1"
    lines[19] = b"GR"
    lines[20] = str(rows).encode()
    lines[35] = alias
    return b"\r\n".join(lines) + b"\r\n"


class Door:
    """One door process as the board starts it, and the caller's end of its line."""

    def __init__(self, binary, work, name, drop_name, drop_text, arguments=(), columns=80, rows=25,
                 line="socket", reports=None):
        self.name = name
        self.node = os.path.join(work, name)
        os.makedirs(self.node, exist_ok=True)
        self.reports = reports or os.path.join(work, "reports")
        if not reports:
            os.makedirs(self.reports, exist_ok=True)
        self.log = open(os.path.join(self.node, "door.log"), "wb")
        self.terminal = Terminal(columns, rows, telnet=(line == "socket"))
        self.pty_modes = None
        command = [binary, "--display=door", "--reports=" + self.reports] + list(arguments)
        if line == "socket":
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            self.caller = socket.create_connection(listener.getsockname())
            board_end, _ = listener.accept()
            listener.close()
            drop_text = drop_text(board_end.fileno())
            self.write_drop(drop_name, drop_text)
            self.process = subprocess.Popen(command + ["--dropfile=" + self.drop], pass_fds=[board_end.fileno()],
                                            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                            cwd=self.node, start_new_session=True)
            board_end.close()
            self.fd = self.caller.fileno()
            self.terminal.answer = self.caller.sendall
        else:
            master, slave = pty.openpty()
            termios.tcsetattr(slave, termios.TCSANOW, self.set_size(slave, columns, rows))
            self.pty_modes = termios.tcgetattr(slave)
            self.slave = slave
            if drop_name:
                self.write_drop(drop_name, drop_text)
                command.append("--dropfile=" + self.drop)
            else:
                command.remove("--reports=" + self.reports)
            self.process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=self.log, cwd=self.node,
                                            start_new_session=True)
            self.fd = master
            self.terminal.answer = lambda data: os.write(master, data)
        self.started = time.monotonic()
        self.closed = False

    @staticmethod
    def set_size(fd, columns, rows):
        import fcntl
        import struct
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        return termios.tcgetattr(fd)

    def write_drop(self, drop_name, drop_text):
        self.drop = os.path.join(self.node, drop_name)
        with open(self.drop, "wb") as file:
            file.write(drop_text)

    def send(self, data):
        if hasattr(self, "caller"):
            self.caller.sendall(data)
        else:
            os.write(self.fd, data)

    def pump(self, seconds):
        """Takes in what the door sends for that long; False once the line has closed."""
        end = time.monotonic() + seconds
        while not self.closed:
            left = end - time.monotonic()
            if left <= 0:
                return True
            ready, _, _ = select.select([self.fd], [], [], min(left, 0.05))
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            if not data:
                self.closed = True
                return False
            self.terminal.feed(data)
        return False

    def wait_for(self, done, timeout, what):
        end = time.monotonic() + timeout
        while True:
            if done():
                return
            if time.monotonic() > end or not self.pump(0.1):
                if done():
                    return
                raise Failure("%s: %s did not come in %s s; the terminal shows:\n%s" %
                              (self.name, what, timeout, "\n".join(self.terminal.text())))

    def wait_for_text(self, text, timeout=10):
        self.wait_for(lambda: any(text in line for line in self.terminal.text()), timeout, repr(text))

    def wait_for_snapshot(self, path, timeout):
        expected = View(path)
        try:
            self.wait_for(lambda: window_offset(self.terminal.cells(), expected) is not None, timeout,
                          "the picture of " + os.path.basename(path))
        except Failure as failure:
            raise Failure(str(failure) + "\n" + describe(self.terminal.cells(), expected))

    def wait_for_exit(self, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.02)
            code = self.process.poll()
            if code is not None:
                return code
        raise Failure("%s: the door did not end in %s s" % (self.name, timeout))

    def hang_up(self):
        if hasattr(self, "caller"):
            self.caller.close()
        else:
            os.close(self.fd)
        self.closed = True

    def no_process_left(self):
        try:
            os.killpg(self.process.pid, 0)
        except ProcessLookupError:
            return True
        return False

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if not self.closed:
            self.hang_up()
        self.log.close()


class BoardPortDoor(Door):
    """The door as a board that offers the caller's line on a port starts
    it (ENiGMA's `io: socket`): the board listens on a free port, puts it in
    the door's command line for {srvPort}, writes door32.sys with handle -1,
    and passes the bytes between its caller and the door's connection."""

    ENTRY = ["--dropfile={node}/door32.sys", "--connect={srvPort}", "--protocol=raw"]

    def __init__(self, binary, work, name, alias):
        self.name = name
        self.node = os.path.join(work, name)
        os.makedirs(self.node, exist_ok=True)
        self.reports = os.path.join(work, "reports")
        os.makedirs(self.reports, exist_ok=True)
        self.log = open(os.path.join(self.node, "door.log"), "wb")
        self.terminal = Terminal(80, 25, telnet=False)
        self.pty_modes = None
        listener = socket.create_server(("127.0.0.1", 0))
        self.caller = socket.create_connection(listener.getsockname())
        board_end, _ = listener.accept()
        listener.close()
        offered = socket.create_server(("127.0.0.1", 0))
        self.write_drop("door32.sys", door32_sys(2, -1, alias))
        entry = [word.replace("{srvPort}", str(offered.getsockname()[1])).replace("{node}", self.node)
                 for word in self.ENTRY]
        self.process = subprocess.Popen([binary, "--display=door", "--reports=" + self.reports] + entry,
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, cwd=self.node,
                                        start_new_session=True)
        offered.settimeout(10)
        door_end, _ = offered.accept()
        offered.close()
        for source, sink in ((board_end, door_end), (door_end, board_end)):
            threading.Thread(target=self.bridge, args=(source, sink), daemon=True).start()
        self.fd = self.caller.fileno()
        self.terminal.answer = self.caller.sendall
        self.started = time.monotonic()
        self.closed = False

    @staticmethod
    def bridge(source, sink):
        """One direction of the board's pipe; an end of either side ends both."""
        while True:
            try:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
            except OSError:
                break
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


# ---- The cases ---------------------------------------------------------------------


def folder_name(alias):
    """The caller's folder as the door names it (see hosts/door/caller_folder.h)."""
    name = alias.strip(b" ")
    if not name:
        return "@unnamed"
    out, ends = "", []
    for index, byte in enumerate(name):
        ch = chr(byte)
        if ch == " ":
            out += "+"
        elif (ch.isascii() and (ch.isalnum() or ch in "-_.")) and not (index == 0 and ch in ".-"):
            out += ch
        else:
            out += "%%%02X" % byte
        ends.append(len(out))
    if len(out) <= 64:
        return out
    cut = max([0] + [end for end in ends if end <= 64 - 9])
    digest = 2166136261
    for byte in name:
        digest = ((digest ^ byte) * 16777619) & 0xFFFFFFFF
    return out[:cut] + "~%08X" % digest


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def ansi_picture(terminal):
    """The terminal's screen as an ANSI file in code page 437, for pictures."""
    out = bytearray()
    for y in range(terminal.screen.lines):
        line = terminal.screen.buffer[y]
        cells = [line[x] for x in range(terminal.screen.columns)]
        while cells and cells[-1].data == " " and cell_of(cells[-1])[3] == "black":
            cells.pop()
        out += b"\x1b[0m"
        pen = None
        for cell in cells:
            _, fg, bold, bg = cell_of(cell)
            want = (fg or "white", bool(bold), bg)
            if want != pen:
                out += ("\x1b[0;%s%d;%dm" % ("1;" if want[1] else "", 30 + ANSI_NAMES.index(want[0]),
                                             40 + ANSI_NAMES.index(want[2]))).encode()
                pen = want
            out += cell.data.encode("cp437")
        if len(cells) < terminal.screen.columns:
            out += b"\r\n"
    return bytes(out + b"\x1b[0m")


def play_questionnaire(binary, work, name, alias, noise, columns=80, rows=25, capture=None, make_door=None):
    """A whole questionnaire over telnet (or a raw line a board offers),
    compared with the headless host's pictures of the same moments; the
    report in the caller's folder; Quit leaves the cursor on a fresh bottom
    row."""
    typed = answers(b"Zark")
    script = "{Snap:menu}a" + key_script(typed) + "{Snap:closing}x{Snap:again}b{Snap:info}{Esc}q"
    snaps = os.path.join(headless(binary, os.path.join(work, name + "-headless"), script), "snaps")
    if make_door:
        door = make_door()
    else:
        door = Door(binary, work, name, "door32.sys", lambda fd: door32_sys(2, fd, alias), columns=columns, rows=rows)
    telnet = door.terminal.telnet
    try:
        door.wait_for_snapshot(os.path.join(snaps, "menu.json"), 10)
        door.send(wire_bytes([b"a"] + typed, telnet=telnet, noise=noise))
        door.wait_for_snapshot(os.path.join(snaps, "closing.json"), 150)
        if capture:
            with open(capture, "wb") as file:
                file.write(ansi_picture(door.terminal))
        door.send(b"x")
        door.wait_for_snapshot(os.path.join(snaps, "again.json"), 10)
        door.send(b"b")
        door.wait_for_snapshot(os.path.join(snaps, "info.json"), 10)
        door.send(wire_bytes(["Esc"], telnet=telnet, noise=noise) + b"q")
        door.wait_for_text("dRUb/TYX '96", 10)
        check(door.wait_for_exit(10) == 0, "%s: Quit did not end the door with 0" % name)
        door.pump(0.3)
        check_fresh_bottom_row(door)
        report = os.path.join(door.reports, folder_name(alias), "apply.nfo")
        check(os.path.exists(report), "%s: no report at %s" % (name, report))
        check(read_bytes(report) == read_bytes(os.path.join(work, name + "-headless", "apply.nfo")),
              "%s: the report differs from the headless host's" % name)
        check(b"Z\xffK" in read_bytes(report), "%s: the 0xFF typed did not reach the report" % name)
        if telnet:
            # The echo of the 0xFF went out doubled, and no 0xFF alone.
            raw = bytes(door.terminal.raw).replace(b"\xff\xff", b"")
            check(b"\xff" not in raw, "%s: a 0xFF went out undoubled" % name)
            check(b"\xff\xff" in bytes(door.terminal.raw), "%s: no 0xFF went out" % name)
    finally:
        door.close()
    return door


def check_fresh_bottom_row(door):
    """The door's last bytes left the cursor at the start of an empty bottom
    row, where the caller's client writes its own last words."""
    screen = door.terminal.screen
    check((screen.cursor.y, screen.cursor.x) == (screen.lines - 1, 0),
          "%s: the cursor was left at row %d, column %d" % (door.name, screen.cursor.y + 1, screen.cursor.x + 1))
    check(door.terminal.text()[-1] == "", "%s: the bottom row holds %r" % (door.name, door.terminal.text()[-1]))


def case_questionnaire(binary, work, options):
    """Four callers at once, on four nodes: one with telnet commands inside
    everything they type, three with hostile aliases; each report in its
    caller's own folder under --reports and nowhere else."""
    callers = [
        ("zark", b"Zark", True, 25),
        ("dots", b"../../etc", False, 50),
        ("controls", b"\x1b[2J\x07bell\x01", False, 25),
        ("long", b"L" * 150 + b"/" * 150, False, 25),
    ]
    failures = []

    def run(name, alias, noise, rows):
        try:
            play_questionnaire(binary, work, name, alias, noise, rows=rows)
        except Failure as failure:
            failures.append(str(failure))

    threads = [threading.Thread(target=run, args=caller) for caller in callers]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    check(not failures, "\n\n".join(failures))
    reports = os.path.join(work, "reports")
    expected = sorted(folder_name(alias) for _, alias, _, _ in callers)
    check(sorted(os.listdir(reports)) == expected, "the reports folder holds %r" % sorted(os.listdir(reports)))
    for folder in expected:
        check(os.listdir(os.path.join(reports, folder)) == ["apply.nfo"], folder + " holds more than the report")
        check(len(folder) <= 64 and "/" not in folder and not folder.startswith("."), "unsafe folder " + folder)
        check(all(32 < ord(ch) < 127 for ch in folder), "unsafe folder " + folder)
    check(not os.path.exists(os.path.join(work, "etc")), "a report went outside the reports folder")


def case_carrier(binary, work, options):
    """The caller hangs up while a prompt fades in: the door ends with 255
    within a second, writes no report and leaves no process behind."""
    door = Door(binary, work, "carrier", "door32.sys", lambda fd: door32_sys(2, fd, b"Zark"))
    try:
        door.wait_for_text("[Q] :  Quit")
        door.send(b"a")
        door.wait_for_text("So.. You want", 10)
        hung_up = time.monotonic()
        door.hang_up()
        code = door.wait_for_exit(3)
        took = time.monotonic() - hung_up
        check(code == 255, "the door ended with %d, not 255" % code)
        check(took < 1.0, "the door took %.2f s to end" % took)
        time.sleep(0.1)
        check(door.no_process_left(), "a process of the door is left")
        check(not os.listdir(door.reports), "a report or folder was written: %r" % os.listdir(door.reports))
    finally:
        door.close()


def case_time_limit(binary, work, options):
    """DOOR.SYS on a pseudo-terminal with five seconds left: the notice at
    once on the bottom row, the end at zero with 255, the modes restored."""
    door = Door(binary, work, "time", "DOOR.SYS", door_sys(5, 25), line="pty")
    try:
        door.wait_for_text("Your time on the board is nearly up", 5)
        bottom = door.terminal.screen.buffer[24][2]
        check((bottom.fg, bool(bottom.bold), bottom.bg) == ("white", True, "blue"),
              "the notice's colours are %r" % (bottom,))
        check("[Q] :  Quit" in "\n".join(door.terminal.text()), "the menu is not shown above the notice")
        code = door.wait_for_exit(10)
        took = time.monotonic() - door.started
        check(code == 255, "the door ended with %d, not 255" % code)
        check(4.5 < took < 8, "the session lasted %.1f s, not 5" % took)
        check(any("Your time on the board is up" in line for line in door.terminal.text()), "no final notice")
        check(termios.tcgetattr(door.slave) == door.pty_modes, "the terminal's modes were not restored")
        check(not os.listdir(door.reports), "a report was written")
    finally:
        door.close()


def case_idle_limit(binary, work, options):
    """--idle-minutes=0.1: six seconds without a key while the program waits
    ends the session; the notice shows, a key starts the count again."""
    door = Door(binary, work, "idle", "door32.sys", lambda fd: door32_sys(2, fd, b"Zark"),
                arguments=["--idle-minutes=0.1"])
    try:
        door.wait_for_text("Still there? Press a key", 5)
        door.pump(3)
        door.send(b"x")  # the menu takes it and waits again
        typed = time.monotonic()
        code = door.wait_for_exit(12)
        took = time.monotonic() - typed
        check(code == 255, "the door ended with %d, not 255" % code)
        check(5.5 < took < 8, "the door ended %.1f s after the last key, not 6" % took)
        check(any("No key came for a long while" in line for line in door.terminal.text()), "no final notice")
    finally:
        door.close()


def case_stdio(binary, work, options):
    """Standard input and output on a pseudo-terminal (comm type 0): the menu
    as headless shows it, keys in their escape forms, Ctrl-C as a key that
    ends with 255, and the terminal's modes as they were."""
    snaps = os.path.join(headless(binary, os.path.join(work, "stdio-headless"), "{Snap:menu}b{Snap:info}xq"), "snaps")
    door = Door(binary, work, "stdio", "door32.sys", door32_sys(0, 0, b"Zark"), line="pty")
    try:
        door.wait_for_snapshot(os.path.join(snaps, "menu.json"), 10)
        check(termios.tcgetattr(door.slave)[3] & termios.ISIG == 0, "signal keys are still on: %r" % termios.tcgetattr(door.slave))
        door.send(b"\x1b[Ob")  # SCO F3 (0, then 61: nothing), then B
        door.wait_for_snapshot(os.path.join(snaps, "info.json"), 10)
        door.send(b"\x1b")  # a lone Esc ends the page
        door.wait_for_snapshot(os.path.join(snaps, "menu.json"), 10)
        door.send(b"\x03")
        code = door.wait_for_exit(3)
        check(code == 255, "Ctrl-C ended the door with %d, not 255" % code)
        door.pump(0.2)
        check_fresh_bottom_row(door)
        check(termios.tcgetattr(door.slave) == door.pty_modes, "the terminal's modes were not restored")
    finally:
        door.close()


def case_no_ansi(binary, work, options):
    """Emulation 0: the caller reads that the program needs ANSI; exit 64."""
    door = Door(binary, work, "plain", "door32.sys", lambda fd: door32_sys(2, fd, b"Zark", emulation=0))
    try:
        code = door.wait_for_exit(5)
        door.pump(0.2)
        text = " ".join(door.terminal.text())
        check(code == 64, "the door ended with %d, not 64" % code)
        check("needs a terminal with ANSI" in text, "the caller was not told: %r" % text)
        with open(os.path.join(door.node, "door.log"), "rb") as log:
            check(b"door32.sys line 10" in log.read(), "the sysop's log does not name the line")
    finally:
        door.close()


def case_board_port(binary, work, options):
    """A board that offers the caller's line on a port: the whole
    questionnaire through it, the report the headless host's in the alias's
    folder."""
    play_questionnaire(binary, work, "port", b"Zark", False,
                       make_door=lambda: BoardPortDoor(binary, work, "port", b"Zark"))


def case_not_set_up(binary, work, options):
    """A door set up wrong (a drop file it cannot use, a reports folder that
    is not there): the caller reads one plain line and the door exits 64;
    the file and line, or the folder, are in the sysop's log, not on the
    caller's screen."""
    sysop_log = os.path.join(work, "sysop.log")
    faults = [
        ("bad-minutes", lambda fd: door32_sys(2, fd, b"Zark", minutes="lots"), None, "door32.sys line 9"),
        ("no-reports", lambda fd: door32_sys(2, fd, b"Zark"), os.path.join(work, "nowhere"),
         "cannot open the reports folder"),
    ]
    for name, drop, reports, why in faults:
        door = Door(binary, work, name, "door32.sys", drop, arguments=["--log=" + sysop_log], reports=reports)
        try:
            code = door.wait_for_exit(5)
            door.pump(0.3)
            text = "\n".join(door.terminal.text())
            check(code == 64, "%s: the door ended with %d, not 64" % (name, code))
            check("This door is not set up right; the sysop has been told." in text,
                  "%s: the caller was not told: %r" % (name, text))
            check(why not in text, "%s: the caller read the sysop's words: %r" % (name, text))
            check(why in open(sysop_log, encoding="utf-8", errors="replace").read(),
                  "%s: the sysop's log does not say %r" % (name, why))
        finally:
            door.close()


def case_report_fails(binary, work, options):
    """A report that cannot be written: the runtime-error line stands whole
    on one row, under it that the application was not saved, and the door
    waits a moment before it hangs up; the sysop's log has the error."""
    door = Door(binary, work, "fails", "door32.sys", lambda fd: door32_sys(2, fd, b"Zark"),
                arguments=["--log=" + os.path.join(work, "sysop.log")])
    # The caller's folder takes no report.
    os.makedirs(os.path.join(door.reports, "Zark"), mode=0o555)
    os.chmod(os.path.join(door.reports, "Zark"), 0o555)
    try:
        door.wait_for_text("[Q] :  Quit")
        door.send(wire_bytes([b"a"] + answers(b"Zark"), telnet=True, noise=False))
        door.wait_for_text("Okay that's it", 150)
        door.send(b"x")  # the report is written once the closing line is read
        door.wait_for_text("The application was not saved.", 10)
        shown = time.monotonic()
        rows = door.terminal.text()
        bottom = len(rows) - 1
        check(rows[bottom - 2].startswith("Runtime error ") and rows[bottom - 2].endswith("."),
              "the runtime error is not whole on one row: %r" % rows[bottom - 3:])
        check(rows[bottom - 1] == "The application was not saved." and rows[bottom] == "",
              "the rows under the error are %r" % rows[bottom - 1:])
        code = door.wait_for_exit(10)
        lingered = time.monotonic() - shown
        check(code not in (0, 255) and rows[bottom - 2].startswith("Runtime error %03d " % code),
              "the door ended with %d after %r" % (code, rows[bottom - 2]))
        check(2.5 < lingered < 5, "the door hung up %.1f s after the error, not after a short pause" % lingered)
        check("error: \"Runtime error" in open(os.path.join(work, "sysop.log"), encoding="utf-8").read(),
              "the sysop's log does not have the error")
    finally:
        os.chmod(os.path.join(door.reports, "Zark"), 0o755)
        door.close()


def case_capture(binary, work, options):
    """The questionnaire's closing screen as a caller sees it, saved as an
    ANSI file (--capture) for a picture: ansilove -o door.png FILE."""
    check(options.capture, "--capture FILE is needed")
    play_questionnaire(binary, work, "zark", b"Zark", False, capture=options.capture)


CASES = {
    "board-port": case_board_port,
    "capture": case_capture,
    "not-set-up": case_not_set_up,
    "report-fails": case_report_fails,
    "questionnaire": case_questionnaire,
    "carrier": case_carrier,
    "time-limit": case_time_limit,
    "idle-limit": case_idle_limit,
    "stdio": case_stdio,
    "no-ansi": case_no_ansi,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--keep", help="keep the work folder here")
    parser.add_argument("--capture", help="capture: where the ANSI file goes")
    options = parser.parse_args()
    return run_case(CASES, options, "tyx-door-e2e-")


def run_case(cases, options, prefix):
    """Runs options.case in a work folder of its own (kept with --keep, or
    when the case fails); the script's exit code."""
    work = options.keep or tempfile.mkdtemp(prefix=prefix)
    if options.keep:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    try:
        cases[options.case](os.path.abspath(options.binary), work, options)
    except Failure as failure:
        print("FAILED: %s\n(work folder: %s)" % (failure, work))
        return 1
    if not options.keep:
        shutil.rmtree(work, ignore_errors=True)
    print("passed: " + options.case)
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
