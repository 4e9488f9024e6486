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

# Ended by a signal, the run gives back what it read ahead too: from a
# pipe whose writer pauses after two answers, the next reader gets exactly
# the third and what follows (not the two again); from a file of refused
# entries read at full speed, exactly what follows the last line taken
# (the last one echoed whole, or the one just taken whose echo had not
# gone out or was cut off by the signal).
seq -f 'x%07g' 1 3000000 > "$tmp/refused"
for sig in TERM HUP; do
    rm -f "$tmp/pid"
    { printf '45\n30\n'; sleep 1; printf '30\n\nREST\n'; } |
        { sh -c 'echo $$ > "$1"; exec "$2"' - "$tmp/pid" "$bin" > "$tmp/signalled"; cat > "$tmp/rest"; } &
    job=$!
    tries=0
    until grep -qF "$P_SEC" "$tmp/signalled" 2> /dev/null || [ $tries -ge 200 ]; do
        tries=$((tries + 1))
        sleep 0.02
    done
    kill -"$sig" "$(cat "$tmp/pid")"
    wait "$job"
    printf '30\n\nREST\n' | cmp -s - "$tmp/rest" ||
        failed "SIG$sig during a pipe's pause: the next reader got \"$(od -An -c "$tmp/rest" | tr -s ' ' | head -c 80)\""

    for way in file pipe; do
        if [ $way = file ]; then
            { timeout -s "$sig" 0.4 "$bin" > "$tmp/signalled"; cat > "$tmp/rest"; } < "$tmp/refused"
        else
            cat "$tmp/refused" | { timeout -s "$sig" 0.4 "$bin" > "$tmp/signalled"; cat > "$tmp/rest"; }
        fi
        tail -c "$(wc -c < "$tmp/rest")" "$tmp/refused" | cmp -s - "$tmp/rest" ||
            failed "SIG$sig from a $way: the rest is not the input's end"
        # Whole echoes only: the signal may come in the middle of one.
        last_echoed=$(grep -ao "x[0-9]*$(printf '\r')" "$tmp/signalled" | tail -n 1 | tr -d 'x\r')
        # The rest's first line is the line after the last one taken whole,
        # or what was left of it: the line before its second is the one taken.
        second=$(sed -n 2p "$tmp/rest" | tr -d x)
        [ -n "$last_echoed" ] && [ -n "$second" ] &&
            { [ $((1$second - 2 - 1$last_echoed)) -eq 0 ] || [ $((1$second - 2 - 1$last_echoed)) -eq 1 ]; } ||
            failed "SIG$sig from a $way: last line echoed x$last_echoed, the next reader's second line x$second"
    done
done

finish "shared input"
