#!/bin/sh
# The terminal as the program takes it: keys typed before it reads them keep
# their meaning (a typed-ahead Enter stays Enter); it draws and takes the
# terminal only in the foreground; with no controlling terminal it reads the
# terminal on standard input raw; keypad-transmit mode is on while it has the
# terminal; output to a pipe or file is written out before every key wait
# and before an end by signal, and its failure ends the program at the next
# write; --help, --version and a refused option leave the terminal alone.
set -u
. "$(dirname "$0")/tmux_lib.sh"

esc=$(printf '\033')
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
tmux_start terminal 80 25
termtype=$(tmux_cmd show-options -gv default-terminal)
smkx=$(TERM=$termtype tput smkx)
rmkx=$(TERM=$termtype tput rmkx)
[ -n "$smkx" ] && [ -n "$rmkx" ] || give_up "no keypad-transmit strings for $termtype"

# start COMMAND: the command in the pane, between the modes saved before and
# after; the command itself writes the pid and the status ($tmp/pid, $tmp/rc).
start() {
    tmux_cmd pipe-pane
    rm -f "$tmp/pid" "$tmp/rc" "$tmp/before" "$tmp/after" "$tmp/raw" "$tmp/F"
    tmux_cmd pipe-pane "cat >> '$tmp/raw'"
    tmux_cmd send-keys "ulimit -c 0; stty -g > before; $1; stty -g > after; echo DONE" Enter
}
program="sh -c 'echo \$\$ > pid; exec \"$bin\"'"
program_later="sh -c 'echo \$\$ > pid; sleep 0.3; exec \"$bin\"'"
stopped() { [ "$(ps -o stat= -p "$1" | cut -c1)" = T ]; }
started() { wait_until test -s "$tmp/pid" || give_up "$1: the program did not start"; pid=$(cat "$tmp/pid"); }

# Keys sent while the program is not reading yet (queued by the terminal in
# its line mode, Enter as LF) are the same keys when it reads them.
for case in "during start-up" "started with & and brought back with fg" "with no controlling terminal"; do
    name="typed ahead $case"
    case $case in
    "during start-up")
        start "$program_later; echo \$? > rc"
        tmux_cmd send-keys 45 Enter 30 Enter 30 Enter
        ;;
    "started with &"*)
        start "$program & :"
        started "$name"
        wait_until test -s "$tmp/after" || failed "$name: the shell did not go on"
        rm -f "$tmp/after"
        # In the background it stops before drawing (as a job that touches
        # its terminal is stopped), and has drawn nothing over the shell.
        wait_until stopped "$pid" || failed "$name: the program did not stop in the background"
        grep -aqF "$esc" "$tmp/raw" && failed "$name: drew from the background"
        # The keys come in one burst with fg: the shell reads its line, the
        # rest waits for the program.
        tmux_cmd send-keys "fg; echo \$? > rc; stty -g > after; echo FG-DONE" Enter 45 Enter 30 Enter 30 Enter
        ;;
    "with no controlling terminal")
        start "setsid -w $program; echo \$? > rc"
        wait_text "Grados......" "$name"
        tmux_cmd send-keys 45 Enter 30 Enter 30 Enter
        ;;
    esac
    wait_text "45.50834" "$name: the result"
    wait_text "press ENTER" "$name: closing prompt"
    tmux_cmd send-keys Enter
    wait_until test -s "$tmp/after" || failed "$name: the program did not end"
    expect_eq "$name: exit status" 0 "$(cat "$tmp/rc" 2> /dev/null)"
    cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
    grep -aqF -- "$smkx" "$tmp/raw" || failed "$name: keypad-transmit mode never switched on"
    last=$(grep -aoF -e "$smkx" -e "$rmkx" "$tmp/raw" | tail -n 1)
    expect_eq "$name: keypad-transmit mode switched off at the end" "$rmkx" "$last"
    clear_pane
done

# Stopped, then sent on in the background with bg: nothing drawn from there;
# the program stops again when it wants the keyboard, and fg brings it back
# redrawn with the entry as it was.
run_program_job
wait_text "Grados......" "bg"
tmux_cmd send-keys 4 5
wait_text "Grados...... 45" "bg: typing"
for stop in TSTP STOP; do
    name="SIG$stop then bg"
    kill -"$stop" -"$pgid"
    wait_until stopped "$pid" || give_up "$name: the program did not stop"
    tmux_cmd send-keys clear C-j
    wait_until sh -c "! tmux -L '$socket' -f /dev/null capture-pane -p | grep -q Grados" || failed "$name: clear"
    tmux_cmd send-keys bg C-j
    sleep 0.3
    wait_until stopped "$pid" || failed "$name: the program did not stop again for the keyboard"
    tmux_cmd send-keys C-j  # the shell tells how the job stopped at its next prompt
    wait_text "Stopped (tty input)" "$name: stopped again for the keyboard"
    screen_has "Grados" && failed "$name: redrawn from the background"
    expect_eq "$name: the terminal given back in the background" "$(cat "$tmp/before")" "$(stty -F "$(pane_tty)" -g)"
    tmux_cmd send-keys fg C-j
    wait_text "Grados...... 45" "$name then fg: redrawn"
