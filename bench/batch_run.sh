#!/bin/sh
# dmsconv --batch side by side with GeoConvert -w (geographiclib-tools) and
# the limit (bench/batch_limit.cpp: from_chars and to_chars in a tight loop)
# on the same rows of degrees, minutes and seconds: integers, decimals and
# exponent forms in turn. Each program converts the rows from a file and
# from a pipe, round after round in turn; the medians give rows a second.
# Then the peak resident memory of each, the reads and writes of one run of
# dmsconv, its memory on 100 times the rows from a pipe; then, with GNU
# parallel, the rows split over 4 jobs.
#
#   sh bench/batch_run.sh path/to/dmsconv [rows] [rounds]
#
# GeoConvert reads no exponent and no fraction in its degrees and minutes:
# it gets the same angles written D:M:S (the exponent forms are whole
# degrees and minutes), each with a latitude of 0 after it.
set -eu
bin=$(realpath "$1")
rows=${2:-1000000}
rounds=${3:-5}
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

awk -v n="$rows" -v dms="$tmp/rows" -v geo="$tmp/geo" 'BEGIN {
    srand(1)
    for (i = 0; i < n; i++) {
        d = int(rand() * 360) - 180; m = int(rand() * 60); s = rand() * 60
        if (i % 3 == 0) {
            s = int(s); printf "%d %d %d\n", d, m, s > dms; printf "%d:%d:%d 0\n", d, m, s > geo
        } else if (i % 3 == 1) {
            printf "%d %d %.4f\n", d, m, s > dms; printf "%d:%d:%.4f 0\n", d, m, s > geo
        } else {
            printf "%.2E %.1E %.5E\n", d, m, s > dms; printf "%d:%d:%.5f 0\n", d, m, 0 + sprintf("%.5E", s) > geo
        }
    }
}'
c++ -O2 -std=c++20 -o "$tmp/limit" "$here/batch_limit.cpp"
have_geo=false
command -v GeoConvert > /dev/null && have_geo=true

# Seconds of one run: program, input file, file or pipe.
seconds() {
    start=$(date +%s%N)
    if [ "$3" = pipe ]; then
        cat "$2" | $1 > "$tmp/out"
    else
        $1 < "$2" > "$tmp/out"
    fi
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for source in file pipe; do
    : > "$tmp/dmsconv.$source"; : > "$tmp/geo.$source"; : > "$tmp/limit.$source"
    for r in $(seq "$rounds"); do
        seconds "$bin --batch" "$tmp/rows" $source >> "$tmp/dmsconv.$source"
        $have_geo && seconds "GeoConvert -w" "$tmp/geo" $source >> "$tmp/geo.$source"
        seconds "$tmp/limit" "$tmp/rows" $source >> "$tmp/limit.$source"
    done
done
"$bin" --batch < "$tmp/rows" > "$tmp/dmsconv.out" || true
[ "$(wc -l < "$tmp/dmsconv.out")" -eq "$rows" ] || { echo "dmsconv gave $(wc -l < "$tmp/dmsconv.out") lines for $rows rows"; exit 1; }

peak() {  # command input: peak resident KiB
    # shellcheck disable=SC2086 # the command is split on purpose
    /usr/bin/time -f %M -o "$tmp/peak" $1 < "$2" > /dev/null && cat "$tmp/peak"
}
rate() { [ -s "$1" ] && awk -v us="$(median < "$1")" -v n="$rows" 'BEGIN { printf "%.0f", n / (us / 1e6) }' || echo -; }

echo "$rows rows, $rounds rounds, medians:"
printf '%-22s %14s %14s %10s\n' program "rows/s (file)" "rows/s (pipe)" "peak KiB"
printf '%-22s %14s %14s %10s\n' "dmsconv --batch" "$(rate "$tmp/dmsconv.file")" "$(rate "$tmp/dmsconv.pipe")" "$(peak "$bin --batch" "$tmp/rows")"
$have_geo && printf '%-22s %14s %14s %10s\n' "GeoConvert -w" "$(rate "$tmp/geo.file")" "$(rate "$tmp/geo.pipe")" "$(peak "GeoConvert -w" "$tmp/geo")"
printf '%-22s %14s %14s %10s\n' "limit (from/to_chars)" "$(rate "$tmp/limit.file")" "$(rate "$tmp/limit.pipe")" "$(peak "$tmp/limit" "$tmp/rows")"
if $have_geo; then
    awk -v a="$(median < "$tmp/geo.file")" -v b="$(median < "$tmp/dmsconv.file")" \
        -v c="$(median < "$tmp/geo.pipe")" -v d="$(median < "$tmp/dmsconv.pipe")" \
        'BEGIN { printf "dmsconv / GeoConvert: %.1f (file), %.1f (pipe)\n", a / b, c / d }'
fi

# The output in large blocks: the writes of one run and their sizes.
if command -v strace > /dev/null; then
    strace -e trace=write,read -o "$tmp/strace" "$bin" --batch < "$tmp/rows" > "$tmp/out"
    awk '/^write\(1,/ { n++; bytes += $NF } /^read\(0,/ { r++ }
         END { printf "dmsconv --batch: %d reads of standard input, %d writes of standard output, %.0f bytes each on average\n", r, n, bytes / n }' "$tmp/strace"
fi

# 100 times the rows, from a pipe: the memory stays flat.
big=$(( rows * 100 ))
for i in $(seq 100); do cat "$tmp/rows"; done | /usr/bin/time -f %M -o "$tmp/peak" "$bin" --batch | tail -n 1 > "$tmp/last"
echo "dmsconv --batch, $big rows from a pipe: peak $(cat "$tmp/peak") KiB, last line $(cat "$tmp/last")"

# Over 4 cores: the file cut into one part a job at line ends, the parts'
# outputs in order.
if command -v parallel > /dev/null; then
    for r in $(seq 10); do cat "$tmp/rows"; done > "$tmp/rows10"
    one=$(seconds "$bin --batch" "$tmp/rows10" file)
    start=$(date +%s%N)
    parallel --pipepart -a "$tmp/rows10" --block -1 -j 4 --keep-order "$bin" --batch > "$tmp/out4"
    four=$(( ($(date +%s%N) - start) / 1000 ))
    "$bin" --batch < "$tmp/rows10" | cmp -s - "$tmp/out4" || { echo "4 jobs gave other lines than one"; exit 1; }
    awk -v n="$(( rows * 10 ))" -v a="$one" -v b="$four" \
        'BEGIN { printf "%d rows, 1 job: %.0f rows/s; 4 jobs (parallel --pipepart): %.0f rows/s, speed-up %.2f\n", n, n / (a / 1e6), n / (b / 1e6), a / b }'
fi
