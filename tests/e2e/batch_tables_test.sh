#!/bin/sh
# dmsconv --batch on tables: CSV with its quoting, TSV, another delimiter;
# the cells chosen by number or header name replaced by their values,
# every other byte copied, refused cells emptied with a message.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

same() {  # name wanted-file got-file
    if ! cmp -s "$2" "$3"; then
        echo "FAIL $1:"; diff "$2" "$3" | sed 's/^/    /'; fail=1
    fi
}
check() {  # name wanted got
    [ "$2" = "$3" ] || { echo "FAIL $1:"; echo "  wanted: $2"; echo "  got:    $3"; fail=1; }
}

# A header, a quoted cell with a comma, a quoted seconds mark, "" inside
# quotes, a quoted line end, CR LF line ends kept.
printf 'name,note,lat,lon,elev\r\n' > "$tmp/sites.csv"
printf 'Pittsburgh,"Steel City, PA","40\302\26026'"'"'46""N",79 58 56 W,367\r\n' >> "$tmp/sites.csv"
printf '"Sydney","""Harbour""\nbridge",33 52 04 S,"151,12,26",58\r\n' >> "$tmp/sites.csv"
printf 'Bad,x,3O,1E40,1\r\n' >> "$tmp/sites.csv"
printf 'name,note,lat,lon,elev\r\n' > "$tmp/want.csv"
printf 'Pittsburgh,"Steel City, PA",40.44611,-79.98222,367\r\n' >> "$tmp/want.csv"
printf '"Sydney","""Harbour""\nbridge",-33.86778,151.2072,58\r\n' >> "$tmp/want.csv"
printf 'Bad,x,,,1\r\n' >> "$tmp/want.csv"
printf '%s\n' "dmsconv: $tmp/sites.csv:5: field 3 ('3O'): Redo from start" \
    "dmsconv: $tmp/sites.csv:5: field 4 ('1E40'): Overflow" > "$tmp/want.err"

for fields in lat,lon 3,4 3-4 lon,3; do
    "$bin" --batch --csv -f "$fields" "$tmp/sites.csv" > "$tmp/out" 2> "$tmp/err"
    check "-f $fields: status" 1 $?
    same "-f $fields: records" "$tmp/want.csv" "$tmp/out"
    same "-f $fields: messages" "$tmp/want.err" "$tmp/err"
done
# From a pipe, and as two inputs: each starts with its header.
cat "$tmp/sites.csv" | "$bin" -b --csv -f lat,lon > "$tmp/out" 2> /dev/null
same "from a pipe" "$tmp/want.csv" "$tmp/out"
"$bin" -b --csv -f lat,lon "$tmp/sites.csv" - < "$tmp/sites.csv" > "$tmp/out" 2> /dev/null
cat "$tmp/want.csv" "$tmp/want.csv" > "$tmp/want2.csv"
same "two inputs" "$tmp/want2.csv" "$tmp/out"

# A name the header lacks: a message, status 1, the other cells converted.
printf 'lat,x\n1 30,2\n' | "$bin" -b --csv -f lat,lon > "$tmp/out" 2> "$tmp/err"
check "a missing name: status" 1 $?
check "a missing name: records" "$(printf 'lat,x\n1.5,2')" "$(cat "$tmp/out")"
check "a missing name: message" "dmsconv: -:1: no field 'lon' in the header" "$(cat "$tmp/err")"

# A byte order mark (a spreadsheet's UTF-8 export) goes out before the
# header as it came, and is no part of the first name, nor of the first
# cell of a table without a header.
printf '\357\273\277lat,lon\r\n1 30,2\r\n' | "$bin" -b --csv -f lat,lon > "$tmp/out" 2> "$tmp/err"
check "a byte order mark before the header" "$(printf '\357\273\277lat,lon\r\n1.5,2\r\n.')" "$(cat "$tmp/out"; echo .)"
check "a byte order mark before the header: no message" "" "$(cat "$tmp/err")"
printf '\357\273\2771 30,2\n' | "$bin" -b --csv -f 1 --no-header > "$tmp/out"
check "a byte order mark before the first record" "$(printf '\357\273\2771.5,2')" "$(cat "$tmp/out")"

# TSV, another delimiter, no header; a cell of two angles.
printf 'a\tb\n1 30\t40 26 46 N 79 58 56 W\n' | "$bin" -b --tsv -f 1,b > "$tmp/out"
check "TSV" "$(printf 'a\tb\n1.5\t40.44611 -79.98222')" "$(cat "$tmp/out")"
printf '1:30;x;x2\n' | "$bin" -b -d ';' -f 1,3 --no-header > "$tmp/out" 2> "$tmp/err"
check "-d ; without quoting" "$(printf '1.5;x;')" "$(cat "$tmp/out")"
check "-d ; without quoting: message" "dmsconv: -:1: field 3 ('x2'): Redo from start" "$(cat "$tmp/err")"
printf '"1;30";x\n' | "$bin" -b --csv -d ';' -f 1 --no-header > "$tmp/out"
check "--csv -d ;" "1.5;x" "$(cat "$tmp/out")"
# An empty chosen cell stays empty, without a message.
printf 'a,b\n,2\n' | "$bin" -b --csv -f a > "$tmp/out" 2> "$tmp/err"
check "an empty cell: status" 0 $?
check "an empty cell" "$(printf 'a,b\n,2')" "$(cat "$tmp/out")"
# A quote never closed: the record runs to the input's end.
printf 'a,b\n1,"2\n3\n' | "$bin" -b --csv -f 2 > "$tmp/out" 2> "$tmp/err"
check "an unclosed quote: message" "dmsconv: -:2: field 2 ('2\\x0A3\\x0A'): control character 0Ah" "$(cat "$tmp/err")"

[ $fail -eq 0 ] && echo "batch tables: all passed"
exit $fail
