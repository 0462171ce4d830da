"""A real systemd for a test, booted as the first process of a private PID
and mount namespace: its own /run, /tmp, /var/tmp and /var/lib (tmpfs), so
nothing it runs touches this machine's, in a cgroup of its own under this
process's in every hierarchy it needs. The units given go into the
namespace's /run/systemd/system, the programs into /run/NAME (which every
sandbox setting leaves visible), and systemd starts NAME.target, which
wants the units the test names.

    with PrivateSystemd(name, units, programs, wants, description) as system:
        system.program("tyx-apply")   # the namespace's copy's path
        system.root                   # the namespace's / as seen from here
        system.console.log()          # systemd's log so far

Every user of it needs root, unshare, systemd and a cgroup file system:
missing_needs() says which are missing (the test then exits 77).
"""

import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

SYSTEMD = "/lib/systemd/systemd"

# Runs as the namespace's first process: makes the namespace's own folders,
# puts the units and the programs in its /run, runs the test's own set-up
# (a sysop's, in the namespace), moves into a cgroup of its own in every
# hierarchy (systemd takes the one it starts in as its root, the same path
# in each) and becomes systemd.
BOOT = r"""
set -eu
work=$1 name=$2 cgroup_root=$3 systemd=$4 console=$5 setup=$6
mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /run/systemd/system "/run/$name"
cp -r "$work/programs/." "/run/$name/"
cp -r "$work/units/." /run/systemd/system/
# systemd writes its log to the console, here a terminal this script reads.
mount --bind "$console" /dev/console
for folder in /tmp /var/tmp /var/lib; do mount -t tmpfs tmpfs "$folder"; done
chmod 1777 /tmp /var/tmp
eval "$setup"
for hierarchy in $cgroup_root; do
  mkdir -p "$hierarchy/$name"
  echo $$ > "$hierarchy/$name/cgroup.procs"
done
exec env container=tyx-test "$systemd" --system --unit="$name.target" --log-target=console --log-level=info --show-status=no
"""

# The v1 controllers the units' limits need (CPUQuota=, MemoryMax=,
# TasksMax=), beside systemd's own hierarchies.
V1_CONTROLLERS = {"cpu", "cpuacct", "memory", "pids", "name=systemd"}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def cgroup_hierarchies():
    """The folder of each cgroup hierarchy systemd needs that this process
    is in (systemd's named one, the unified one and the limits' controllers
    of a hybrid layout, or the unified one alone), under the deepest cgroup
    this process is in: systemd gets its root there in all of them, so the
    units' limits apply, inside this process's own cgroup."""
    folders, base = [], "/"
    with open("/proc/self/cgroup") as groups:
        for line in groups:
            _, controllers, path = line.rstrip("\n").split(":", 2)
            if controllers and not set(controllers.split(",")) & V1_CONTROLLERS:
                continue
            if controllers == "":
                folder = "/sys/fs/cgroup/unified" if os.path.isdir("/sys/fs/cgroup/unified") else "/sys/fs/cgroup"
            else:
                folder = os.path.join("/sys/fs/cgroup", controllers.replace("name=", ""))
            if not os.path.exists(os.path.join(folder, "cgroup.procs")):
                continue
            folders.append(folder)
            if path.count("/") > base.count("/"):
                base = path
    return [folder + base.rstrip("/") for folder in folders]


def missing_needs():
    """What this machine lacks to boot a private systemd, for the skip."""
    return [why for why, wanted in (("root", os.geteuid() == 0), ("unshare", shutil.which("unshare")),
                                    (SYSTEMD, os.access(SYSTEMD, os.X_OK)),
                                    ("a cgroup file system", cgroup_hierarchies())) if not wanted]


def make_root_parents(hierarchies):
    """The folders above systemd's root that a hierarchy lacks (where this
    process sits at its top), made; the list, to remove them afterwards."""
    made = []
    for hierarchy in hierarchies:
        missing = []
        folder = hierarchy
        while not os.path.isdir(folder):
            missing.append(folder)
            folder = os.path.dirname(folder)
        for folder in reversed(missing):
            os.mkdir(folder)
            made.append(folder)
    return made


def remove_cgroups(hierarchies, name, made):
    """The cgroups systemd made under its root, in every hierarchy, deepest
    first (they empty as the namespace's processes are reaped), and the
    folders made on the way to its root; those that could not be removed."""
    deadline = time.monotonic() + 10
    tops = [os.path.join(hierarchy, name) for hierarchy in hierarchies]
    folders = [entry[0] for top in tops if os.path.isdir(top) for entry in os.walk(top)]
    left = []
    for folder in sorted(folders + made, key=lambda path: -path.count("/")):
        while True:
            try:
                os.rmdir(folder)
                break
            except FileNotFoundError:
                break
            except OSError:
                if time.monotonic() > deadline:
                    print("note: could not remove the cgroup %s" % folder)
                    left.append(folder)
                    break
                time.sleep(0.05)
    return left


