#!/bin/sh
# Signals in a run with neither standard stream a terminal. An ending signal
# writes out what is held and ends the run by that signal (the shell sees
# 128 + its number), whether the run waits for its input (a pipe nobody
# writes to), never waits (a long file), or is blocked on its output (a
# pipe nobody reads: then within a second); one ignored at start stays
# ignored; SIGINT is Break.
set -u
. "$(dirname "$0")/preamble.sh"
pids=""
kill_left() { for p in $pids; do kill -KILL "$p" 2> /dev/null; done; }
at_end kill_left

# Retries a command for up to 20 s.
wait_until() {
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ $tries -ge 400 ] && return 1
        sleep 0.05
    done
}

# The file position of the process's standard input: it has read a block.
has_read() { [ "$(awk '/^pos:/ { print $2 }' "/proc/$1/fdinfo/0" 2> /dev/null)" -gt 0 ] 2> /dev/null; }

printf '45\n30\n30\n\n' > "$tmp/answers"
"$bin" < "$tmp/answers" > "$tmp/whole"
prompt="          Grados...... "

# Waiting on a pipe: the prompt has gone out, and the signal ends the wait.
# Each run has a pipe of its own, kept open and empty by a writer that
# never writes.
for case in TERM:143 HUP:129 USR1:138 ALRM:142 RTMIN:162; do
    sig=${case%:*}
    want=${case#*:}
    name="SIG$sig while waiting on a pipe"
    fifo=$tmp/fifo.$sig
    out=$tmp/out.$sig
    mkfifo "$fifo"
    sleep 30 > "$fifo" &
    writer=$!
    "$bin" < "$fifo" > "$out" &
    pid=$!
    pids="$writer $pid"
    wait_until grep -qF "Grados" "$out" 2> /dev/null || failed "$name: no prompt"
    kill -"$sig" "$pid"
    wait "$pid"
    status=$?
    kill "$writer" 2> /dev/null
    [ "$status" -eq "$want" ] || failed "$name: exit status $status, wanted $want"
    [ "$(tail -c ${#prompt} "$out")" = "$prompt" ] || failed "$name: the output does not end at the prompt"
done

# Ignored at start: the signal changes nothing, the dialogue goes on.
fifo=$tmp/fifo.ignored
mkfifo "$fifo"
sleep 30 > "$fifo" &
writer=$!
(trap '' USR1 TERM; exec "$bin" < "$fifo" > "$tmp/out.ignored") &
pid=$!
pids="$writer $pid"
wait_until grep -qF "Grados" "$tmp/out.ignored" 2> /dev/null || failed "ignored: no prompt"
kill -USR1 "$pid"
kill -TERM "$pid"
timeout 10 sh -c 'cat "$1" > "$2"' sh "$tmp/answers" "$fifo" || failed "ignored signals: the answers could not be written"
wait "$pid"
status=$?
kill "$writer" 2> /dev/null
[ "$status" -eq 0 ] || failed "ignored signals: exit status $status"
cmp -s "$tmp/out.ignored" "$tmp/whole" || failed "ignored signals: not the whole dialogue"

# Output blocked on a pipe that nobody reads (refusals of a long input fill
# it): the signal still ends the run, within a second, by that signal.
yes x | head -200000 > "$tmp/refused"
for case in TERM:143 HUP:129; do
    sig=${case%:*}
    want=${case#*:}
    name="SIG$sig with the output blocked"
    rm -f "$tmp/pid"
    # The run's own status lands in $tmp/status: the pipeline's is the reader's.
    { sh -c 'echo $$ > "$1/pid"; exec "$2"' - "$tmp" "$bin" < "$tmp/refused"; echo $? > "$tmp/status"; } | sleep 60 &
    reader=$!
    pids=$reader
    wait_until test -s "$tmp/pid" || failed "$name: the program did not start"
    pid=$(cat "$tmp/pid")
    pids="$reader $pid"
    wait_until grep -q pipe_write "/proc/$pid/wchan" 2> /dev/null  # where the kernel tells
    kill -"$sig" "$pid"
    start=$(date +%s%N)
    tries=0
    while kill -0 "$pid" 2> /dev/null && [ $tries -lt 250 ]; do
        tries=$((tries + 1))
        sleep 0.02
    done
    took_ms=$((($(date +%s%N) - start) / 1000000))
    kill -KILL "$pid" 2> /dev/null  # one that never ends is ended here
    wait_until test -s "$tmp/status"
    status=$(cat "$tmp/status")
    rm -f "$tmp/status"
    kill "$reader" 2> /dev/null
    wait "$reader"
    [ "$status" -eq "$want" ] || failed "$name: exit status $status, wanted $want"
    [ "$took_ms" -lt 1000 ] || failed "$name: ended only after $took_ms ms"
done

# The output's open file description is shared (here with this shell, as
# with any other writer to the pipe): the bounded end never changes its
# flags, neither while it waits for the reader nor when a SIGKILL ends it
# there (as timeout -k sends), so no later writer finds it non-blocking.
# The FIFO is held open both ways by this shell, which never reads it.
flags() { awk '/^flags:/ { print $2 }' /proc/self/fdinfo/3; }  # awk has this shell's 3
for sig in TERM HUP; do
    name="SIG$sig, then SIGKILL, with the output blocked"
    rm -f "$tmp/pid" "$tmp/shared"
    mkfifo "$tmp/shared"
    exec 3<> "$tmp/shared"
    before=$(flags)
    sh -c 'echo $$ > "$1/pid"; exec "$2"' - "$tmp" "$bin" < "$tmp/refused" >&3 &
    job=$!
    pids=$job
    wait_until test -s "$tmp/pid" || failed "$name: the program did not start"
    pid=$(cat "$tmp/pid")
    wait_until grep -q pipe_write "/proc/$pid/wchan" 2> /dev/null
    kill -"$sig" "$pid"
    sleep 0.1
    during=$(flags)
    kill -KILL "$pid" 2> /dev/null
    wait "$job"
    after=$(flags)
    exec 3>&-
    [ "$during" = "$before" ] || failed "$name: the output's flags $before became $during during the end"
    [ "$after" = "$before" ] || failed "$name: the output's flags $before left as $after"
done

# A file never makes the run wait; a long one still ends at the signal, not
# at its own end: the held title and prompt go out, no result.
head -c 60000000 /dev/zero | tr '\0' 'x' > "$tmp/long"
cat "$tmp/answers" >> "$tmp/long"
for case in TERM:143 INT:0; do
    sig=${case%:*}
    want=${case#*:}
    name="SIG$sig during a long run from a file"
    "$bin" < "$tmp/long" > "$tmp/out" &
    pid=$!
    pids=$pid
    wait_until has_read "$pid" || failed "$name: nothing read"
    kill -"$sig" "$pid"
    wait "$pid"
    status=$?
    [ "$status" -eq "$want" ] || failed "$name: exit status $status, wanted $want"
    grep -qF "$prompt" "$tmp/out" || failed "$name: the held prompt did not go out"
    grep -qF "Valor decimal" "$tmp/out" && failed "$name: the run went on to its end"
    if [ "$sig" = INT ]; then
        grep -qF "*Break*" "$tmp/out" || failed "$name: no *Break*"
    fi
done

finish "redirected signals"
