#!/usr/bin/python3
"""The inbox's collect units under a real systemd, booted in a private PID
and mount namespace (tests/support/private_systemd.py): with
tyx-inbox-collect.path enabled, an application that lands in the telnet
door's folder /var/lib/tyx-apply, as the door puts it there, is collected
into the group's inbox without anyone asking, with the answers the
applicant typed; so is a second one; no run of the service fails, the
door's files are as the door left them, and nothing of it is left behind.

    collect_units_e2e.py --apply PATH/tyx-apply --inbox PATH/tyx-inbox --units DIR

DIR holds tyx-inbox-collect.path and tyx-inbox-collect.service as the
package installs them (the service naming this build's tyx-inbox). The
namespace is set up as README's sysop does it: the group "tyx", the shared
inbox's folder /var/lib/tyx-inbox, and the door's folder as systemd makes
it for the door's dynamic user. The only changes to the units are drop-ins
a sysop would write with systemctl edit: no ordering after sysinit.target
(which would start this machine's boot-time services in the namespace).

Exit 0 when it passes, 1 when it fails, 77 when it cannot run here (not
root, or no unshare, nsenter or systemd).
"""

import argparse
import csv
import io
import os
import random
import re
import shutil
import string
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_systemd import Failure, PrivateSystemd, check, missing_needs, started_from  # noqa: E402
from inbox_telnet_e2e import folder_state  # noqa: E402  the files of a folder, by content and time

PATH_UNIT = "tyx-inbox-collect.path"
SERVICE_UNIT = "tyx-inbox-collect.service"
DATABASE = "/var/lib/tyx-inbox/inbox.sqlite"
# The door's dynamic user (a number of systemd's dynamic range) and its folder.
DOOR_USER = 61900
DOOR_FOLDER = "/var/lib/private/tyx-apply"
# How long a landed application may take to reach the inbox.
BOUND = 10

# The sysop's set-up, in the namespace before systemd starts: the group of
# the members (this machine's groups and "tyx", in the namespace alone),
# the shared inbox's folder, the door's folder as systemd makes a
# StateDirectory= of a DynamicUser=, and the namespace's own enablings and
# journal.
SETUP = r"""
mount --bind "/run/$name/group" /etc/group
mount -t tmpfs -o mode=755 tmpfs /etc/systemd/system
mount -t tmpfs -o mode=755 tmpfs /var/log
install -d -o root -g tyx -m 2770 /var/lib/tyx-inbox
install -d -m 0700 /var/lib/private
install -d -o %(user)d -g %(user)d -m 0750 /var/lib/private/tyx-apply
ln -s private/tyx-apply /var/lib/tyx-apply
""" % {"user": DOOR_USER}


def typed_keys(text):
    """A headless key script that types `text` (code page 437 bytes)."""
    keys = ""
    for byte in text:
        if byte == ord("{"):
            keys += "{{"
        elif 32 <= byte < 127:
            keys += chr(byte)
        else:
            keys += "{Code:%d}" % byte
    return keys


def applicant(handle):
    """The 14 answers an applicant types, as code page 437 bytes."""
    return [handle, handle[:2], b"Sweden", b"17", b"m", b"none", b"Fairlight, \"Razor\"", b"coding",
            b"3 years", b"fun, {braces}", b"", b"\x82t\x82", b"y", handle.lower() + b"@example.org"]


def make_report(apply_binary, answers, folder):
    """apply.nfo with these answers, made by the real program; its bytes."""
    keys = "a" + "".join(typed_keys(answer) + "{Enter}" for answer in answers[:12])
    keys += typed_keys(answers[12]) + typed_keys(answers[13]) + "{Enter}xq"
    os.makedirs(folder)
    result = subprocess.run([os.path.abspath(apply_binary), "--display=headless", "--keys=" + keys], cwd=folder,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    check(result.returncode == 0, "tyx-apply exited %d: %r" % (result.returncode, result.stderr))
    with open(os.path.join(folder, "apply.nfo"), "rb") as report:
        return report.read()


def land(door_folder, name, report):
    """Puts `report` into the door's folder as the door does: a hidden
    staging folder, the report written into it under a temporary name and
    renamed, the folder renamed to its own name, all the door user's."""
    suffix = "".join(random.choice(string.ascii_letters + string.digits) for _ in range(8))
    staging = os.path.join(door_folder, ".new.application." + suffix)
    os.mkdir(staging, 0o750)
    os.chown(staging, DOOR_USER, DOOR_USER)
    temporary = os.path.join(staging, ".apply.nfo." + suffix)
    descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o640)
    os.fchown(descriptor, DOOR_USER, DOOR_USER)
    os.write(descriptor, report)
    os.fsync(descriptor)
    os.close(descriptor)
    os.rename(temporary, os.path.join(staging, "apply.nfo"))
    check(not os.path.exists(os.path.join(door_folder, name)), "the door's folder %s is there already" % name)
    os.rename(staging, os.path.join(door_folder, name))


def systemctl(system, *arguments, check_exit=True):
    result = system.run("systemctl", *arguments)
    check(not check_exit or result.returncode == 0, "systemctl %s exited %d: %s%s" % (
        " ".join(arguments), result.returncode, result.stdout.decode(errors="replace"),
        result.stderr.decode(errors="replace")))
    return result.stdout.decode(errors="replace")


def exported(system, inbox):
    """The inbox's CSV rows without the head, read in the namespace (empty
    before the first collect made the inbox)."""
    if not os.path.exists(system.root + DATABASE):
        return []
    result = system.run(inbox, "--db=" + DATABASE, "--member=sysop", "export", "--format=csv")
    check(result.returncode == 0, "tyx-inbox export exited %d: %r" % (result.returncode, result.stderr))
    return list(csv.reader(io.StringIO(result.stdout.decode("utf-8"), newline="")))[1:]