done
tmux_cmd send-keys Enter 30 Enter 30 Enter
wait_text "45.50834" "bg: the result after fg"
tmux_cmd send-keys Enter
wait_end "bg: the end"
expect_eq "bg: exit status" 0 "$status"
cmp -s "$tmp/before" "$tmp/after" || failed "bg: terminal modes not given back"
clear_pane

# Input from a file, the screen on the terminal, started in the background:
# stopped before the first drawing, drawn once brought forward.
printf '45\n30\n30\n\n' > "$tmp/in"
start "$program < in & :"
started "input from a file, in the background"
wait_until test -s "$tmp/after" || failed "input from a file, in the background: the shell did not go on"
rm -f "$tmp/after"
wait_until stopped "$pid" || failed "input from a file, in the background: the program did not stop"
grep -aqF "$esc" "$tmp/raw" && failed "input from a file, in the background: drew from the background"
tmux_cmd send-keys "fg; echo \$? > rc; stty -g > after" Enter
wait_text "45.50834" "input from a file, brought forward: the result"
wait_until test -s "$tmp/after" || failed "input from a file, brought forward: the program did not end"
expect_eq "input from a file, brought forward: exit status" 0 "$(cat "$tmp/rc" 2> /dev/null)"
cmp -s "$tmp/before" "$tmp/after" || failed "input from a file, brought forward: terminal modes not given back"
clear_pane

# Output to a pipe or a file while the keys come from the terminal: what was
# written is there before each key wait, and an end by SIGTERM loses none.
for case in "| cat > F" "> F"; do
    name="output $case"
    if [ "$case" = "> F" ]; then
        start "$program > F; echo \$? > rc"
    else
        start "($program; echo \$? > rc) | cat > F"
    fi
    started "$name"
    wait_until grep -aqF "Grados...... " "$tmp/F" || failed "$name: no first prompt before a key"
    tmux_cmd send-keys 215 Enter
    wait_until grep -aqF "Minutos" "$tmp/F" || failed "$name: no second prompt before a key"
    kill -TERM "$pid"
    wait_until test -s "$tmp/after" || failed "$name: the program did not end"
    expect_eq "$name: exit status" 143 "$(cat "$tmp/rc" 2> /dev/null)"
    grep -aqF "Grados...... 215" "$tmp/F" || failed "$name: the typed degrees lost: $(od -c "$tmp/F" | tail -n 5)"
    cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
    clear_pane
done

# Output that fails while the keys come from the terminal: the program ends
# at its next write, after the first entry, as it ends in a batch run (the
# cause on standard error, status 1), not after a whole dialogue typed blind.
for case in ">&-:Bad file descriptor" "> /dev/full:No space left on device"; do
    name="output ${case%%:*}"
    start "$program ${case%%:*} 2> err; echo \$? > rc"
    started "$name"
    # Typed only once the program waits for it: a key typed ahead is read
    # without a wait, so the failed write-out comes one entry later.
    wait_until grep -q poll "/proc/$pid/wchan"
    tmux_cmd send-keys 4 Enter
    wait_until test -s "$tmp/after" || { failed "$name: the program did not end after the first entry"; kill -KILL "$pid"; }
    expect_eq "$name: exit status" 1 "$(cat "$tmp/rc" 2> /dev/null)"
    grep -qF "${case#*:}" "$tmp/err" || failed "$name: no message: $(cat "$tmp/err")"
    cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
    clear_pane
done

# The command line: the answers to --help and --version go to standard
# output (here the terminal itself), the refusal of an unknown option to
# standard error; none of them touches anything else; other arguments are
# ignored.
version=$(sed -n 's/^project(dmsconv VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
answer() {  # OPTION EXIT-STATUS FIRST-LINE TEXT-IN-IT
    name="dmsconv $1"
    start "\"$bin\" $1 > F 2>&1; echo \$? > rc; \"$bin\" $1"
    wait_until test -s "$tmp/after" || failed "$name: no answer"
    expect_eq "$name: exit status" "$2" "$(cat "$tmp/rc" 2> /dev/null)"
    expect_eq "$name: first line" "$3" "$(head -n 1 "$tmp/F")"
    grep -qF -- "$4" "$tmp/F" || failed "$name: \"$4\" missing"
    cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes changed"
    grep -aqF "$esc" "$tmp/raw" && failed "$name: escape sequences sent to the terminal"
    clear_pane
}
for option in --help -h; do
    answer $option 0 "Usage: dmsconv [OPTION]..." "NO87"
done
for option in --version -V; do
    answer $option 0 "dmsconv $version" "Copyright"
done
answer --bogus 2 "dmsconv: unrecognized option '--bogus'" "Try 'dmsconv --help'"
for topic in "Keys:" "Batch use:" "Environment: NO87" "Exit status:"; do
    "$bin" --help | grep -qF "$topic" || failed "--help: no \"$topic\""
done
printf '45\n30\n30\n\n' | "$bin" > "$tmp/plain.out"
printf '45\n30\n30\n\n' | "$bin" file - 45 > "$tmp/arguments.out"
expect_eq "other arguments: exit status" 0 $?
cmp -s "$tmp/plain.out" "$tmp/arguments.out" || failed "other arguments change the run"

finish "tmux terminal"
