#!/bin/sh
# The program in a real xterm, on a virtual X display (Xvfb), typed to with
# xdotool. A script in the xterm asks xterm for its cursor style (DECRQSS
# " q"), cursor blinking (DECRQM ?12) and Meta modes (DECRQM ?1034, ?1036)
# before and after the program, and while it is stopped; every answer must
# be the same. It then reads what the program left for the shell (nothing)
# and has xterm print its screen (MC, "CSI i") to a file.
set -u

. "$(dirname "$0")/preamble.sh"
. "$(dirname "$0")/display_lib.sh"
need_program xterm xterm
need_program xdotool xdotool
need_program tmux tmux

xterm_pid=""
stop_xterm() { [ -n "$xterm_pid" ] && kill "$xterm_pid" 2> /dev/null; }
at_end stop_xterm
start_display 1024x768

# The script run in the xterm. ask FILE: each question and its raw answer
# in hexadecimal (up to xterm's answer to DA, asked after it) as a line of
# FILE.
cat > "$tmp/inside.sh" << 'EOF'
d=$1
shift
# ask FILE: these questions, asked by `asked` (ask.sh, written by display_lib.sh).
ask() { asked "$1" '\033P$q q\033\\' '\033[?12$p' '\033[?1034$p' '\033[?1036$p'; }
. "$(dirname "$0")/ask.sh"
ask "$d/before"
touch "$d/ready"
# Typed ahead: the keys come before the program starts.
[ -f "$d/type_ahead" ] && while ! [ -f "$d/typed" ]; do sleep 0.05; done
set -m
sh -c 'echo $$ > "$1/pid"; exec "$2"' sh "$d" "$@"
status=$?
if [ "$status" -eq 148 ] || [ "$status" -eq 146 ]; then
    # Stopped (SIGTSTP): the terminal is the shell's again.
    ask "$d/stopped"
    touch "$d/asked_stopped"
    fg > /dev/null
    status=$?
fi
echo "$status" > "$d/rc"
ask "$d/after"
# What the program left for the shell to read.
saved=$(stty -g)
stty raw -echo min 0 time 3
dd bs=256 count=1 2> /dev/null < /dev/tty | od -An -c > "$d/left"
stty "$saved"
printf '\033[i'
sleep 0.3
touch "$d/done"
EOF

# start_xterm NAME RESOURCES...: the xterm running the script; its window
# focused for the keys.
start_xterm() {
    name=$1
    shift
    d="$tmp/$name"
    mkdir -p "$d"
    [ "${TYPE_AHEAD:-}" = 1 ] && touch "$d/type_ahead"
    xterm -T "dmsconv-$name" -geometry 80x25 -xrm "XTerm*printerCommand: cat > $d/screen" \
        -xrm 'XTerm*printAttributes: 0' "$@" -e sh "$tmp/inside.sh" "$d" "$bin" > "$d/xterm.log" 2>&1 &
    xterm_pid=$!
    wait_file "$d/ready" "$name"
    window=$(xdotool search --sync --name "^dmsconv-$name\$" | head -n 1)
    xdotool windowfocus --sync "$window" 2> /dev/null
}

keys() { xdotool key --delay 40 "$@"; }
typed() { xdotool type --delay 40 "$1"; }

# end_xterm NAME: waits for the script's end; the answers must not change.
end_xterm() {
    wait_file "$d/done" "$1"
    wait "$xterm_pid" 2> /dev/null
    xterm_pid=""
    cmp -s "$d/before" "$d/after" || { failed "$1: xterm's answers changed"; diff "$d/before" "$d/after"; }
    if [ -e "$d/stopped" ]; then
        cmp -s "$d/before" "$d/stopped" || { failed "$1: xterm's answers while stopped"; diff "$d/before" "$d/stopped"; }
    fi
    [ -n "$(tr -d ' \n' < "$d/left")" ] && failed "$1: left for the shell: $(cat "$d/left")"
}

# The dialogue 1, 2, 3; the first entry is typed as 1, Alt-A, Ctrl-J, 2
# (Alt-A beeps and enters nothing; Ctrl-J, which xterm tells from keypad
# Enter, does nothing).
dialogue() {
    typed 1
    keys alt+a ctrl+j
    typed 2
    keys Return
    minutes_and_seconds
}
# Minutes and seconds 0, after the degrees.
minutes_and_seconds() {
    sleep 0.3
    typed 0
    keys Return
    typed 0
    keys Return
    sleep 0.3
}