def started_from(service_text, program):
    """A service's text with its ExecStart= naming `program`: the package's
    names this build's program, and the namespace runs a copy of it from
    its own /run, which every sandbox setting leaves visible."""
    start = re.search(r"^ExecStart=(\S+)", service_text, re.MULTILINE)
    check(start is not None, "the service unit has no ExecStart")
    return service_text.replace(start.group(1), program)


class Console:
    """The namespace's /dev/console: a terminal whose every line is kept."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.text = ""
        self.lock = threading.Lock()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.text += data.decode(errors="replace")

    def log(self):
        with self.lock:
            return self.text


def processes_of(prefix):
    """The processes whose program lies under `prefix`, by their ids."""
    pids = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                if pid.isdigit() and cmdline.read().split(b"\0")[0].startswith(prefix.encode()):
                    pids.append(int(pid))
        except OSError:
            pass
    return pids


class PrivateSystemd:
    """`units` maps a unit file's name (or a drop-in's, "UNIT.d/NAME.conf")
    to its text; `programs` maps a name in the namespace's /run/NAME to the
    file copied there; NAME.target wants the units in `wants`. `setup` is
    shell run in the namespace before systemd starts, its folders made;
    `files` (names to texts) are in /run/NAME beside the programs there
    ("/run/$name/FILE" to the set-up)."""

    def __init__(self, name, units, programs, wants, description, setup="", files=None):
        self.name = name
        self.hierarchies = cgroup_hierarchies()
        self.work = tempfile.mkdtemp(prefix=name + "-")
        self.made = []
        self.process = None
        self.console = None
        self.leftovers = []
        try:
            self.made = make_root_parents(self.hierarchies)
            units = dict(units)
            units[name + ".target"] = "[Unit]\nDescription=%s\nDefaultDependencies=no\n%s" % (
                description, "".join("Wants=%s\n" % unit for unit in wants))
            for unit, text in units.items():
                path = os.path.join(self.work, "units", unit)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as file:
                    file.write(text)
            os.makedirs(os.path.join(self.work, "programs"))
            for file_name, text in (files or {}).items():
                with open(os.path.join(self.work, "programs", file_name), "w") as file:
                    file.write(text)
            for program, source in programs.items():
                shutil.copy(source, os.path.join(self.work, "programs", program))
            self.console = Console()
            self.process = subprocess.Popen(
                ["unshare", "--pid", "--fork", "--kill-child", "--mount", "--mount-proc", "--propagation", "private",
                 "sh", "-c", BOOT, "boot", self.work, name, " ".join(self.hierarchies), SYSTEMD,
                 self.console.path, setup],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.work, "boot.log"), "w"))
        except BaseException:
            self.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def program(self, name):
        return "/run/%s/%s" % (self.name, name)

    def running(self):
        """Whether systemd still runs; a failure with its log when it
        ended."""
        check(self.process.poll() is None, "systemd did not start: %s\n%s" % (
            self.boot_log(), self.console.log()[-2000:]))
        return True

    def boot_log(self):
        with open(os.path.join(self.work, "boot.log")) as log:
            return log.read()

    def first_process(self):
        """The namespace's first process (systemd), by its id here, once
        unshare has started it."""
        with open("/proc/%d/task/%d/children" % (self.process.pid, self.process.pid)) as children:
            found = children.read().split()
        check(found, "unshare has not started the namespace's first process")
        return int(found[0])

    def wait_until_listening(self, seconds):
        """Polls until systemd takes commands (systemctl's socket is there),
        within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            self.running()
            try:
                if os.path.exists(self.root + "/run/systemd/private"):
                    return
            except Failure:
                pass  # not yet started by unshare
            check(time.monotonic() < deadline, "systemd took no commands within %d s:\n%s" % (
                seconds, self.console.log()[-2000:]))
            time.sleep(0.05)

    @property
    def root(self):
        return "/proc/%d/root" % self.first_process()

    def run(self, *command, timeout=60):
        """A command run in the namespace's mounts (its /run, so systemctl
        talks to this systemd), with its output."""
        return subprocess.run(["nsenter", "--target", str(self.first_process()), "--mount", "--pid", "--"]
                              + list(command), stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)

    def stop(self):
        """The namespace ended and the cgroups and files removed; what was
        left behind is in `leftovers`."""
        if self.process is not None:
            # unshare ignores SIGTERM while it waits; with --kill-child its
            # end takes systemd, and so the whole namespace, with it.
            self.process.kill()
            self.process.wait()
            self.process = None
        self.leftovers = remove_cgroups(self.hierarchies, self.name, self.made)
        self.made = []
        self.leftovers += ["process %d" % pid for pid in processes_of("/run/%s/" % self.name)]
        shutil.rmtree(self.work, ignore_errors=True)
        if os.path.exists(self.work):
            self.leftovers.append(self.work)
