#!/bin/sh
# Stopping and continuing: the terminal is cooked while the program is
# stopped (SIGTSTP gives it back first), raw and repainted once it runs in
# the foreground again (after SIGTSTP and after SIGSTOP); a resize redraws,
# also one made while the program was stopped; the shell's note of a stop
# starts on a row of its own.
set -u
. "$(dirname "$0")/tmux_lib.sh"

tmux_start stop 80 25
run_program_job
wait_text "Grados......" "first prompt"
tmux_cmd send-keys 4 5
wait_text "Grados...... 45" "typing"
tty=$(pane_tty)
stty -F "$tty" -g > "$tmp/raw_modes"
cmp -s "$tmp/before" "$tmp/raw_modes" && failed "the terminal is not raw while the program reads keys"

stopped() { [ "$(ps -o stat= -p "$pid" | cut -c1)" = T ]; }
typed=45
# The signals go to the job's process group, as the terminal sends Ctrl-Z.
for cycle in TSTP TSTP STOP; do
    kill -"$cycle" -"$pgid"
    wait_until stopped || give_up "SIG$cycle: the program did not stop"
    if [ $cycle = TSTP ]; then
        stty -F "$tty" -g > "$tmp/stopped_modes"
        cmp -s "$tmp/before" "$tmp/stopped_modes" || failed "SIG$cycle: terminal not cooked while stopped: $(cat "$tmp/before") / $(cat "$tmp/stopped_modes") / $(cat "$tmp/raw_modes")"
        expect_eq "SIG$cycle: cursor shown while stopped" 1 "$(cursor_flag)"
    fi
    # After SIGSTOP the terminal is still raw (no handler runs): the shell
    # reads its command without line editing, ended by a line feed.
    tmux_cmd send-keys clear C-j
    wait_until sh -c "! tmux -L '$socket' -f /dev/null capture-pane -p | grep -q Grados" || failed "SIG$cycle: clear"
    tmux_cmd send-keys fg C-j
    wait_text "Grados...... $typed" "SIG$cycle then fg: repaint"
    wait_text "CONVERSION DE COORDENADAS" "SIG$cycle then fg: repaint of the title"
    wait_until sh -c "stty -F '$tty' -g | cmp -s - '$tmp/raw_modes'" || failed "SIG$cycle then fg: not raw again"
    tmux_cmd send-keys 0
    typed=${typed}0
    wait_text "Grados...... $typed" "SIG$cycle then fg: typing"
done

# A resize redraws the screen where it stands.
tmux_cmd resize-window -x 90 -y 30
sleep 0.2
wait_text "Grados...... $typed" "resize"
wait_text "CONVERSION DE COORDENADAS" "resize: title"

tmux_cmd send-keys BSpace BSpace BSpace Enter 30 Enter 30 Enter
wait_text "press ENTER" "closing prompt"
tmux_cmd send-keys Enter
wait_end "end"
expect_eq "exit status" 0 "$status"
cmp -s "$tmp/before" "$tmp/after" || failed "terminal modes not given back"

# Stopped at a prompt: the shell's note of the stop, and what it writes
# after, start on a row of their own. Resized while stopped (the resize
# signals only the shell), then brought back: the window of the new size,
# holding the entry.
run_program
wait_text "Grados......" "note of the stop: first prompt"
for n in 1 2 3 4; do
    tmux_cmd send-keys x$n Enter
    wait_text "Grados...... x$n" "note of the stop: refusal $n"
done
tmux_cmd send-keys 4 5
wait_until sh -c "tmux -L '$socket' -f /dev/null capture-pane -p | sed -n 22p | grep -qx '          Grados...... 45'" ||
    give_up "note of the stop: the entry not on row 22: $(tmux_cmd capture-pane -p | tr '\n' '|')"
tmux_cmd capture-pane -p | sed -n 11,22p > "$tmp/window"
kill -TSTP "$pid"
wait_text "Stopped" "note of the stop"
tmux_cmd capture-pane -p | grep -qxF -- "          Grados...... 45" ||
    failed "the note of the stop on the program's row: $(tmux_cmd capture-pane -p | grep -F Grados)"
tmux_cmd resize-window -x 80 -y 12
tmux_cmd send-keys fg Enter
shows_window() { tmux_cmd capture-pane -p | cmp -s - "$tmp/window"; }
wait_until shows_window || failed "resized while stopped: not the window of the new size: $(tmux_cmd capture-pane -p | tr '\n' '|')"
kill -KILL "$pid"

finish "tmux stop"
