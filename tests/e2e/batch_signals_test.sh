#!/bin/sh
# --batch ended by SIGTERM, SIGINT or SIGHUP: the rows read up to a line end
# are written, whole, and the run ends by the signal (128 + its number),
# within a second even when nobody reads the output; the start of a line
# read after them is no row, and a file gives it back to its next reader.
set -u
. "$(dirname "$0")/pipes_lib.sh"

# A writer that pauses in the middle of a row: the rows before it are
# written, the half row is not. (A job started with & has SIGINT ignored,
# which the program would keep so: env gives it back its default.)
for case in TERM:143 INT:130 HUP:129; do
    sig=${case%:*}
    want=${case#*:}
    rm -f "$tmp/pid" "$tmp/status" "$tmp/out"
    { printf '45 30 30\n10 20 3'; sleep 2; printf '0\n'; } |
        { sh -c 'echo $$ > "$1"; exec env --default-signal=INT "$2" --batch' - "$tmp/pid" "$bin" > "$tmp/out"; echo $? > "$tmp/status"; } &
    job=$!
    tries=0
    until { [ -s "$tmp/out" ] && [ -s "$tmp/pid" ]; } || [ $tries -ge 250 ]; do
        tries=$((tries + 1))
        sleep 0.02
    done
    kill -"$sig" "$(cat "$tmp/pid")"
    wait "$job"
    expect_status "SIG$sig during a paused row" "$want" "$(cat "$tmp/status")"
    printf '45.50834\n' | cmp -s - "$tmp/out" || failed "SIG$sig during a paused row: the output is \"$(od -An -c "$tmp/out" | tr -s ' ')\""
done

# From a file at full speed: every row written is whole, and the next reader
# of the file starts at the first row not written. From a pipe that never
# ends, on four threads: every row written is whole.
awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "%d %d %d\n", i % 180, i % 60, i % 59 }' > "$tmp/rows"
"$bin" --batch < "$tmp/rows" > "$tmp/whole"
{ timeout --preserve-status -s TERM 0.2 "$bin" --batch > "$tmp/out"; echo $? > "$tmp/status"; cat > "$tmp/rest"; } < "$tmp/rows"
size=$(wc -c < "$tmp/out")
lines=$(wc -l < "$tmp/out")
if [ "$size" -lt "$(wc -c < "$tmp/whole")" ]; then  # not ended by itself first
    expect_status "SIGTERM from a file" 143 "$(cat "$tmp/status")"
    cmp -s -n "$size" "$tmp/out" "$tmp/whole" && [ "$(tail -c 1 "$tmp/out" | od -An -c | tr -d ' ')" = '\n' ] ||
        failed "SIGTERM from a file: the output is not whole rows of the run's"
    tail -n +$((lines + 1)) "$tmp/rows" | cmp -s - "$tmp/rest" ||
        failed "SIGTERM from a file: $lines rows written, the next reader starts at \"$(head -c 20 "$tmp/rest")\""
fi
{ yes '45 30 30' | timeout --preserve-status -s HUP 0.3 "$bin" --batch -j 4; echo $? > "$tmp/status"; } > "$tmp/out"
expect_status "SIGHUP from an endless pipe, -j 4" 129 "$(cat "$tmp/status")"
[ -s "$tmp/out" ] && ! grep -qvx '45.50834' "$tmp/out" || failed "SIGHUP from an endless pipe, -j 4: a row not whole"

# The output blocked on a pipe nobody reads (this shell holds it open): the
# end still comes within a second, by the signal.
mkfifo "$tmp/blocked"
exec 3<> "$tmp/blocked"
rm -f "$tmp/pid"
sh -c 'echo $$ > "$1"; exec "$2" --batch' - "$tmp/pid" "$bin" < "$tmp/rows" >&3 &
job=$!
tries=0
until [ -s "$tmp/pid" ] && grep -q pipe_write "/proc/$(cat "$tmp/pid")/wchan" 2> /dev/null || [ $tries -ge 250 ]; do
    tries=$((tries + 1))
    sleep 0.02
done
start=$(date +%s%N)
kill -TERM "$(cat "$tmp/pid")"
wait "$job"
status=$?
took_ms=$((($(date +%s%N) - start) / 1000000))
exec 3>&-
expect_status "SIGTERM with the output blocked" 143 "$status"
[ "$took_ms" -lt 1000 ] || failed "SIGTERM with the output blocked: ended only after $took_ms ms"

finish "batch signals"
