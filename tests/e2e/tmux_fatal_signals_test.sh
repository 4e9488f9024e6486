#!/bin/sh
# Every signal whose default action ends the process, at an entry prompt and
# at the exit prompt (where the cursor is hidden): the terminal is given back
# (its modes, the cursor shown, keypad-transmit mode off) and the process
# ends by that same signal (the shell's status is 128 + its number).
set -u
. "$(dirname "$0")/tmux_lib.sh"

tmux_start fatal 80 25
termtype=$(tmux_cmd show-options -gv default-terminal)
smkx=$(TERM=$termtype tput smkx)
rmkx=$(TERM=$termtype tput rmkx)

# name:number (Linux)
for signal in HUP:1 QUIT:3 TRAP:5 ABRT:6 BUS:7 USR1:10 SEGV:11 USR2:12 PIPE:13 ALRM:14 TERM:15 STKFLT:16 \
    XCPU:24 XFSZ:25 VTALRM:26 PROF:27 IO:29 PWR:30 SYS:31 RTMIN:34 RTMAX:64; do
    number=${signal#*:}
    for state in "at a prompt" "at the exit prompt"; do
        name="SIG${signal%:*} $state"
        run_program
        wait_text "Grados......" "$name"
        tmux_cmd send-keys 4
        wait_text "Grados...... 4" "$name: typing"
        last_row="          Grados...... 4"
        if [ "$state" = "at the exit prompt" ]; then
            tmux_cmd send-keys C-c
            wait_text "Hit any key" "$name"
            expect_eq "$name: cursor hidden at the exit prompt" 0 "$(cursor_flag)"
            last_row="Hit any key to return to system"
        fi
        kill -"$number" "$pid"
        wait_end "$name"
        expect_eq "$name: exit status" $((128 + number)) "$status"
        cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
        expect_eq "$name: cursor shown" 1 "$(cursor_flag)"
        last=$(grep -aoF -e "$smkx" -e "$rmkx" "$tmp/raw" | tail -n 1)
        expect_eq "$name: keypad-transmit mode off" "$rmkx" "$last"
        # What the shell writes next (its note of the signal) starts on a
        # row of its own.
        wait_text DONE "$name: shell after the end"
        tmux_cmd capture-pane -p | grep -qxF -- "$last_row" ||
            failed "$name: the shell's output on the program's row: $(tmux_cmd capture-pane -p | grep -F -- "${last_row#          }")"
        clear_pane
    done
done

# A signal ignored by whoever started the program stays ignored.
rm -f "$tmp/pid" "$tmp/rc" "$tmp/before" "$tmp/after"
tmux_cmd send-keys "trap '' USR1; stty -g > before; sh -c 'echo \$\$ > pid; exec \"$bin\"'; echo \$? > rc; stty -g > after; trap - USR1" Enter
wait_until test -s "$tmp/pid" || give_up "ignored SIGUSR1: the program did not start"
pid=$(cat "$tmp/pid")
wait_text "Grados......" "ignored SIGUSR1"
kill -USR1 "$pid"
tmux_cmd send-keys 45 Enter 30 Enter 30 Enter
wait_text "45.50834" "ignored SIGUSR1: the dialogue goes on"
tmux_cmd send-keys Enter
wait_end "ignored SIGUSR1"
expect_eq "ignored SIGUSR1: exit status" 0 "$status"

finish "tmux fatal signals"
