#!/bin/sh
# dmsconv --batch side by side with its peers on the same rows of degrees,
# minutes and seconds (integers, decimals and exponent forms in turn), on
# CSV rows with two angle columns and on rows of two written angles:
# another dmsconv (BEFORE=path, the build to compare with), the limit
# (bench/batch_limit.cpp: from_chars and to_chars in a tight loop; on the
# CSV rows its --csv mode, columns 2 and 4 of the five converted and the
# others copied, so that the CSV ratio is against the same work),
# GeoConvert -w (geographiclib-tools) and mawk computing the formula in
# doubles. bench/interleave runs them in turn, round after round, pinned to
# one processor (PIN, default 2), from a file and from a pipe; the medians
# give rows a second, with each one's peak resident memory. Then the reads
# and writes of one run of dmsconv, its memory on 100 times the rows from a
# pipe, the instructions a row by callgrind (CALLGRIND=1), and the rows
# over 1, 2, 4 and 8 cores: GNU parallel's recipe beside dmsconv -j N.
#
#   sh bench/batch_run.sh path/to/dmsconv [rows] [rounds]
#   (environment: BEFORE=dmsconv, PIN=processor, CALLGRIND=1, CORES=0 to
#   leave out the rows over cores, TIMES=10 for their count of rows,
#   THREADS="1 2 4 8" for the counts of threads, PIN_FIRST=2 for the first
#   processor they are pinned to)
#
# GeoConvert reads no exponent and no fraction in its degrees and minutes:
# it gets the same angles written D:M:S (the exponent forms are whole
# degrees and minutes), each with a latitude of 0 after it.
set -eu
bin=$(realpath "$1")
rows=${2:-1000000}
rounds=${3:-5}
pin=${PIN:-2}
before=${BEFORE:+$(realpath "$BEFORE")}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

awk -v n="$rows" -v dms="$tmp/rows" -v geo="$tmp/geo" -v csv="$tmp/csv" -v pairs="$tmp/pairs" 'BEGIN {
    srand(1)
    print "id,lat,name,lon,height" > csv
    for (i = 0; i < n; i++) {
        d = int(rand() * 360) - 180; m = int(rand() * 60); s = rand() * 60
        if (i % 3 == 0) {
            s = int(s); printf "%d %d %d\n", d, m, s > dms; printf "%d:%d:%d 0\n", d, m, s > geo
        } else if (i % 3 == 1) {
            printf "%d %d %.4f\n", d, m, s > dms; printf "%d:%d:%.4f 0\n", d, m, s > geo
        } else {
            printf "%.2E %.1E %.5E\n", d, m, s > dms; printf "%d:%d:%.5f 0\n", d, m, 0 + sprintf("%.5E", s) > geo
        }
        printf "%d,%d %d %.2f,site %d,%d %d %.2f,%d\n", i, d / 2, m, s, i % 97, d, 59 - m, 60 - s, i % 1000 > csv
        printf "%d:%02d:%05.2f%s %d:%02d:%05.2f%s\n", int(rand() * 90), m, s, (i % 2 ? "N" : "S"), int(rand() * 180), 59 - m, 60 - s, (i % 3 ? "E" : "W") > pairs
    }
}'
c++ -O2 -std=c++20 -o "$tmp/limit" "$here/batch_limit.cpp"
cc -O2 -o "$tmp/interleave" "$here/interleave.c"
echo '{ print $1 + $2 / 60 + $3 / 3600 }' > "$tmp/formula.awk"

echo "$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs; pinned to processor $pin"
programs="$bin --batch"
[ -n "$before" ] && programs="$programs|$before --batch"
programs="$programs|$tmp/limit"
command -v GeoConvert > /dev/null && programs="$programs|GeoConvert -w <$tmp/geo"
command -v mawk > /dev/null && programs="$programs|mawk -f $tmp/formula.awk"
for source in file pipe; do
    echo "$rows one-angle rows from a $source, $rounds rounds (median us, rows/s = $rows / median):"
    IFS='|'
    # shellcheck disable=SC2086 # the programs are split at | on purpose
    taskset -c "$pin" "$tmp/interleave" "$rounds" "$tmp/rows" $source $programs > "$tmp/table"
    unset IFS
    awk -v n="$rows" 'NR == 1 { printf "%-12s %s %12s\n", "", $0, "rows/s"; next }
        { t = $(NF - 3); printf "%-12s %s %12.0f\n", "", $0, n / (t / 1e6) }' "$tmp/table" | sed "s|$tmp/||g"
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) after"

