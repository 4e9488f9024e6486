#!/bin/sh
# Standard streams that fail: the program ends without hanging or crashing,
# and never reports success for output that did not arrive.
set -u
. "$(dirname "$0")/pipes_lib.sh"

# A full disk: the lost output is named on standard error and the run fails.
printf '1\n2\n3\n\n' | timeout 10 "$bin" > /dev/full 2> "$tmp/err"
expect_status "output to /dev/full" 1 $?
grep -q "No space left on device" "$tmp/err" || { failed "/dev/full: no message"; cat "$tmp/err"; }

# A closed standard output.
printf '1\n2\n3\n\n' | timeout 10 "$bin" >&- 2> "$tmp/err"
expect_status "closed standard output" 1 $?
grep -q "Bad file descriptor" "$tmp/err" || { failed "closed output: no message"; cat "$tmp/err"; }

# Standard input that is a directory: a device error is reported on the
# output, and the program ends.
timeout 10 "$bin" < "$tmp" > "$tmp/out" 2> "$tmp/err"
status=$?
expect_status "directory as input" 0 $status
grep -q "Device I/O error in module DMSCONV1 at address" "$tmp/out" \
    || { failed "directory as input: no report"; od -c "$tmp/out" | tail -5; }

# A broken pipe ends the program as Unix programs end (SIGPIPE).
( printf '1\n2\n3\n\n' | timeout 10 "$bin"; echo $? > "$tmp/status" ) | head -c 1 > /dev/null
status=$(cat "$tmp/status")
if [ "$status" -ne 0 ] && [ "$status" -ne 141 ]; then failed "broken pipe: status $status"; fi

finish "failing streams"
