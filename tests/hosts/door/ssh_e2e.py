#!/usr/bin/python3
"""The README's SSH setup played on 127.0.0.1: an OpenSSH server of the
test's own (its port, host key, keys and configuration, with the README's
`Match User` block for the user running the test) and an ssh client on a
pseudo-terminal whose screen is a terminal emulator (pyte) decoding UTF-8.
A caller sees the menu as the headless host draws it, character for
character, quits, and the session ends with the program's exit code; a
caller whose client is killed mid-questionnaire leaves no process and no
folder behind; a caller who types nothing is ended by --idle-minutes (the
README's five minutes made six seconds) after the notice.

    ssh_e2e.py --binary PATH/tyx-apply --readme PATH/README.md

Exit 0 when it passes, 1 when it fails, 77 when sshd, ssh or pyte is missing.
"""

import argparse
import fcntl
import getpass
import os
import pty
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

SSHD = "/usr/sbin/sshd"


def skip(why):
    print("skipped: " + why)
    sys.exit(77)


try:
    import pyte
except ImportError:
    skip("python3-pyte is not installed")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_e2e  # noqa: E402  the headless snapshots and their comparison
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from server_port import server_port  # noqa: E402


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def readme_block(readme):
    """The sshd_config lines of the README's `Match User` example."""
    with open(readme, encoding="utf-8") as file:
        text = file.read()
    found = re.search(r"```\n(Match User apply\n(?:    .*\n)+)```", text)
    check(found, "the README has no `Match User apply` block")
    return found.group(1)


def start_sshd(work, binary, readme, idle_minutes=None):
    user = getpass.getuser()
    applicants = os.path.join(work, "applicants")
    os.makedirs(applicants, exist_ok=True)
    for name in ("host_key", "client_key"):
        if not os.path.exists(os.path.join(work, name)):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", os.path.join(work, name)], check=True)
    shutil.copy(os.path.join(work, "client_key.pub"), os.path.join(work, "authorized_keys"))
    block = readme_block(readme)
    block = block.replace("Match User apply", "Match User " + user)
    check('"$HOME/applicants"' in block and "/usr/bin/tyx-apply" in block and "--idle-minutes=5" in block,
          "the README's block no longer runs /usr/bin/tyx-apply with \"$HOME/applicants\" and --idle-minutes=5")
    block = block.replace('"$HOME/applicants"', '"%s"' % applicants)
    block = block.replace("/usr/bin/tyx-apply", binary)
    if idle_minutes is not None:
        block = block.replace("--idle-minutes=5", "--idle-minutes=%s" % idle_minutes)
    port = server_port()
    config = os.path.join(work, "sshd_config")
    with open(config, "w", encoding="utf-8") as file:
        file.write("\n".join([
            "Port %d" % port,
            "ListenAddress 127.0.0.1",
            "HostKey " + os.path.join(work, "host_key"),
            "PidFile " + os.path.join(work, "sshd.pid"),
            "AuthorizedKeysFile " + os.path.join(work, "authorized_keys"),
            "AuthenticationMethods publickey",
            "PasswordAuthentication no",
            "KbdInteractiveAuthentication no",
            "UsePAM no",
            "StrictModes no",
            "AcceptEnv LANG LC_*",
            "", block]))
    if os.geteuid() == 0:
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)  # sshd's privilege separation folder
    log = open(os.path.join(work, "sshd.log"), "wb")
    sshd = subprocess.Popen([SSHD, "-D", "-e", "-f", config], stdout=log, stderr=log, start_new_session=True)
    sshd.port = port
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return sshd, port, user, applicants
        except OSError:
            check(sshd.poll() is None, "sshd did not start: " + open(os.path.join(work, "sshd.log")).read())
            time.sleep(0.05)
    raise Failure("sshd took no connection within 10 s")


