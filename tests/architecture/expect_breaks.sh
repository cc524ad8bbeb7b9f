#!/usr/bin/env bash
# Shows that check_layers.sh catches what it is for: run over a fixture tree that breaks each layer
# rule once (beside includes that are allowed), it must fail and report exactly the expected lines.
#
# Usage: expect_breaks.sh FIXTURE_ROOT EXPECTED QTWIDGETS_DIR
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 FIXTURE_ROOT EXPECTED QTWIDGETS_DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)

output=$("$here/check_layers.sh" "$1" "$3")
status=$?
if [ "$status" -ne 1 ]; then
    echo "check_layers.sh exited $status over $1, expected 1 (rules broken):"
    echo "$output"
    exit 1
fi
if ! diff -u <(grep -v '^#' "$2") <(grep -E '\[[a-z-]+\]$' <<<"$output"); then
    echo "check_layers.sh over $1 did not report what $2 expects (- expected, + reported)"
    exit 1
fi
echo "every broken rule reported, nothing else"
