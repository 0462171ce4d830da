#!/usr/bin/python3
"""One application through the door's telnet port, end to end into the
inbox: a caller on a UTF-8 terminal types a whole questionnaire into the
door that systemd-socket-activate starts as the socket unit does (the door
tests' own caller, tests/hosts/door/telnet_port_e2e.py), the door keeps the
report in a folder of its own, and tyx-inbox collects that folder: the
CSV's answers are those the caller typed, a second collect adds nothing,
and the door's folder is as the door left it.

    inbox_telnet_e2e.py --apply PATH/tyx-apply --inbox PATH/tyx-inbox

Exit 0 when it passes, 1 when it fails, 77 when pyte or
systemd-socket-activate is missing.
"""

import argparse
import csv
import hashlib
import io
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts", "door"))
import telnet_port_e2e as port_e2e  # noqa: E402  the door's telnet port and its caller
from door_e2e import Failure, check  # noqa: E402

# What door_e2e.answers types, once its editing keys have done their work.
TYPED = ["Zark", "Z\u00a0K", "Sweden", "17", "m", "none", "Fairlight", "coding", "3 years", "fun", "",
         "\u00e9t\u00e9", "y", "me@example.org"]


def folder_state(root):
    state = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as handle:
                state[path] = (hashlib.sha256(handle.read()).hexdigest(), os.stat(path).st_mtime_ns)
    return state


def inbox(binary, database, *arguments):
    result = subprocess.run([binary, "--db=" + database, "--member=hexfern"] + list(arguments),
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    check(result.returncode == 0, "tyx-inbox %s exited %d: %r" % (arguments[0], result.returncode, result.stderr))
    return result.stdout.decode("utf-8")


def run(apply_binary, inbox_binary, work):
    port = port_e2e.Port(apply_binary, work)
    failures = []
    try:
        report = port_e2e.play_questionnaire(apply_binary, work, port, "caller", b"Zark", "utf8",
                                             b"XTERM-256COLOR", failures)
    finally:
        port.close()
    check(not failures, "; ".join(failures))
    folders = os.listdir(port.reports)
    check(len(folders) == 1, "the door kept %d folders, not one" % len(folders))
    with open(os.path.join(port.reports, folders[0], "apply.nfo"), "rb") as door, open(report, "rb") as headless:
        check(door.read() == headless.read(), "the door's report is not the headless host's")

    before = folder_state(port.reports)
    database = os.path.join(work, "inbox.sqlite")
    said = inbox(inbox_binary, database, "collect", port.reports)
    check("1 new, 0 already known, 0 not applications" in said, "the first collect said: %r" % said)
    said = inbox(inbox_binary, database, "collect", port.reports)
    check("0 new, 1 already known, 0 not applications" in said, "the second collect said: %r" % said)
    rows = list(csv.reader(io.StringIO(inbox(inbox_binary, database, "export", "--format=csv"), newline="")))
    check(len(rows) == 2, "the CSV has %d rows, not a head and one" % len(rows))
    check(rows[1][5:] == TYPED, "the CSV's answers %r are not those typed %r" % (rows[1][5:], TYPED))
    check(folder_state(port.reports) == before, "the door's folder changed")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--apply", required=True)
    parser.add_argument("--inbox", required=True)
    options = parser.parse_args()
    if not port_e2e.ACTIVATE:
        print("skipped: systemd-socket-activate is not installed (Debian's systemd package)")
        return 77
    work = tempfile.mkdtemp(prefix="tyx-inbox-telnet-")
    try:
        run(options.apply, options.inbox, work)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