class Caller:
    """An ssh client on a pseudo-terminal of 80x25, its screen a UTF-8 terminal."""

    def __init__(self, work, port, user):
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.decoder = __import__("codecs").getincrementaldecoder("utf-8")()
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("COLORTERM", None)
        self.process = subprocess.Popen(
            ["ssh", "-tt", "-F", "/dev/null", "-p", str(port), "-i", os.path.join(work, "client_key"),
             "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes",
             "-o", "SendEnv=LANG LC_ALL", "-o", "LogLevel=ERROR", user + "@127.0.0.1"],
            stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
        os.close(slave)
        self.fd = master
        self.screen.write_process_input = lambda text: os.write(master, text.encode("utf-8"))
        self.closed = False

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

    def text(self):
        return [line.rstrip() for line in self.screen.display]

    def wait_for(self, done, timeout, what):
        end = time.monotonic() + timeout
        while not done():
            check(time.monotonic() < end and not self.closed,
                  "%s did not come in %s s; the screen shows:\n%s" % (what, timeout, "\n".join(self.text())))
            self.pump(0.1)

    def characters(self):
        return [[self.screen.buffer[y][x].data for x in range(80)] for y in range(25)]


def menu_in_sight(shown, view):
    """The screen's characters equal a window of the headless menu's."""
    expected = [[cell[0] for cell in row] for row in view.rows]
    for top in range(0, len(expected) - len(shown) + 1):
        if all(shown[y] == expected[top + y] for y in range(len(shown))):
            return True
    return False


def programs_running(binary, applicants):
    """The program's processes started for this test's applicants."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                words = cmdline.read().split(b"\0")
        except OSError:
            continue
        if words and words[0] == binary.encode() and any(applicants.encode() in word for word in words):
            found.append(int(pid))
    return found


def finish(caller, seconds):
    end = time.monotonic() + seconds
    while caller.process.poll() is None and time.monotonic() < end:
        caller.pump(0.1)
    return caller.process.poll()


def case_menu(binary, work, user, sshd, applicants, menu):
    """The menu as headless draws it; Q ends the login with 0 and leaves nothing."""
    caller = Caller(work, sshd.port, user)
    try:
        caller.wait_for(lambda: any("[Q] :  Quit" in line for line in caller.text()), 20, "the menu")
        caller.wait_for(lambda: menu_in_sight(caller.characters(), menu), 5, "the menu as the headless host draws it")
        os.write(caller.fd, b"q")
        code = finish(caller, 10)
        check(code == 0, "ssh ended with %r, not the program's 0" % code)
        check(os.listdir(applicants) == [], "a login without a report left %r" % os.listdir(applicants))
    finally:
        if caller.process.poll() is None:
            caller.process.kill()


def case_killed(binary, work, user, sshd, applicants):
    """The client killed mid-questionnaire: the program ends, nothing is left."""
    caller = Caller(work, sshd.port, user)
    try:
        caller.wait_for(lambda: any("[Q] :  Quit" in line for line in caller.text()), 20, "the menu")
        os.write(caller.fd, b"a")
        caller.wait_for(lambda: any("So.. You want" in line for line in caller.text()), 10, "the first question")
        check(programs_running(binary, applicants), "the program is not running under sshd")
        caller.process.kill()
        caller.process.wait(10)
        end = time.monotonic() + 10
        while programs_running(binary, applicants) and time.monotonic() < end:
            time.sleep(0.05)
        check(not programs_running(binary, applicants), "the program went on after its client was killed")
        check(os.listdir(applicants) == [], "a killed login left %r behind" % os.listdir(applicants))
    finally:
        if caller.process.poll() is None:
            caller.process.kill()


def case_idle(binary, work, user, sshd, applicants):
    """Nobody types: the notice at once (the limit is under a minute), then
    the end with 255 after six seconds of waiting at the menu."""
    caller = Caller(work, sshd.port, user)
    try:
        caller.wait_for(lambda: any("Still there? Press a key" in line for line in caller.text()), 20, "the idle notice")
        waited = time.monotonic()
        code = finish(caller, 20)
        check(code == 255, "an idle login ended with %r, not 255" % code)
        check(4 < time.monotonic() - waited < 12, "the idle login ended %.1f s after the notice" % (time.monotonic() - waited))
        check(os.listdir(applicants) == [], "an idle login left %r" % os.listdir(applicants))
    finally:
        if caller.process.poll() is None:
            caller.process.kill()


def run(binary, readme, work):
    if not os.path.exists(SSHD):
        skip("the OpenSSH server (openssh-server) is not installed")
    if not shutil.which("ssh") or not shutil.which("ssh-keygen"):
        skip("the OpenSSH client is not installed")
    snaps = os.path.join(door_e2e.headless(binary, os.path.join(work, "headless"), "{Snap:menu}q"), "snaps")
    menu = door_e2e.View(os.path.join(snaps, "menu.json"))
    for idle, cases in ((None, (case_menu, case_killed)), ("0.1", (case_idle,))):
        sshd, port, user, applicants = start_sshd(work, binary, readme, idle)
        try:
            for case in cases:
                if case is case_menu:
                    case(binary, work, user, sshd, applicants, menu)
                else:
                    case(binary, work, user, sshd, applicants)
        finally:
            sshd.terminate()
            sshd.wait(10)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--readme", required=True)
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tyx-ssh-e2e-")
    try:
        run(os.path.abspath(options.binary), options.readme, work)
    except Failure as failure:
        print("FAILED: %s\n(work folder: %s)" % (failure, work))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
