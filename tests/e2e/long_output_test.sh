#!/bin/sh
# Output many times larger than what the program holds before writing it
# out: each refused entry adds the same bytes, so a run with many refusals
# must give the output of a run with one, that block repeated, whole and in
# order, to a file and through a pipe read slowly.
set -u
. "$(dirname "$0")/preamble.sh"

answers='45\n30\n30\n\n'
printf "bad\\n$answers" | "$bin" > "$tmp/one"
printf "bad\\nbad\\n$answers" | "$bin" > "$tmp/two"
# Where the second refusal's bytes start, and how many there are.
at=$(cmp "$tmp/one" "$tmp/two" | sed 's/.* byte \([0-9]*\).*/\1/')
block=$(($(wc -c < "$tmp/two") - $(wc -c < "$tmp/one")))
if [ -z "$at" ] || [ "$block" -le 0 ]; then
    echo "FAIL: a second refusal adds nothing"
    exit 1
fi
head -c $((at - 1)) "$tmp/two" > "$tmp/prefix"
tail -c +"$at" "$tmp/two" | head -c "$block" > "$tmp/block"
tail -c +"$at" "$tmp/one" > "$tmp/suffix"

count=2000
{
    cat "$tmp/prefix"
    i=1
    while [ $i -lt $count ]; do cat "$tmp/block"; i=$((i + 1)); done
    cat "$tmp/suffix"
} > "$tmp/want"
{
    i=0
    while [ $i -lt $count ]; do echo bad; i=$((i + 1)); done
    printf "$answers"
} > "$tmp/input"
[ "$(wc -c < "$tmp/want")" -gt 65536 ] || { echo "FAIL: the output is too short to test anything"; fail=1; }

"$bin" < "$tmp/input" > "$tmp/file.out"
cmp -s "$tmp/file.out" "$tmp/want" || { echo "FAIL from a file to a file"; fail=1; }

# A reader that takes a little at a time: the writes wait for it.
"$bin" < "$tmp/input" | { sleep 0.3; cat; } > "$tmp/pipe.out"
cmp -s "$tmp/pipe.out" "$tmp/want" || { echo "FAIL through a slow pipe"; fail=1; }

finish "long output"
