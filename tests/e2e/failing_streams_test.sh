#!/bin/sh
# Standard streams that fail: the program ends without hanging or crashing,
# and never reports success for output that did not arrive.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

expect() {  # name wanted-status status
    if [ "$3" -ne "$2" ]; then echo "FAIL $1: exit status $3, wanted $2"; fail=1; fi
}

# A full disk: the lost output is named on standard error and the run fails.
printf '1\n2\n3\n\n' | timeout 10 "$bin" > /dev/full 2> "$tmp/err"
expect "output to /dev/full" 1 $?
grep -q "No space left on device" "$tmp/err" || { echo "FAIL /dev/full: no message"; cat "$tmp/err"; fail=1; }

# A closed standard output.
printf '1\n2\n3\n\n' | timeout 10 "$bin" >&- 2> "$tmp/err"
expect "closed standard output" 1 $?
grep -q "Bad file descriptor" "$tmp/err" || { echo "FAIL closed output: no message"; cat "$tmp/err"; fail=1; }

# Standard input that is a directory: a device error is reported on the
# output, and the program ends.
timeout 10 "$bin" < "$tmp" > "$tmp/out" 2> "$tmp/err"
status=$?
expect "directory as input" 0 $status
grep -q "Device I/O error in module DMSCONV1 at address" "$tmp/out" \
    || { echo "FAIL directory as input: no report"; od -c "$tmp/out" | tail -5; fail=1; }

# A broken pipe ends the program as Unix programs end (SIGPIPE).
( printf '1\n2\n3\n\n' | timeout 10 "$bin"; echo $? > "$tmp/status" ) | head -c 1 > /dev/null
status=$(cat "$tmp/status")
if [ "$status" -ne 0 ] && [ "$status" -ne 141 ]; then echo "FAIL broken pipe: status $status"; fail=1; fi

[ $fail -eq 0 ] && echo "failing streams: all passed"
exit $fail
