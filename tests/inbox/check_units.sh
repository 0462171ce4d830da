#!/bin/sh
# The inbox's collect units as the package installs them, naming the
# program in FOLDER: systemd's own check finds nothing to complain about,
# and its security analysis rates the service's exposure at 2.0 or less.
# Usage: check_units.sh FOLDER   (exit 77: systemd-analyze is missing)
set -eu
folder=$1
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "skipped: systemd-analyze is not installed (Debian's systemd package)"
  exit 77
fi
cd "$folder"
warnings=$(systemd-analyze verify --man=no ./tyx-inbox-collect.path ./tyx-inbox-collect.service 2>&1) || {
  echo "$warnings"
  exit 1
}
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
systemd-analyze security --offline=yes --threshold=20 ./tyx-inbox-collect.service | tail -n 1
