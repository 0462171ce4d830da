#!/usr/bin/python3
"""The telnet port's flood limits, end to end on 127.0.0.1: the package's
socket and service units run under a real systemd, booted as the first
process of a private PID and mount namespace (its own /run, /tmp, /var/tmp
and /var/lib, so nothing of it touches this machine's), and this script
floods the port. A caller who floods a door with letters finds it held to
the service's CPUQuota, in a cgroup with its MemoryMax and TasksMax.
Connections beyond MaxConnectionsPerSource from one address, and beyond
MaxConnections in all, must be closed at once with no byte, and no door may
be started for them; callers within the limits are served; a caller who
leaves makes room for the next.

    socket_limits_e2e.py --binary PATH/tyx-apply --units DIR

DIR holds tyx-apply-telnet.socket and tyx-apply-telnet@.service as the
package installs them. The only changes are drop-ins a sysop would write
with systemctl edit: the port, and no ordering after sysinit.target (which
would start this machine's boot-time services in the namespace).

Exit 0 when it passes, 1 when it fails, 77 when it cannot run here (not
root, or no unshare or systemd).
"""

import argparse
import os
import re
import select
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from private_systemd import Failure, PrivateSystemd, check, missing_needs, started_from  # noqa: E402
from server_port import server_port  # noqa: E402
SOCKET_UNIT = "tyx-apply-telnet.socket"
SERVICE_UNIT = "tyx-apply-telnet@.service"
IAC = 0xFF


def unit_setting(text, key):
    values = re.findall(r"^%s=(.*)$" % re.escape(key), text, re.MULTILINE)
    check(len(values) == 1, "the socket unit sets %s %d times" % (key, len(values)))
    return int(values[0])


def door_users(program):
    """The user of each door process running the namespace's copy of the
    program."""
    users = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                if cmdline.read().split(b"\0")[0] != program.encode():
                    continue
            with open("/proc/%s/status" % pid) as status:
                users += [int(line.split()[1]) for line in status if line.startswith("Uid:")]
        except OSError:
            pass
    return users


def doors(program):
    return len(door_users(program))


class Line:
    """One connection from `source`; `served` says whether a door answered
    (its telnet offers) or the connection was closed with no byte."""

    def __init__(self, port, source):
        self.source = source
        self.sock = socket.socket()
        self.sock.bind((source, 0))
        self.sock.connect(("127.0.0.1", port))
        self.sock.settimeout(10)
        try:
            first = self.sock.recv(64)
        except ConnectionResetError:
            first = b""
        except socket.timeout:
            raise Failure("the connection from %s got neither a byte nor a close in 10 s" % source)
        check(first == b"" or first[0] == IAC,
              "the connection from %s began with %r, not a telnet command" % (source, first[:16]))
        self.served = bool(first)

    def close(self):
        self.sock.close()


def expect(line, served, why):
    check(line.served == served, "%s: the connection from %s was %s" %
          (why, line.source, "served" if line.served else "closed with no byte"))


def door_pids(program):
    pids = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                if pid.isdigit() and cmdline.read().split(b"\0")[0] == program.encode():
                    pids.append(int(pid))
        except OSError:
            pass
    return pids


def processor_seconds(pid):
    with open("/proc/%d/schedstat" % pid) as stat:
        return int(stat.read().split()[0]) / 1e9


def cgroup_file(pid, controller, name):
    """The contents of a file of the door's cgroup in the hierarchy of
    `controller` (cgroup v1), or of the unified one."""
    with open("/proc/%d/cgroup" % pid) as groups:
        for line in groups:
            number, controllers, path = line.rstrip("\n").split(":", 2)
            if controller in controllers.split(","):
                folder = os.path.join("/sys/fs/cgroup", controllers, path.lstrip("/"))
                break
            if number == "0" and controllers == "":
                unified = os.path.join("/sys/fs/cgroup/unified" if os.path.isdir("/sys/fs/cgroup/unified")
                                       else "/sys/fs/cgroup", path.lstrip("/"))
        else:
            folder = unified
    for candidate in (name if isinstance(name, tuple) else (name,)):
        if os.path.exists(os.path.join(folder, candidate)):
            with open(os.path.join(folder, candidate)) as file:
                return candidate, file.read()
    raise Failure("the door's cgroup %s has none of %s" % (folder, name))