# The CSV rows (two angle columns of five), when the filter reads columns.
if "$bin" --batch --csv -f lat,lon < /dev/null > /dev/null 2>&1; then
    csv="$bin --batch --csv -f lat,lon"
    [ -n "$before" ] && "$before" --batch --csv -f lat,lon < /dev/null > /dev/null 2>&1 && csv="$csv|$before --batch --csv -f lat,lon"
    csv="$csv|$tmp/limit --csv"
    echo "$rows CSV rows (id,lat,name,lon,height) from a file:"
    IFS='|'
    # shellcheck disable=SC2086
    taskset -c "$pin" "$tmp/interleave" "$rounds" "$tmp/csv" file $csv > "$tmp/table"
    unset IFS
    awk -v n="$rows" 'NR == 1 { printf "%-12s %s %12s\n", "", $0, "rows/s"; next }
        { t = $(NF - 3); printf "%-12s %s %12.0f\n", "", $0, n / (t / 1e6) }' "$tmp/table" | sed "s|$tmp/||g"
fi

# Pairs: a latitude and a longitude a line with hemisphere letters, a form
# GeoConvert reads as it is.
pairs="$bin --batch"
command -v GeoConvert > /dev/null && pairs="$pairs|GeoConvert"
echo "$rows rows of two angles (12:34:56.78N 123:04:05.06W) from a file:"
IFS='|'
# shellcheck disable=SC2086
taskset -c "$pin" "$tmp/interleave" "$rounds" "$tmp/pairs" file $pairs > "$tmp/table"
unset IFS
awk -v n="$rows" 'NR == 1 { printf "%-12s %s %12s\n", "", $0, "rows/s"; next }
    { t = $(NF - 3); printf "%-12s %s %12.0f\n", "", $0, n / (t / 1e6) }' "$tmp/table"