def service_runs(system):
    """How many runs of the service have ended, and their results, from
    what systemd says of the service."""
    shown = systemctl(system, "show", SERVICE_UNIT, "--property=Result,ExecMainStatus,ActiveState")
    return dict(line.split("=", 1) for line in shown.split())


def wait_for_applications(system, inbox, count, why):
    """Polls the inbox until it holds `count` applications and the service
    has ended its run, within BOUND seconds of the landing."""
    deadline = time.monotonic() + BOUND
    while True:
        rows = exported(system, inbox)
        state = service_runs(system)
        if len(rows) >= count and state["ActiveState"] in ("inactive", "failed"):
            return rows, state
        check(time.monotonic() < deadline, "%s: the inbox held %d applications, not %d, %d s after it landed "
              "(the service: %s)\n%s" % (why, len(rows), count, BOUND, state, system.console.log()[-3000:]))
        time.sleep(0.05)


def expected_row(answers):
    return [answer.decode("cp437") for answer in answers]


def run(options, system, inbox, work):
    system.wait_until_listening(20)
    deadline = time.monotonic() + 20
    while systemctl(system, "is-active", system.name + ".target", check_exit=False).strip() != "active":
        system.running()
        check(time.monotonic() < deadline, "systemd did not start within 20 s:\n" + system.console.log()[-2000:])
        time.sleep(0.05)
    systemctl(system, "enable", "--now", PATH_UNIT)
    check(systemctl(system, "is-active", PATH_UNIT).strip() == "active", "the path unit is not active")
    door_folder = system.root + DOOR_FOLDER
    typed, landed_files = [], {}
    for number, handle in enumerate((b"Zark", b"Moonvale"), 1):
        answers = applicant(handle)
        report = make_report(options.apply, answers, os.path.join(work, handle.decode()))
        typed.append(expected_row(answers))
        landed = time.monotonic()
        land(door_folder, time.strftime("%Y-%m-%dT%H%M%SZ-", time.gmtime()) + handle.decode(), report)
        landed_files.update(folder_state(door_folder))
        rows, state = wait_for_applications(system, inbox, number, handle.decode())
        check([row[5:] for row in rows] == typed, "the inbox's answers %r are not those typed %r" % (
            [row[5:] for row in rows], typed))
        check(state["Result"] == "success" and state["ExecMainStatus"] == "0",
              "the service's last run: %s" % state)
        print("%s's application collected %.0f ms after it landed" % (
            handle.decode(), (time.monotonic() - landed) * 1000))
    status = system.run("systemctl", "status", "--no-pager", "--full", "--lines=50", SERVICE_UNIT)
    text = status.stdout.decode(errors="replace")
    # 3: the service is not running, as a oneshot is between its runs.
    check(status.returncode == 3 and "failed" not in text.lower(), "systemctl status said:\n" + text)
    journal = system.run("journalctl", "--no-pager", "--unit=" + SERVICE_UNIT).stdout.decode(errors="replace")
    check(re.search(r"1 new, 0 already known, 0 not applications", journal) and
          re.search(r"1 new, 1 already known, 0 not applications", journal),
          "the journal does not show the two collects:\n" + journal)
    # systemd's own lines on the units: each run ended well, none failed.
    said = [line for line in system.console.log().splitlines() if "tyx-inbox-collect" in line]
    check(len([line for line in said if "Deactivated successfully" in line]) >= 2 and
          not [line for line in said + journal.splitlines() if "fail" in line.lower()],
          "a run failed:\n%s\n%s" % (journal, "\n".join(said)))
    check(folder_state(door_folder) == landed_files, "the door's folder is not as the door left it")
    check(systemctl(system, "is-failed", SERVICE_UNIT, check_exit=False).strip() != "failed", "the service failed")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--apply", required=True)
    parser.add_argument("--inbox", required=True)
    parser.add_argument("--units", required=True)
    options = parser.parse_args()

    missing = missing_needs() + (["nsenter"] if not shutil.which("nsenter") else [])
    if missing:
        print("skipped: needs %s" % ", ".join(missing))
        return 77

    name = "tyx-inbox-collect-%d" % os.getpid()
    inbox = "/run/%s/tyx-inbox" % name
    work = tempfile.mkdtemp(prefix="tyx-inbox-collect-")
    system = None
    try:
        path_text = open(os.path.join(options.units, PATH_UNIT)).read()
        service_text = open(os.path.join(options.units, SERVICE_UNIT)).read()
        service_text = started_from(service_text, inbox)
        with open("/etc/group") as groups:
            group_text = groups.read()
        if not re.search(r"^tyx:", group_text, re.MULTILINE):
            taken = {int(line.split(":")[2]) for line in group_text.splitlines() if line.count(":") >= 3}
            group_text += "tyx:x:%d:\n" % min(set(range(900, 1000)) - taken)
        units = {
            PATH_UNIT: path_text,
            SERVICE_UNIT: service_text,
            PATH_UNIT + ".d/test.conf": "[Unit]\nDefaultDependencies=no\n",
            SERVICE_UNIT + ".d/test.conf": "[Unit]\nDefaultDependencies=no\n",
        }
        system = PrivateSystemd(name, units, {"tyx-inbox": options.inbox}, ["systemd-journald.socket"],
                                "The inbox's collect units", SETUP, {"group": group_text})
        run(options, system, inbox, work)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        if system is not None:
            system.stop()
        shutil.rmtree(work, ignore_errors=True)
    if system.leftovers:
        print("FAILED: left behind: %s" % ", ".join(system.leftovers))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
