#!/bin/sh
# dmsconv --batch -j N: the output, the messages (their line numbers from
# the start of each input) and the exit status are byte for byte those of
# one thread, from files and pipes, with refusals, over-long lines at the
# block edges, CR LF, several inputs and one that cannot be read; an answer
# as soon as a line is read; memory bounded whatever the input's length.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

check() {  # name wanted got
    if [ "$2" != "$3" ]; then
        echo "FAIL $1:"; echo "  wanted: $2" | head -c 300; echo; echo "  got:    $3" | head -c 300; echo; fail=1
    fi
}

# Many rows of every kind, with refusals spread over many blocks, and lines
# of 65,535 and 65,536 bytes (the longest taken, the shortest refused) that
# straddle the blocks' edges.
awk 'BEGIN {
    for (i = 0; i < 60000; i++) {
        k = i % 11
        if (k == 0) printf "%d %d %d\n", i % 360, i % 60, i % 7
        else if (k == 1) printf "%d,%d,%.4f\r\n", -(i % 180), i % 60, (i % 6000) / 100
        else if (k == 2) printf "abc %d\n", i
        else if (k == 3) printf "%.2E %.1E %.5E\n", i % 360, i % 60, i % 59
        else if (k == 4) print ""
        else if (k == 5) printf "1E40\n"
        else if (k == 6) printf "%d:%d:%d\n", i % 90, i % 60, i % 60
        else if (k == 7) printf "1.5%%\n"
        else if (k == 8) printf "  %d  ;  %d\n", i % 300, i % 60
        else if (k == 9) printf "3.4028235E38 1E33\n"
        else printf "%d\t%d\t%d\n", i % 45, i % 60, i % 13
        if (i % 9973 == 0) { for (j = 0; j < 65535; j++) printf " "; printf "\n" }
        if (i % 14983 == 0) { for (j = 0; j < 65536; j++) printf "7"; printf "\n" }
        if (i % 21011 == 0) { for (j = 0; j < 200000; j++) printf "1"; printf "\n" }
    }
    printf "45 30 30"
}' > "$tmp/rows"
printf '1\n2\nx\n' > "$tmp/second"

"$bin" --batch < "$tmp/rows" > "$tmp/one.out" 2> "$tmp/one.err"
one_status=$?
check "one thread: refusals give status 1" 1 "$one_status"
for jobs in 2 3 8 0; do
    for source in file pipe; do
        if [ $source = file ]; then
            "$bin" --batch -j "$jobs" < "$tmp/rows" > "$tmp/n.out" 2> "$tmp/n.err"
        else
            cat "$tmp/rows" | "$bin" --batch --jobs="$jobs" > "$tmp/n.out" 2> "$tmp/n.err"
        fi
        status=$?
        check "-j $jobs from a $source: status" "$one_status" "$status"
        cmp -s "$tmp/one.out" "$tmp/n.out" || { echo "FAIL -j $jobs from a $source: the output differs"; fail=1; }
        cmp -s "$tmp/one.err" "$tmp/n.err" || { echo "FAIL -j $jobs from a $source: the messages differ"; fail=1; }
    done
done

# Several inputs, one missing: names and line numbers per input, in order.
"$bin" --batch "$tmp/second" "$tmp/missing" - "$tmp/rows" < "$tmp/second" > "$tmp/one.out" 2> "$tmp/one.err"
one_status=$?
"$bin" --batch -j 4 "$tmp/second" "$tmp/missing" - "$tmp/rows" < "$tmp/second" > "$tmp/n.out" 2> "$tmp/n.err"
check "-j 4, several inputs: status" "$one_status" $?
cmp -s "$tmp/one.out" "$tmp/n.out" || { echo "FAIL -j 4, several inputs: the output differs"; fail=1; }
cmp -s "$tmp/one.err" "$tmp/n.err" || { echo "FAIL -j 4, several inputs: the messages differ"; fail=1; }
check "-j 4: a missing file's message after the rows before it" \
    "dmsconv: $tmp/second:3: field 1 ('x'): Redo from start|dmsconv: $tmp/missing: No such file or directory" \
    "$(head -n 2 "$tmp/n.err" | tr '\n' '|' | sed 's/|$//')"

# An answer as soon as its line is read, while the writer holds the pipe open.
( printf '45 30 30\n'; sleep 4; printf '1\n' ) | "$bin" --batch -j 4 > "$tmp/answers" &
waited=0
until [ -s "$tmp/answers" ] || [ $waited -ge 35 ]; do sleep 0.1; waited=$((waited + 1)); done
check "-j 4: an answer while the input stays open" "45.50834" "$(cat "$tmp/answers")"
wait
check "-j 4: the rest after the pause" "$(printf '45.50834\n1')" "$(cat "$tmp/answers")"

# The output's failure: a message and status 1.
"$bin" --batch -j 4 < "$tmp/rows" > /dev/full 2> "$tmp/err"
check "-j 4, output to /dev/full" 1 $?
check "-j 4, its message" "dmsconv: standard output: No space left on device" "$(cat "$tmp/err")"

# Memory: from once the rows to 20 times them, -j 4 grows no more than one
# thread does (whose memory stays flat, as the pipe tests check). Not with
# the sanitizers, which keep freed memory a while, more of it on more
# threads.
if [ -x /usr/bin/time ] && ! LC_ALL=C grep -aq __asan_init "$bin"; then
    for i in $(seq 20); do cat "$tmp/rows"; echo; done > "$tmp/rows20"
    peak() {  # jobs input: peak KiB
        /usr/bin/time -f %M -o "$tmp/peak" "$bin" --batch -j "$1" < "$2" > /dev/null 2>&1
        tail -n 1 "$tmp/peak"
    }
    growth1=$(( $(peak 1 "$tmp/rows20") - $(peak 1 "$tmp/rows") ))
    growth4=$(( $(peak 4 "$tmp/rows20") - $(peak 4 "$tmp/rows") ))
    [ "$growth4" -le $((growth1 + 4096)) ] ||
        { echo "FAIL -j 4: the peak grows by $growth4 KiB on 20 times the rows, one thread's by $growth1 KiB"; fail=1; }
fi

check "a count of jobs that is no number" \
    "dmsconv: invalid number of jobs: 'x' (0 to 1024)" "$("$bin" --batch -j x < /dev/null 2>&1 | head -n 1)"

[ $fail -eq 0 ] && echo "batch on threads: all passed"
exit $fail
