#!/bin/sh
# Two runs in a row on one input, from a file and from a pipe: each takes
# exactly its own dialogue's bytes (a CR LF line end whole), and what
# follows them is left for the next reader.
set -u
. "$(dirname "$0")/pipes_lib.sh"

# A long line: more than one block of a file, and more than a pipe holds.
head -c 150000 /dev/zero | tr '\0' 'x' > "$tmp/junk"

# name, whether each dialogue starts with the long line, the two
# dialogues' inputs and what follows them (printf formats)
while IFS='|' read -r name long first second rest; do
    : > "$tmp/first.in"
    : > "$tmp/second.in"
    if [ "$long" = long ]; then cat "$tmp/junk" > "$tmp/first.in"; cat "$tmp/junk" > "$tmp/second.in"; fi
    printf "$first" >> "$tmp/first.in"
    printf "$second" >> "$tmp/second.in"
    "$bin" < "$tmp/first.in" > "$tmp/want"
    "$bin" < "$tmp/second.in" >> "$tmp/want"
    printf "$rest" >> "$tmp/want"
    cat "$tmp/first.in" "$tmp/second.in" > "$tmp/both.in"
    printf "$rest" >> "$tmp/both.in"

    ( "$bin"; "$bin"; cat ) < "$tmp/both.in" > "$tmp/file.out"
    cmp -s "$tmp/file.out" "$tmp/want" || failed "$name from a file"

    cat "$tmp/both.in" | ( "$bin"; "$bin"; cat ) > "$tmp/pipe.out"
    cmp -s "$tmp/pipe.out" "$tmp/want" || failed "$name from a pipe"

    # A pipe written in pieces: the first run sees the second's bytes
    # arrive while it still reads its own.
    size=$(wc -c < "$tmp/first.in")
    { head -c $((size - 2)) "$tmp/both.in"; sleep 0.2; tail -c +$((size - 1)) "$tmp/both.in"; } \
        | ( "$bin"; "$bin"; cat ) > "$tmp/slow.out"
    cmp -s "$tmp/slow.out" "$tmp/want" || failed "$name from a pipe written in pieces"
done <<'CASES'
plain|short|45\n30\n30\n\n|10\n20\n30\n\n|rest\n
refused entries|short|abc\n45\n30\n30\n\n|1\nx\n2\n3\n\n|rest\n
a long line first|long|\n45\n30\n30\n\n|\n1\n2\n3\n\n|rest\n
CR LF lines|short|1\r\n2\r\n3\r\n\r\n|4\r\n5\r\n6\r\n\r\n|REST\r\n
CR LF after a long line|long|\r\n45\r\n30\r\n30\r\n\r\n|\r\n4\r\n5\r\n6\r\n\r\n|REST\r\n
CASES

# The shared CR LF input of two runs: the second reads 4, 5 and 6, and
# the next reader gets exactly the line after.
printf '1\r\n2\r\n3\r\n\r\n4\r\n5\r\n6\r\n\r\nREST\r\n' > "$tmp/crlf.in"
for way in file pipe; do
    if [ $way = file ]; then
        ( "$bin" > "$tmp/a1"; "$bin" > "$tmp/a2"; cat > "$tmp/rest" ) < "$tmp/crlf.in"
    else
        cat "$tmp/crlf.in" | ( "$bin" > "$tmp/a1"; "$bin" > "$tmp/a2"; cat > "$tmp/rest" )
    fi
    grep -aq 'Grados\.\.\.\.\.\. 4\.085 ' "$tmp/a2" || failed "CR LF from a $way: the second run's result is not 4.085"
    printf 'REST\r\n' | cmp -s - "$tmp/rest" || failed "CR LF from a $way: the next reader does not get exactly REST CR LF"
done

finish "shared input"
