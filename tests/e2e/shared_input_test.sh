#!/bin/sh
# Two runs in a row on one input, from a file and from a pipe: each takes
# exactly its own dialogue's bytes, and what follows them is left for the
# next reader.
set -u
. "$(dirname "$0")/pipes_lib.sh"

# A long line: more than one block of a file, and more than a pipe holds.
head -c 150000 /dev/zero | tr '\0' 'x' > "$tmp/junk"

# name, whether each dialogue starts with the long line, then the two
# dialogues' inputs (printf formats)
while IFS='|' read -r name long first second; do
    : > "$tmp/first.in"
    : > "$tmp/second.in"
    if [ "$long" = long ]; then cat "$tmp/junk" > "$tmp/first.in"; cat "$tmp/junk" > "$tmp/second.in"; fi
    printf "$first" >> "$tmp/first.in"
    printf "$second" >> "$tmp/second.in"
    "$bin" < "$tmp/first.in" > "$tmp/want"
    "$bin" < "$tmp/second.in" >> "$tmp/want"
    printf 'rest\n' >> "$tmp/want"
    cat "$tmp/first.in" "$tmp/second.in" > "$tmp/both.in"
    printf 'rest\n' >> "$tmp/both.in"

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
plain|short|45\n30\n30\n\n|10\n20\n30\n\n
refused entries|short|abc\n45\n30\n30\n\n|1\nx\n2\n3\n\n
a long line first|long|\n45\n30\n30\n\n|\n1\n2\n3\n\n
CASES

finish "shared input"
