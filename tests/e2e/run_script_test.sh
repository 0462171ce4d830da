#!/usr/bin/env bash
# scripts/run on a fresh clone of the project, as a newcomer meets it: in a
# pipe it prints nothing of its own while it builds; under script (a
# pseudo-terminal) it shows the build's progress and says where the
# program's snapshots went. The first run builds the program from nothing.
#
#   run_script_test.sh SOURCE_ROOT      (exit 77: skipped)
set -euo pipefail
source_root=$1
if ! git -C "$source_root" rev-parse --git-dir >/dev/null 2>&1; then
  echo "skipped: $source_root is no git work tree to clone"
  exit 77
fi
command -v script >/dev/null || { echo "skipped: script (util-linux) is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tyx-run-script.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

git clone -q "$source_root" "$work/clone"
keys='{Snap:menu}q'
mkdir "$work/pipe" "$work/pty"

# On a terminal, from nothing: the build's progress and where the snapshots
# went.
(cd "$work/pty" && TERM=xterm script -qefc "$work/clone/scripts/run --display=headless '--keys=$keys' --snapshots=out" /dev/null \
  </dev/null >"$work/pty.txt")
[ -f "$work/pty/out/menu.png" ] || fail "the run on a terminal took no snapshot"
grep -aq '\[1/[0-9]*\] ' "$work/pty.txt" || { cat "$work/pty.txt"; fail "no build progress on the terminal"; }
grep -aq '\[\([0-9]*\)/\1\] ' "$work/pty.txt" || { cat "$work/pty.txt"; fail "the progress never reached its end"; }
grep -aqF "scripts/run: the snapshots are in $work/pty/out" "$work/pty.txt" ||
  { cat "$work/pty.txt"; fail "scripts/run did not say where the snapshots went"; }

# In a pipe, with a changed source, so that it configures and builds again
# (one file and the link: building it all a second time would only cost
# the other tests the processor): nothing but the program's own output,
# which a headless run to the menu and Q does not have.
program=$work/clone/build/run/cli/tyx-apply
built=$(stat -c %Y.%i "$program")
sleep 1  # a newer modification time than the build's, on any file system
touch "$work/clone/cli/main.cpp"
(cd "$work/pipe" && "$work/clone/scripts/run" --display=headless "--keys=$keys" --snapshots=out 2>&1 | cat >"$work/pipe.txt")
[ -f "$work/pipe/out/menu.png" ] || fail "the run in a pipe took no snapshot"
[ "$(stat -c %Y.%i "$program")" != "$built" ] || fail "the run in a pipe built nothing"
if [ -s "$work/pipe.txt" ]; then
  echo "in a pipe, scripts/run printed:"
  cat "$work/pipe.txt"
  fail "scripts/run was not quiet in a pipe"
fi
echo "scripts/run: $(grep -ao '\[[0-9]*/[0-9]*\]' "$work/pty.txt" | wc -l) progress steps on a terminal, quiet in a pipe"
