#!/bin/sh
# The terminal's reads and writes failing under the program (strace's fault
# injection on /dev/tty): a frame the terminal refused is drawn again, so
# the screen ends as without the fault; a key read interrupted a few times
# is tried again. A terminal that keeps failing (EIO, or EINTR and EAGAIN
# without end) ends the run with a message and status 1, the terminal's
# modes given back, after a handful of retries rather than a spin. A
# terminfo entry whose reads are interrupted without end is given up after
# as few, and the dialogue goes on.
set -u
. "$(dirname "$0")/tmux_lib.sh"
if ! command -v strace > /dev/null 2>&1; then
    echo "SKIP: strace is not installed"
    exit 0
fi
tmux_start terminal-faults 80 25

# The terminal's terminfo entry, copied where the program finds it first,
# so that its reads can be told from the others.
entry=$(for dir in /etc/terminfo /lib/terminfo /usr/share/terminfo; do ls "$dir/x/xterm-256color" 2> /dev/null; done | head -n 1)
[ -n "$entry" ] || give_up "no terminfo entry for xterm-256color (Debian package ncurses-base)"
mkdir -p "$tmp/terminfo/x"
cp "$entry" "$tmp/terminfo/x/"

# run_faulty FAULT FILE: the program under strace, the fault injected into
# its reads and writes of the terminal (FILE tty) or of its terminfo entry
# (FILE terminfo); strace's record in $tmp/trace, the program's standard
# error in $tmp/err.
run_faulty() {
    rm -f "$tmp/pid" "$tmp/rc" "$tmp/before" "$tmp/after" "$tmp/err" "$tmp/trace"
    path=/dev/tty
    terminal=""
    if [ "$2" = terminfo ]; then
        path="$tmp/terminfo/x/xterm-256color"
        terminal="TERM=xterm-256color TERMINFO=$tmp/terminfo"
    fi
    tmux_cmd send-keys "clear; stty -g > before; sh -c 'echo \$\$ > pid; $terminal ASAN_OPTIONS=detect_leaks=0 exec strace -o trace -P \"$path\" -e trace=read,write -e inject=$1 \"$bin\"' 2> err; echo \$? > rc; stty -g > after; echo DONE" Enter
    wait_until test -s "$tmp/pid" || give_up "the program did not start"
    pid=$(cat "$tmp/pid")
}

# name | the file | the fault | what is typed | status | on standard error
while IFS='|' read -r name file fault typed want_status want_err; do
    run_faulty "$fault" "$file"
    case "$typed" in
    dialogue)
        wait_text "Grados......" "$name"
        tmux_cmd send-keys 45 Enter
        wait_text "Minutos....." "$name"
        tmux_cmd send-keys 30 Enter
        wait_text "Segundos...." "$name"
        tmux_cmd send-keys 30 Enter
        wait_text "press ENTER" "$name"
        screen_has "Grados...... 45.50834" || failed "$name: the result not on the screen"
        tmux_cmd send-keys Enter
        ;;
    key)
        # The first read may be of the terminal's answers to the program's
        # questions, before anything is shown: a key for the case it is not.
        sleep 0.3
        tmux_cmd send-keys 4
        ;;
    esac
    wait_end "$name"
    if [ "$status" = none ]; then
        program=$(ps -o pid= --ppid "$pid" | tr -d ' ')
        [ -n "$program" ] && kill -KILL "$program" 2> /dev/null
    fi
    expect_eq "$name: exit status" "$want_status" "$status"
    expect_eq "$name: standard error" "$want_err" "$(cat "$tmp/err")"
    if ! cmp -s "$tmp/before" "$tmp/after"; then
        failed "$name: terminal modes not given back"
        stty "$(cat "$tmp/before")" < "$(pane_tty)"  # for the cases after this one
    fi
    # Retried after pauses, not in a spin: a few dozen calls at most.
    calls=$(grep -c INJECTED "$tmp/trace")
    [ "$calls" -le 40 ] || failed "$name: $calls failing calls"
done <<'CASES'
every other terminal write refused|tty|write:error=EIO:when=2+2|dialogue|0|
a key read interrupted three times|tty|read:error=EINTR:when=1..3|dialogue|0|
every terminal write refused|tty|write:error=EIO:when=2+|nothing|1|dmsconv: terminal: Input/output error
terminal writes interrupted without end|tty|write:error=EINTR:when=2+|nothing|1|dmsconv: terminal: Interrupted system call
terminal writes refused with EAGAIN without end|tty|write:error=EAGAIN:when=2+|nothing|1|dmsconv: terminal: Resource temporarily unavailable
key reads failing|tty|read:error=EIO:when=1+|key|1|dmsconv: keyboard: Input/output error
key reads interrupted without end|tty|read:error=EINTR:when=1+|key|1|dmsconv: keyboard: Interrupted system call
key reads refused with EAGAIN without end|tty|read:error=EAGAIN:when=1+|key|1|dmsconv: keyboard: Resource temporarily unavailable
terminfo reads interrupted without end|terminfo|read:error=EINTR:when=1+|dialogue|0|
CASES

finish "terminal faults"
