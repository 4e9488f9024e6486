#!/bin/sh
# Signals at a prompt and in insert mode: each end gives the terminal back
# (modes, cursor, its own cursor style) with the status the signal calls for;
# a terminal that hangs up ends the program.
set -u
. "$(dirname "$0")/tmux_lib.sh"

esc=$(printf '\033')
tmux_start signals 80 25
shapes_terminal
# The terminal's own cursor style comes back by its entry's Se, DECSCUSR 0.
own_style="$esc[0 q"

# SIGINT is Break: "*Break*", the exit prompt, status 0. The others end at
# once with 128 + the signal's number, the crash signals as the signal does.
for case in INT:0 TERM:143 HUP:129 QUIT:131 SEGV:139 ABRT:134; do
    sig=${case%:*}
    want=${case#*:}
    for state in prompt insert; do
        name="SIG$sig $state"
        run_program
        wait_text "Grados......" "$name"
        tmux_cmd send-keys 4
        if [ $state = insert ]; then
            tmux_cmd send-keys IC
            wait_until sh -c "grep -aq '$esc\[2 q' '$tmp/raw'" || failed "$name: no insert cursor"
        fi
        wait_until sh -c "tmux -L '$socket' -f /dev/null capture-pane -p | sed -n 10p | grep -q 'Grados...... 4$'"
        kill -"$sig" "$pid"
        if [ "$sig" = INT ]; then
            answer_exit_prompt "$name"
        fi
        wait_end "$name"
        expect_eq "$name: exit status" "$want" "$status"
        cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
        expect_eq "$name: cursor shown" 1 "$(cursor_flag)"
        if [ $state = insert ]; then
            grep -ao "$esc\[[0-9] q" "$tmp/raw" | tail -n 1 | grep -qF "$own_style" ||
                failed "$name: the terminal's own cursor style not given back"
        fi
        clear_pane
    done
done

# Redirected input: SIGINT makes the read of handle 0 that is blocked (on
# a pipe nobody writes to) deliver 03h, which breaks off the entry.
mkfifo "$tmp/fifo"
sleep 10 > "$tmp/fifo" &
writer=$!
run_program "< fifo"
wait_text "Grados......" "redirected input"
sleep 0.2
kill -INT "$pid"
wait_end "SIGINT on a blocked read"
expect_eq "SIGINT on a blocked read: exit status" 0 "$status"
grep -aqF "*Break*" "$tmp/raw" || failed "SIGINT on a blocked read: no *Break*"
screen_has "Hit any key" && failed "SIGINT on a blocked read: exit prompt with redirected input"
wait_text DONE "SIGINT on a blocked read: shell after the end"
expect_eq "SIGINT on a blocked read: *Break* stays, the shell goes below" \
    "          Grados...... *Break*|DONE" "$(row 10)|$(row 11)"
cmp -s "$tmp/before" "$tmp/after" || failed "SIGINT on a blocked read: terminal modes not given back"
kill "$writer" 2> /dev/null

# The terminal goes away under the program.
run_program
wait_text "Grados......" "hang-up"
tmux_cmd kill-pane
wait_until sh -c "! kill -0 $pid" || { failed "hang-up: the program did not end"; kill -KILL "$pid"; }

finish "tmux signals"