"$bin" --batch < "$tmp/rows" > "$tmp/dmsconv.out" || true
[ "$(wc -l < "$tmp/dmsconv.out")" -eq "$rows" ] || { echo "dmsconv gave $(wc -l < "$tmp/dmsconv.out") lines for $rows rows"; exit 1; }
if [ -n "$before" ]; then
    "$before" --batch < "$tmp/rows" | cmp -s - "$tmp/dmsconv.out" && echo "the output is byte for byte the one of $before" ||
        { echo "the output differs from the one of $before"; exit 1; }
    # The CSV rows and the pairs too (a refused row's message included).
    for form in "csv --batch --csv -f lat,lon" "pairs --batch"; do
        input=${form%% *}
        # shellcheck disable=SC2086 # the options are split on purpose
        "$bin" ${form#* } < "$tmp/$input" > "$tmp/mine" 2>&1 || true
        # shellcheck disable=SC2086
        "$before" ${form#* } < "$tmp/$input" 2>&1 | cmp -s - "$tmp/mine" && echo "the $input output too" ||
            { echo "the $input output differs from the one of $before"; exit 1; }
    done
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

# Instructions a row: callgrind on a tenth of the rows (at most 300,000),
# the whole run and the parts of a row, inclusive.
if [ "${CALLGRIND:-0}" = 1 ] && command -v valgrind > /dev/null; then
    few=$(( rows / 10 < 300000 ? rows / 10 : 300000 ))
    head -n "$few" "$tmp/rows" > "$tmp/few"
    for program in "$bin --batch" ${before:+"$before --batch"} "$tmp/limit"; do
        # shellcheck disable=SC2086
        valgrind --tool=callgrind --callgrind-out-file="$tmp/cg" $program < "$tmp/few" > /dev/null 2> /dev/null
        callgrind_annotate --inclusive=yes "$tmp/cg" 2> /dev/null > "$tmp/cg.txt"
        echo "callgrind, $few rows: $program" | sed "s|$tmp/||g"
        awk -v n="$few" '
            /PROGRAM TOTALS/ { gsub(",", "", $1); printf "  %-44s %8.0f\n", "the whole run, a row", $1 / n }
            /decimal_degrees\(|convert_line|format_single\(|entry_value|read_written_angles|from_chars|to_chars|convert_block/ {
                v = $1; gsub(",", "", v); name = $0; sub(/^ *[0-9,]+ +\([^)]*\) +/, "", name); sub(/^ *[0-9,]+ +/, "", name)
                sub(/ \[.*$/, "", name); sub(/^.*:/, "", name)
                if (!(name in seen)) { seen[name] = 1; printf "  %-44s %8.0f\n", substr(name, 1, 44), v / n }
            }' "$tmp/cg.txt"
    done
fi

# Over cores: GNU parallel's recipe (the file cut into one part a job at
# line ends, the parts' outputs in order) beside dmsconv -j N (and BEFORE's
# -j N, in the same rounds), on TIMES (default 10) times the rows, from a
# file and from a pipe. N threads are pinned to N processors from
# PIN_FIRST; the cat that feeds the pipe is not pinned. Each speed-up is
# over the same program's one thread from the same source.
if command -v parallel > /dev/null && [ "${CORES:-1}" = 1 ]; then
    times=${TIMES:-10}
    for r in $(seq "$times"); do cat "$tmp/rows"; done > "$tmp/rows10"
    "$bin" --batch < "$tmp/rows10" > "$tmp/out1"
    jobs_flag=false
    "$bin" --batch -j 2 < /dev/null > /dev/null 2>&1 && jobs_flag=true
    whos="dmsconv"
    [ -n "$before" ] && whos="dmsconv before"
    n=$(( rows * times ))
    first=${PIN_FIRST:-2}
    echo "load average $(cut -d' ' -f1-3 /proc/loadavg) before the rows over cores"
    printf '%s rows (%s)\n%-8s %-6s %12s %9s %10s %9s\n' "$n" "median of $rounds" threads source rows/s speed-up "peak KiB" "CPU s"
    wall() {  # wall time (us) of a shell command line; peak KiB and CPU seconds in $tmp/peak
        # The last run's output (up to gigabytes of page cache) let go of
        # before the clock starts, not by the redirection inside the time.
        rm -f "$tmp/outN"
        start=$(date +%s%N)
        /usr/bin/time -f "%M %U %S" -o "$tmp/peak" sh -c "$1" > "$tmp/outN"
        echo $(( ($(date +%s%N) - start) / 1000 ))
    }
    for threads in ${THREADS:-1 2 4 8}; do
        # Pinned to processors PIN_FIRST.. (PIN_CORES=0: wherever the
        # scheduler puts them, which a machine shared with other work may
        # need).
        pin_cores="taskset -c $first-$(( first + threads - 1 ))"
        [ "${PIN_CORES:-1}" = 1 ] || pin_cores=""
        for source in file pipe; do
            for who in $whos parallel; do : > "$tmp/t.$who"; : > "$tmp/peak.$who"; done
            for r in $(seq "$rounds"); do
                for who in $whos; do
                    program=$bin; [ "$who" = before ] && program=$before
                    if $jobs_flag || [ "$threads" = 1 ]; then
                        j=""; $jobs_flag && j="-j $threads"
                        if [ $source = file ]; then line="$pin_cores $program --batch $j < $tmp/rows10"
                        else line="cat $tmp/rows10 | $pin_cores $program --batch $j"; fi
                        wall "$line" >> "$tmp/t.$who"; tail -n 1 "$tmp/peak" >> "$tmp/peak.$who"
                        cmp -s "$tmp/outN" "$tmp/out1" || { echo "$who -j $threads ($source) gave other lines than one thread"; exit 1; }
                    fi
                done
                if [ $source = file ]; then line="$pin_cores parallel --pipepart -a $tmp/rows10 --block -1 -j $threads --keep-order $bin --batch"
                else line="cat $tmp/rows10 | $pin_cores parallel --pipe --block 4M -j $threads --keep-order $bin --batch"; fi
                wall "$line" >> "$tmp/t.parallel"; tail -n 1 "$tmp/peak" >> "$tmp/peak.parallel"
                cmp -s "$tmp/outN" "$tmp/out1" || { echo "parallel -j $threads ($source) gave other lines than one job"; exit 1; }
            done
            for who in $whos parallel; do
                [ -s "$tmp/t.$who" ] || continue
                t=$(sort -n "$tmp/t.$who" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
                # The one thread's time, the base of every speed-up: its own
                # for each dmsconv, dmsconv's for parallel, from the same source.
                [ "$threads" = 1 ] && [ "$who" != parallel ] && echo "$t" > "$tmp/one.$who.$source"
                base=$t
                [ -s "$tmp/one.dmsconv.$source" ] && base=$(cat "$tmp/one.dmsconv.$source")
                [ "$who" = before ] && [ -s "$tmp/one.before.$source" ] && base=$(cat "$tmp/one.before.$source")
                # The dmsconv process's own peak (time(1) measures the shell's
                # children: with parallel, its largest job or itself); the CPU
                # seconds of everything the command line ran.
                peak=$(sort -n "$tmp/peak.$who" | tail -n 1 | cut -d' ' -f1)
                cpu=$(sort -n -k2 "$tmp/peak.$who" | awk '{ c[NR] = $2 + $3 } END { print c[int((NR + 1) / 2)] }')
                awk -v who="$who" -v j="$threads" -v s="$source" -v n="$n" -v t="$t" -v b="$base" -v p="$peak" -v c="$cpu" \
                    'BEGIN { printf "%-8s %-6s %12.0f %9.2f %10s %9.2f  %s\n", j, s, n / (t / 1e6), b / t, p, c, who }'
            done
        done
    done
fi
