#!/bin/sh
# Ends that no reader can hold up. An ending signal ends the program within
# a second while its output is blocked (standard output a pipe that nobody
# reads, or a terminal whose output is stopped), and the terminal's modes
# are given back. A restore sequence of any length goes out whole. Keys
# typed ahead keep their meaning when a SIGCONT makes the program take the
# terminal again.
set -u
. "$(dirname "$0")/tmux_lib.sh"

tmux_start bounded 80 25
tty=$(pane_tty)

# tty_flow on|off: the terminal's output resumed, or suspended as when the
# terminal stops reading.
tty_flow() {
    perl -MPOSIX -e 'open(my $t, "+<", $ARGV[0]) or die "$ARGV[0]: $!";
        POSIX::tcflow(fileno($t), $ARGV[1] eq "off" ? POSIX::TCOOFF : POSIX::TCOON) or die "tcflow: $!"' "$tty" "$1"
}
reader=""
cleanup() {
    [ -n "$reader" ] && kill "$reader" 2> /dev/null
    tty_flow on 2> /dev/null
}
at_end cleanup

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# ends_within_a_second NAME: after the signal, the program is gone within
# a second and the terminal has its modes as before (read from outside:
# nothing in the pane can run while the program's job holds it).
ends_within_a_second() {
    start=$(now_ms)
    while kill -0 "$pid" 2> /dev/null && [ $(($(now_ms) - start)) -lt 5000 ]; do sleep 0.02; done
    took=$(($(now_ms) - start))
    if kill -0 "$pid" 2> /dev/null; then
        failed "$1: still running 5 s after the signal"
        kill -KILL "$pid" 2> /dev/null
    elif [ "$took" -ge 1000 ]; then
        failed "$1: ended only after $took ms"
    fi
    stty -g < "$tty" | cmp -s "$tmp/before" - || failed "$1: terminal modes not given back"
}

# signal | what blocks the output | status
for case in TERM:pipe:143 HUP:pipe:129 TERM:terminal:143 HUP:terminal:129; do
    sig=$(echo "$case" | cut -d: -f1)
    blocked=$(echo "$case" | cut -d: -f2)
    want=$(echo "$case" | cut -d: -f3)
    name="SIG$sig with the $blocked not reading"
    rm -f "$tmp/pid" "$tmp/rc" "$tmp/reader" "$tmp/after"
    stty -g < "$tty" > "$tmp/before"
    if [ "$blocked" = pipe ]; then
        # The keys' refusals fill the pipe to a reader that never reads.
        tmux_cmd send-keys "{ sh -c 'echo \$\$ > pid; exec \"$bin\"'; echo \$? > rc; } | sh -c 'echo \$\$ > reader; exec sleep 60'; stty -g > after; echo DONE" Enter
        wait_until test -s "$tmp/pid" -a -s "$tmp/reader" || give_up "$name: the program did not start"
        pid=$(cat "$tmp/pid")
        reader=$(cat "$tmp/reader")
        sleep 0.3
        tmux_cmd send-keys -l "$(awk 'BEGIN { for (i = 0; i < 2000; i++) printf "x\r" }')"
        wait_until sh -c "grep -q pipe_write /proc/$pid/wchan"  # where the kernel tells
    else
        run_program
        wait_text "Grados......" "$name"
        tty_flow off
        tmux_cmd send-keys 4 5  # the echo cannot go out
        wait_until sh -c "grep -Eq 'wait_woken|n_tty_write' /proc/$pid/wchan"
    fi
    kill -"$sig" "$pid"
    ends_within_a_second "$name"
    if [ "$blocked" = pipe ]; then
        kill "$reader"
        reader=""
    else
        tty_flow on
    fi
    # Modes left raw are set back for the cases after this one.
    stty -g < "$tty" | cmp -s "$tmp/before" - || stty "$(cat "$tmp/before")" < "$tty"
    wait_until test -s "$tmp/after" || failed "$name: the shell did not go on"
    expect_eq "$name: exit status" "$want" "$(cat "$tmp/rc" 2> /dev/null)"
    [ "$blocked" = pipe ] && expect_eq "$name: cursor shown" 1 "$(cursor_flag)"
    tmux_cmd send-keys clear Enter
done

# A restore sequence longer than any fixed room: a 270-byte sgr0. SIGTERM
# at the exit prompt (the cursor hidden there) leaves the cursor shown.
if command -v tic > /dev/null 2>&1; then
    long_sgr0="\\E(B$(awk 'BEGIN { for (i = 0; i < 89; i++) printf "\\\\E[m" }')"
    printf 'dmsconv-longsgr0|sgr0 of 270 bytes,\n\tsgr0=%s, use=xterm-256color,\n' "$long_sgr0" > "$tmp/long.src"
    if tic -x -o "$tmp/terminfo" "$tmp/long.src" 2> /dev/null; then
        tmux_cmd send-keys "export TERMINFO='$tmp/terminfo' TERM=dmsconv-longsgr0; clear" Enter
        sleep 0.2
        name="a 270-byte sgr0"
        run_program
        wait_text "Grados......" "$name"
        tmux_cmd send-keys C-c
        wait_text "Hit any key" "$name"
        expect_eq "$name: cursor hidden at the exit prompt" 0 "$(cursor_flag)"
        kill -TERM "$pid"
        wait_end "$name"
        expect_eq "$name: exit status" 143 "$status"
        cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
        expect_eq "$name: cursor shown" 1 "$(cursor_flag)"
    else
        failed "tic could not compile the long sgr0 entry"
    fi
else
    echo "tic is not installed: the long restore sequence left out"
fi

# A whole dialogue typed before the program starts, queued in line mode
# (each Enter a LF there), and a SIGCONT just after the program has taken
# the terminal (sent by strace on its first write there, which puts the
# terminal in keypad mode): every Enter stays Enter.
if command -v strace > /dev/null 2>&1; then
    tmux_start typeahead 80 25
    name="SIGCONT during keys typed ahead"
    rm -f "$tmp/pid" "$tmp/rc" "$tmp/after"
    tmux_cmd send-keys "stty -g > before; sh -c 'echo \$\$ > pid; sleep 1; ASAN_OPTIONS=detect_leaks=0 exec strace -o /dev/null -P /dev/tty -e trace=write -e inject=write:signal=SIGCONT:when=1 \"$bin\"'; echo \$? > rc; stty -g > after; echo DONE" Enter
    wait_until test -s "$tmp/pid" || give_up "$name: the program did not start"
    pid=$(cat "$tmp/pid")
    tmux_cmd send-keys 45 Enter 30 Enter 30 Enter Enter
    wait_until sh -c "ps -o pid= --ppid $pid | grep -q . || test -s '$tmp/rc'"
    program=$(ps -o pid= --ppid "$pid" | tr -d ' ')
    wait_end "$name"
    [ "$status" = none ] && [ -n "$program" ] && kill -KILL "$program" 2> /dev/null
    expect_eq "$name: exit status" 0 "$status"
    screen_has "Grados...... 45.50834" || failed "$name: no result"
    cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
else
    echo "strace is not installed: the SIGCONT during keys typed ahead left out"
fi

finish "bounded ends"