# NAME END RESOURCES: the xterm as set up by the resources, the program
# ended normally, by SIGTERM, or stopped (SIGTSTP) and continued first.
for case in "default normal" "default sigterm" "default stop" \
    "underline normal -xrm XTerm*cursorUnderLine:true -xrm XTerm*cursorBlink:true" \
    "underline sigterm -xrm XTerm*cursorUnderLine:true -xrm XTerm*cursorBlink:true" \
    "underline stop -xrm XTerm*cursorUnderLine:true -xrm XTerm*cursorBlink:true"; do
    # shellcheck disable=SC2086
    set -- $case
    name="$1-$2"
    end=$2
    shift 2
    start_xterm "$name" "$@"
    wait_file "$d/pid" "$name"
    pid=$(cat "$d/pid")
    sleep 0.5
    case $end in
    sigterm)
        typed 1
        sleep 0.3
        kill -TERM "$pid"
        ;;
    stop)
        kill -TSTP "$pid"
        wait_file "$d/asked_stopped" "$name"
        sleep 0.3
        dialogue
        keys Return
        ;;
    normal)
        dialogue
        keys Return
        ;;
    esac
    end_xterm "$name"
    case $end in
    sigterm) [ "$(cat "$d/rc")" = 143 ] || failed "$name: exit status $(cat "$d/rc"), wanted 143" ;;
    *)
        [ "$(cat "$d/rc")" = 0 ] || failed "$name: exit status $(cat "$d/rc")"
        grep -q "^          Grados...... 12 *$" "$d/screen" ||
            failed "$name: Alt-A or Ctrl-J did something: $(grep Grados "$d/screen" | head -n 1)"
        ;;
    esac
done

# The whole dialogue typed before the program starts: it ends before
# xterm's answers can have come, which are read at the end, not left for
# the shell.
TYPE_AHEAD=1 start_xterm late
typed 1
keys Return
typed 2
keys Return
typed 3
keys Return Return
touch "$d/typed"
end_xterm late
[ "$(cat "$d/rc")" = 0 ] || failed "late: exit status $(cat "$d/rc")"
grep -q "Grados...... 1.034167" "$d/screen" || failed "late: no result: $(grep -v '^ *$' "$d/screen" | tr '\n' '|')"

# LANG=C: xterm itself works in 8-bit characters. Ctrl-A's smiley goes out
# as its ASCII stand-in, no byte that xterm takes as a C1 control (which
# swallowed the echo after it) is sent, and the digits typed after it show
# (the entry is refused, and the dialogue goes on).
LC_ALL=C LANG=C start_xterm ascii
wait_file "$d/pid" ascii
sleep 0.5
keys ctrl+a
typed 12
keys Return
sleep 0.3
# Refused (Redo from start): the dialogue then as usual.
typed 1
keys Return
minutes_and_seconds
keys Return
end_xterm ascii
grep -q "^          Grados...... o12 *$" "$d/screen" || failed "ascii: the entry: $(grep Grados "$d/screen" | head -n 1)"

# In tmux in an xterm with a blinking underline: tmux would give the xterm
# its entry's normal shape for the pane's own, so the program sends no
# cursor shape there, and the xterm's cursor is as it was after the run.
printf '#!/bin/sh\nexec tmux -L dmsconv-xterm-%s -f /dev/null new-session "%s"\n' "$$" "$bin" > "$tmp/in_tmux.sh"
chmod +x "$tmp/in_tmux.sh"
program=$bin
bin=$tmp/in_tmux.sh
start_xterm tmux -xrm 'XTerm*cursorUnderLine:true' -xrm 'XTerm*cursorBlink:true'
wait_file "$d/pid" tmux
sleep 1
# (Alt-A would type a Latin-1 letter here: through tmux, xterm's Meta mode
# cannot be switched.)
typed 1
keys Insert
typed 2
keys Return
minutes_and_seconds
keys Return
end_xterm tmux
[ "$(cat "$d/rc")" = 0 ] || failed "tmux: exit status $(cat "$d/rc")"
tmux -L "dmsconv-xterm-$$" kill-server 2> /dev/null
rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/dmsconv-xterm-$$"
bin=$program

finish "xterm terminal"