def quota_of(text):
    """CPUQuota= as a share of a core, from the unit's text."""
    found = re.findall(r"^CPUQuota=(\d+)%$", text, re.MULTILINE)
    check(len(found) == 1, "the service unit sets CPUQuota= %d times" % len(found))
    return int(found[0]) / 100


def held_to_quota(port, program, quota, service_text):
    """One caller floods letters at the menu as fast as the line takes them:
    the door drops them at its quota's pace, no faster, in a cgroup that
    also holds it to MemoryMax and TasksMax; a hang-up with the queues full
    still ends it within a second."""
    sock = socket.socket()
    sock.bind(("127.0.0.99", 0))
    sock.connect(("127.0.0.1", port))
    # This caller's door: systemd tells each its caller's address.
    deadline = time.monotonic() + 10
    pid = None
    while pid is None:
        for candidate in door_pids(program):
            try:
                with open("/proc/%d/environ" % candidate, "rb") as environ:
                    if b"REMOTE_ADDR=127.0.0.99" in environ.read().split(b"\0"):
                        pid = candidate
            except OSError:
                pass
        check(pid is not None or time.monotonic() < deadline, "no door started for the flooding caller")
        time.sleep(0.02)
    sock.setblocking(False)
    letters = b"x" * 65536
    # The door's questions go unanswered: a second of them, then the menu.
    settle = time.monotonic() + 1.5
    while time.monotonic() < settle:
        select.select([sock], [], [], 0.05)
        try:
            sock.recv(65536)
        except BlockingIOError:
            pass
    start_cpu, start = processor_seconds(pid), time.monotonic()
    sent = 0
    while time.monotonic() - start < 3:
        readable, writable, _ = select.select([sock], [sock], [], 0.05)
        if readable:
            try:
                sock.recv(65536)
            except BlockingIOError:
                pass
        if writable:
            try:
                sent += sock.send(letters)
            except BlockingIOError:
                pass
    used, took = processor_seconds(pid) - start_cpu, time.monotonic() - start
    name, stat = cgroup_file(pid, "cpu", "cpu.stat")
    throttled = int(re.search(r"^nr_throttled (\d+)$", stat, re.MULTILINE).group(1))
    check(used <= quota * took * 1.5 + 0.05,
          "a flooded door used %.2f s of processor time in %.1f s, above CPUQuota=%d%%" % (used, took, quota * 100))
    check(throttled > 0, "the door's cgroup was never throttled (%s: %r)" % (name, stat))
    memory_max = re.search(r"^MemoryMax=(\d+)M$", service_text, re.MULTILINE)
    tasks_max = re.search(r"^TasksMax=(\d+)$", service_text, re.MULTILINE)
    check(memory_max and tasks_max, "the service unit sets no MemoryMax=NM or TasksMax=N")
    _, memory = cgroup_file(pid, "memory", ("memory.max", "memory.limit_in_bytes"))
    _, peak = cgroup_file(pid, "memory", ("memory.peak", "memory.max_usage_in_bytes"))
    _, tasks = cgroup_file(pid, "pids", "pids.max")
    check(int(memory) == int(memory_max.group(1)) << 20, "the door's cgroup holds it to %r bytes" % memory.strip())
    check(tasks.strip() == tasks_max.group(1), "the door's cgroup holds it to %r tasks" % tasks.strip())
    print("a flooded door: %.1f MB sent in %.1f s, %.2f s of processor time (CPUQuota=%d%%), throttled %d times; "
          "its cgroup's memory peaked at %.1f MB (MemoryMax=%sM), pids.max %s" %
          (sent / 1e6, took, used, quota * 100, throttled, int(peak) / 1e6, memory_max.group(1), tasks.strip()))
    # The caller hangs up with the queues full, what the door sent read:
    # held to its quota, the door still ends within a second.
    while True:
        try:
            while sock.send(letters):
                pass
        except BlockingIOError:
            pass
        try:
            while sock.recv(65536):
                pass
        except BlockingIOError:
            pass
        try:
            sock.send(b"x")
        except BlockingIOError:
            break
    hung_up = time.monotonic()
    sock.close()
    while pid in door_pids(program):
        check(time.monotonic() - hung_up < 1, "the flooded door did not end within a second of its hang-up")
        time.sleep(0.005)
    print("the flooded door ended %.0f ms after its caller hung up with the queues full" %
          ((time.monotonic() - hung_up) * 1000))


