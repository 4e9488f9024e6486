#!/bin/sh
# The web build's redirected entry (under node) writes the same bytes and
# ends with the same codes as the Linux program, for the golden pipe
# inputs and the arithmetic's edge cases. Skipped, with the reason, where
# the web build or node is missing.
#
#   sh tests/web/transcripts_test.sh build/dmsconv build-web/dmsconv-node
set -u
top="$(cd "$(dirname "$0")/../.." && pwd)"
# DMSCONV_WEB_REQUIRED set (the CI's web stage): a missing part fails.
skip() {
    [ -z "${DMSCONV_WEB_REQUIRED:-}" ] || { echo "FAILED: $*"; exit 1; }
    echo "SKIPPED: $*"
    exit 77
}
[ -x "$2" ] || skip "no web build ($2): tools/web-build makes it"
command -v node >/dev/null 2>&1 || skip "no node"
exec sh "$top/tools/compare-transcripts" "$1" "$2"
