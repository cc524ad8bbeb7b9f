#!/usr/bin/env bash
# The poller's systemd unit as systemd reads it: an instance verified with the qzv-poll under
# test standing in for the installed one; any complaint fails.
set -euo pipefail
unit=$1
poll=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s#^ExecStart=/usr/bin/qzv-poll #ExecStart=$poll #" "$unit" > "$work/qzv-poll@.service"
grep -q "^ExecStart=$poll " "$work/qzv-poll@.service" || { echo "the unit does not start /usr/bin/qzv-poll"; exit 1; }
cd "$work"
complaints=$(systemd-analyze verify --man=no ./qzv-poll@bench.service 2>&1) || { echo "$complaints"; exit 1; }
[ -z "$complaints" ] || { echo "$complaints"; exit 1; }
