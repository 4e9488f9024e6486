#!/bin/sh
# dmsconv-keycodes ($1) answers -h and -V, and refuses any other option with
# status 2, before it takes the terminal.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(dmsconv VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

# arguments | exit status | first line on standard output | first line on standard error
while IFS='|' read -r arguments status out err; do
    [ -n "$arguments" ] || continue
    # shellcheck disable=SC2086 # the arguments are split on purpose
    set -- $arguments
    "$tool" "$@" < /dev/null > "$tmp/out" 2> "$tmp/err"
    got="$?|$(head -n 1 "$tmp/out")|$(head -n 1 "$tmp/err")"
    want="$(echo $status)|${out# }|${err# }"
    [ "$got" = "$want" ] || { echo "FAIL dmsconv-keycodes $*: got \"$got\", wanted \"$want\""; fail=1; }
done <<EOF_CASES
-h         |0| Usage: dmsconv-keycodes|
--help     |0| Usage: dmsconv-keycodes|
-V         |0| dmsconv-keycodes $version|
--version  |0| dmsconv-keycodes $version|
--bogus    |2|| dmsconv-keycodes: unrecognized option '--bogus'
-x --help  |2|| dmsconv-keycodes: unrecognized option '-x'
EOF_CASES

[ $fail -eq 0 ] && echo "keycodes command line: all passed"
exit $fail
