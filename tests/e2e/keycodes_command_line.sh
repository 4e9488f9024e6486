#!/bin/sh
# dmsconv-keycodes ($1) answers -h and -V, and refuses any other option with
# status 2, before it takes the terminal.
set -u
. "$(dirname "$0")/preamble.sh"
tool=$bin
source_dir=$(cd "$here/../.." && pwd)
version=$(sed -n 's/^project(dmsconv VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

# arguments | exit status | first line on standard output | first line on standard error
while IFS='|' read -r arguments status out err; do
    [ -n "$arguments" ] || continue
    # shellcheck disable=SC2086 # the arguments are split on purpose
    set -- $arguments
    "$tool" "$@" < /dev/null > "$tmp/out" 2> "$tmp/err"
    got="$?|$(head -n 1 "$tmp/out")|$(head -n 1 "$tmp/err")"
    want="$(echo $status)|${out# }|${err# }"
    [ "$got" = "$want" ] || failed "dmsconv-keycodes $*: got \"$got\", wanted \"$want\""
done <<EOF_CASES
-h         |0| Usage: dmsconv-keycodes|
--help     |0| Usage: dmsconv-keycodes|
-V         |0| dmsconv-keycodes $version|
--version  |0| dmsconv-keycodes $version|
--bogus    |2|| dmsconv-keycodes: unrecognized option '--bogus'
-x --help  |2|| dmsconv-keycodes: unrecognized option '-x'
EOF_CASES

finish "keycodes command line"
