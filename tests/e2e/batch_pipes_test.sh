#!/bin/sh
# dmsconv --batch through pipes and files: each row's output line and
# message, line ends, exit status, failing streams and memory-bound inputs.
set -u
. "$(dirname "$0")/preamble.sh"

check() {  # name wanted got
    if [ "$2" != "$3" ]; then
        failed "$1:"; echo "  wanted: $2" | od -c | head -5; echo "  got:    $3" | od -c | head -5
    fi
}

# input row (printf %b) | output line | message on standard error ("-": none)
cat > "$tmp/rows" <<'ROWS'
45 30 30|45.50834|-
45,30,30|45.50834|-
45:30:30|45.50834|-
45;30;30|45.50834|-
45\t30\t30|45.50834|-
45\302\26030'30"|45.50834|-
45\302\260 30' 30''|45.50834|-
  45  ,  30 ,30  |45.50834|-
-12,30,0|-11.5|-
215 32 53|215.548|-
0 0 5.4|.0015|-
1E7|1E+07|-
3.05E+38|3.05E+38|-
45|45|-
45,30|45.5|-
,30|.5|-
45,,30|45.00834|-
&H2D 1.5E1 30!|45.25834|-
1D2|100|-
-0|0|-
||-
   ||-
abc||field 1 ('abc'): Redo from start
45N 30 0||a hemisphere letter for one of two angles only
1 2 3 4||more than three fields for one angle
1E40||field 1 ('1E40'): Overflow
1.5%||field 1 ('1.5%'): Type mismatch
3.4028235E38 1E33||Overflow
\033[31m1||control character 1Bh
45 30 30\r|45.50834|-
40\302\26026'46"N 79\302\26058'56"W|40.44611 -79.98222|-
N40 26 46 W79 58 56|40.44611 -79.98222|-
33 52 04 S|-33.86778|-
E151 12 26|151.2072|-
40d 26m 46s N|40.44611|-
40\302\260 26\342\200\262 N|40.43333|-
# site list|# site list|-
40 26 46 N  # Pittsburgh|40.44611  # Pittsburgh|-
-40 26 46 S||field 1 ('-40'): a hemisphere letter and a sign for one angle
40 26 46 N S||two hemisphere letters for one angle
1 N 2 S 3 E||more than two angles on a line
N||a hemisphere letter without an angle
40\302\26026"30'||field 3 ('30'): marks out of order
1\3762||byte FEh, which the dialogue takes as a key, not as text
1.2.3 \303\251||field 1 ('1.2.3'): Redo from start
0 \303\251||field 2 ('\xC3\xA9'): Redo from start
ROWS
: > "$tmp/input"
: > "$tmp/want.out"
: > "$tmp/want.err"
n=0
while IFS='|' read -r row out message; do
    n=$((n + 1))
    printf '%b\n' "$row" >> "$tmp/input"
    printf '%s\n' "$out" >> "$tmp/want.out"
    [ "$message" = - ] || printf 'dmsconv: -:%d: %s\n' "$n" "$message" >> "$tmp/want.err"
done < "$tmp/rows"

for source in pipe file; do
    if [ $source = pipe ]; then
        cat "$tmp/input" | "$bin" --batch > "$tmp/out" 2> "$tmp/err"
    else
        "$bin" -b < "$tmp/input" > "$tmp/out" 2> "$tmp/err"
    fi
    status=$?
    check "status, rows from a $source" 1 $status
    if ! cmp -s "$tmp/want.out" "$tmp/out"; then
        echo "FAIL output lines, rows from a $source:"; diff "$tmp/want.out" "$tmp/out" | sed 's/^/    /'; fail=1
    fi
    if ! cmp -s "$tmp/want.err" "$tmp/err"; then
        echo "FAIL messages, rows from a $source:"; diff "$tmp/want.err" "$tmp/err" | sed 's/^/    /'; fail=1
    fi
done
# No byte of the input reaches standard error: the messages are fixed texts.
if tr -d '\n -~' < "$tmp/err" | grep -q .; then echo "FAIL: a control byte on standard error"; fail=1; fi

# A byte order mark at the start of an input (a text editor's or a
# spreadsheet's UTF-8) belongs to no line; further on, it is text the entry
# refuses. The same on threads.
printf '\357\273\27745 30\n\357\273\2771\n' > "$tmp/marked"
for jobs in 1 3; do
    out=$("$bin" -b -j $jobs "$tmp/marked" "$tmp/marked" 2> "$tmp/err")
    check "a byte order mark, -j $jobs: lines" "$(printf '45.5\n\n45.5')" "$out"
    check "a byte order mark, -j $jobs: messages" "dmsconv: $tmp/marked:2: field 1 ('\xEF\xBB\xBF1'): Redo from start
dmsconv: $tmp/marked:2: field 1 ('\xEF\xBB\xBF1'): Redo from start" "$(cat "$tmp/err")"
done

# Only converted rows: status 0. CR LF line ends, and a last line without one.
out=$(printf '45 30 30\r\n1 0 0\r\n2' | "$bin" --batch 2> "$tmp/err")
check "status without a refusal" 0 $?
check "CR LF lines and an unended last line" "$(printf '45.50834\n1\n2')" "$out"
check "no message without a refusal" "" "$(cat "$tmp/err")"
check "empty input" "" "$("$bin" --batch < /dev/null)"
out=$("$bin" --batch <&- 2>&1)
check "closed standard input: status" 0 $?
check "closed standard input: no output" "" "$out"
"$bin" --batch 0>> "$tmp/write-only" > "$tmp/write-only.out" 2> "$tmp/err"
check "write-only standard input: status" 1 $?
check "write-only standard input: message" "dmsconv: standard input: Bad file descriptor" "$(cat "$tmp/err")"

# The software arithmetic: the same lines, and nothing echoed.
NO87=" x" "$bin" --batch < "$tmp/input" > "$tmp/out87" 2> /dev/null
cmp -s "$tmp/out" "$tmp/out87" || { echo "FAIL NO87: other output"; diff "$tmp/out" "$tmp/out87" | head; fail=1; }

# File operands, read in order as cat reads them: "-" for standard input
# (also after "--"), each file's lines numbered from 1 in the messages; a
# file that cannot be read gets a message and status 1 after the rest.
printf '1\nabc\n' > "$tmp/first"
printf '2\n' > "$tmp/second"
echo 3 | "$bin" --batch "$tmp/first" - "$tmp/second" > "$tmp/files.out" 2> "$tmp/err"
check "files and -: status" 1 $?
check "files and -: output" "$(printf '1\n\n3\n2')" "$(cat "$tmp/files.out")"
check "files and -: message" "dmsconv: $tmp/first:2: field 1 ('abc'): Redo from start" "$(cat "$tmp/err")"
"$bin" --batch "$tmp/second" "$tmp/missing" "$tmp/second" < /dev/null > "$tmp/files.out" 2> "$tmp/err"
check "a missing file: status" 1 $?
check "a missing file: the rest read" "$(printf '2\n2')" "$(cat "$tmp/files.out")"
check "a missing file: message" "dmsconv: $tmp/missing: No such file or directory" "$(cat "$tmp/err")"
check "- for standard input" "45.5" "$(echo 45:30 | "$bin" -b -)"
check "-- then - for standard input" "45.5" "$(echo 45:30 | "$bin" -b -- -)"
check "a file after --" "2" "$("$bin" -b -- "$tmp/second")"

# A line longer than the input block is refused; the rows around it stay
# in step.
{ echo 1; head -c 100000 /dev/zero | tr '\0' '7'; echo; echo 2; } | "$bin" --batch > "$tmp/out" 2> "$tmp/err"
check "an over-long line" "$(printf '1\n\n2')" "$(cat "$tmp/out")"
check "an over-long line's message" "dmsconv: -:2: longer than 65,535 bytes" "$(cat "$tmp/err")"
# The longest line: 65,535 bytes before its line end, LF or CR LF alike.
for ending in '\n' '\r\n'; do
    { head -c 65535 /dev/zero | tr '\0' ' '; printf "$ending"; head -c 65536 /dev/zero | tr '\0' ' '; printf "$ending"; } |
        "$bin" --batch > "$tmp/out" 2> "$tmp/err"
    check "65,535 blanks then $ending, then one more" "dmsconv: -:2: longer than 65,535 bytes" "$(cat "$tmp/err")"
    check "65,535 blanks then $ending: two lines" 2 "$(wc -l < "$tmp/out" | tr -d ' ')"
done

# Many rows: one output line each, in order.
awk 'BEGIN { for (i = 0; i < 200000; i++) printf "%d %d %d\n", i % 360, i % 60, i % 7 }' > "$tmp/many"
"$bin" --batch < "$tmp/many" > "$tmp/out"
check "many rows: line count" 200000 "$(wc -l < "$tmp/out" | tr -d ' ')"
check "many rows: row 123457 (336 36 4)" "336.6011" "$(sed -n 123457p "$tmp/out")"
cat "$tmp/many" | "$bin" --batch | cmp -s - "$tmp/out" || { echo "FAIL many rows: pipe and file differ"; fail=1; }

# Each answer as soon as its line is read, while the writer still holds the
# pipe open (as at a terminal).
( printf '45 30 30\n'; sleep 4; printf '1\n' ) | "$bin" --batch > "$tmp/answers" &
waited=0
until [ -s "$tmp/answers" ] || [ $waited -ge 35 ]; do sleep 0.1; waited=$((waited + 1)); done
check "an answer while the input stays open" "45.50834" "$(cat "$tmp/answers")"
wait
check "the rest after the pause" "$(printf '45.50834\n1')" "$(cat "$tmp/answers")"

# Failing streams: a message, status 1, and what was converted before is out.
printf '1\n2\n' | "$bin" --batch > /dev/full 2> "$tmp/err"
check "output to /dev/full" 1 $?
check "its message" "dmsconv: standard output: No space left on device" "$(cat "$tmp/err")"
printf '1\n2\n' | "$bin" --batch >&- 2> "$tmp/err"
check "closed standard output" 1 $?
check "its message" "dmsconv: standard output: Bad file descriptor" "$(cat "$tmp/err")"
"$bin" --batch < "$tmp" > "$tmp/out" 2> "$tmp/err"
check "a directory as input" 1 $?
check "its message" "dmsconv: standard input: Is a directory" "$(cat "$tmp/err")"
# A broken pipe ends the filter as it ends other Unix filters (SIGPIPE).
( "$bin" --batch < "$tmp/many"; echo $? > "$tmp/status" ) | head -n 1 > /dev/null
check "a broken pipe" 141 "$(cat "$tmp/status")"

finish "batch through pipes"
