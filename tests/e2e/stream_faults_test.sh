#!/bin/sh
# Redirected input whose system calls fail (strace's fault injection): a
# read or a seek that fails once is tried again and the run goes on exactly
# as without the fault, the next reader of the input starting right after
# the dialogue; one that keeps failing ends the run with a message and
# status 1, never with bytes read twice or input lost unannounced.
set -u
if ! command -v strace > /dev/null 2>&1; then
    echo "SKIP: strace is not installed"
    exit 0
fi
. "$(dirname "$0")/pipes_lib.sh"
# The sanitizers' leak check cannot run under a tracer.
export ASAN_OPTIONS=detect_leaks=0

# The dialogue in two pieces, so that a pipe is looked at twice: the first
# piece's bytes are consumed when the second arrives.
in_two_pieces() { printf '45\r\n30\n'; sleep 0.1; printf '30\n\nREST\n'; }
in_two_pieces > "$tmp/dialogue.in"
# The pipe is a named one, so that strace can pick out its calls (-P) from
# those of the dynamic loader.
mkfifo "$tmp/fifo"

# name | input (pipe, file) | the call on the input and when it fails | status | result | rest | on standard error
while IFS='|' read -r name way fault want_status want_result want_rest want_err; do
    if [ "$way" = pipe ]; then
        input="$tmp/fifo"
        in_two_pieces > "$input" &
    else
        input="$tmp/dialogue.in"
    fi
    { strace -o /dev/null -P "$input" -e trace=read,lseek -e inject="$fault" "$bin" > "$tmp/out" 2> "$tmp/err"
      echo $? > "$tmp/rc"; cat > "$tmp/rest"; } < "$input"
    wait
    [ "$(cat "$tmp/rc")" = "$want_status" ] || failed "$name: status $(cat "$tmp/rc"), wanted $want_status"
    if [ -n "$want_result" ]; then
        grep -aq "Grados\.\.\.\.\.\. $want_result " "$tmp/out" || failed "$name: no result $want_result"
    fi
    if [ -n "$want_rest" ]; then
        printf "$want_rest" | cmp -s - "$tmp/rest" || failed "$name: the next reader got \"$(cat -v "$tmp/rest")\""
    fi
    if [ -n "$want_err" ]; then
        grep -qF "$want_err" "$tmp/err" || failed "$name: standard error was \"$(cat "$tmp/err")\""
    else
        [ -s "$tmp/err" ] && failed "$name: standard error was \"$(cat "$tmp/err")\""
    fi
done <<'CASES'
the consuming read after a look fails once|pipe|read:error=EIO:when=1|0|45.50834|REST\n|
the consuming read keeps failing|pipe|read:error=EIO:when=1+|1|||dmsconv: standard input: the unused input could not be left for the next reader: Input/output error
the give-back seek fails once|file|lseek:error=EIO:when=1|0|45.50834|REST\n|
the give-back seek keeps failing|file|lseek:error=EIO:when=1+|1|45.50834||dmsconv: standard input: the unused input could not be left for the next reader: Input/output error
CASES

finish "stream faults"