def flood(port, program, max_connections, per_source, console):
    held = []
    # One address: its first `per_source` callers are served, the next is
    # turned away, another address is not.
    for _ in range(per_source):
        held.append(Line(port, "127.0.0.1"))
        expect(held[-1], True, "within MaxConnectionsPerSource")
    extra = Line(port, "127.0.0.1")
    expect(extra, False, "beyond MaxConnectionsPerSource=%d" % per_source)
    extra.close()
    # Many addresses, `per_source` each, up to the limit in all.
    address = 2
    while len(held) < max_connections:
        for _ in range(min(per_source, max_connections - len(held))):
            held.append(Line(port, "127.0.0.%d" % address))
            expect(held[-1], True, "within MaxConnections")
        address += 1
    refused = [Line(port, "127.0.0.%d" % (200 + i)) for i in range(3)]
    for line in refused:
        expect(line, False, "beyond MaxConnections=%d" % max_connections)
        line.close()
    users = door_users(program)
    running = len(users)
    check(running == max_connections,
          "%d doors run for %d callers served and 4 turned away" % (running, max_connections))
    check(0 not in users and len(set(users)) == 1,
          "the doors run as users %s, not as one dynamic user" % sorted(set(users)))
    text = console.log()
    check("Too many incoming connections (%d)" % max_connections in text,
          "systemd's log does not say it turned callers away:\n" + text[-2000:])
    # A caller leaves; once the door has ended, the next caller is served.
    held.pop().close()
    deadline = time.monotonic() + 10
    while doors(program) >= max_connections:
        check(time.monotonic() < deadline, "the door of a caller who left did not end within 10 s")
        time.sleep(0.05)
    # systemd counts the connection until it has reaped the service.
    while True:
        held.append(Line(port, "127.0.0.250"))
        if held[-1].served:
            break
        held.pop().close()
        check(time.monotonic() < deadline, "no caller was served within 10 s after a caller left")
        time.sleep(0.05)
    print("MaxConnectionsPerSource=%d and MaxConnections=%d: %d callers served, %d doors as user %d, "
          "4 connections beyond the limits closed by systemd with no byte" %
          (per_source, max_connections, max_connections, running, users[0]))
    for line in held:
        line.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--units", required=True)
    options = parser.parse_args()

    missing = missing_needs()
    if missing:
        print("skipped: needs %s" % ", ".join(missing))
        return 77

    name = "tyx-socket-limits-%d" % os.getpid()
    port = server_port()
    system = None
    try:
        socket_text = open(os.path.join(options.units, SOCKET_UNIT)).read()
        service_text = open(os.path.join(options.units, SERVICE_UNIT)).read()
        max_connections = unit_setting(socket_text, "MaxConnections")
        per_source = unit_setting(socket_text, "MaxConnectionsPerSource")
        program = "/run/%s/tyx-apply" % name
        service_text = started_from(service_text, program)
        units = {
            SOCKET_UNIT: socket_text,
            SERVICE_UNIT: service_text,
            SOCKET_UNIT + ".d/test.conf":
                "[Unit]\nDefaultDependencies=no\n[Socket]\nListenStream=\nListenStream=127.0.0.1:%d\n" % port,
            SERVICE_UNIT + ".d/test.conf": "[Unit]\nDefaultDependencies=no\n",
        }
        system = PrivateSystemd(name, units, {"tyx-apply": options.binary}, [SOCKET_UNIT],
                                "The telnet port's flood limits")
        console = system.console
        deadline = time.monotonic() + 20
        while True:
            with socket.socket() as probe:
                if probe.connect_ex(("127.0.0.1", port)) == 0:
                    break
            system.running()
            check(time.monotonic() < deadline, "the socket did not listen within 20 s:\n" + console.log()[-2000:])
            time.sleep(0.05)
        # The probe above was a caller too; its door ends with the hang-up.
        deadline = time.monotonic() + 10
        while doors(program) > 0 and time.monotonic() < deadline:
            time.sleep(0.05)
        held_to_quota(port, program, quota_of(service_text), service_text)
        flood(port, program, max_connections, per_source, console)
        return 0
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        if system is not None:
            system.stop()


if __name__ == "__main__":
    sys.exit(main())
