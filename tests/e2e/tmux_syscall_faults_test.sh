#!/bin/sh
# System calls that fail under the program, made to fail by a preloaded
# library ($2): modes that cannot be read or set at start leave the keys in
# line mode with Enter still Enter; modes that cannot be set back are
# reported and fail the run; a foreground group that cannot be asked for
# (EIO) is no reason to stop the job: the dialogue goes on; a poll that
# keeps failing ends the program with a report
# instead of spinning; a storm of real signals is only a storm of wake-ups.
set -u
. "$(dirname "$0")/tmux_lib.sh"

faults=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
if ! ldd "$bin" 2> /dev/null | grep -q "=>"; then
    echo "SKIP: a static binary takes no preloaded library"
    exit 0
fi
need_program /usr/bin/time time
tmux_start faults 80 25

# run_faulty FAULT-SETTINGS: as run_program, with the call failing as the
# settings say; standard error lands in $tmp/err, the processor time the
# program used (user and system seconds) in $tmp/cpu.
run_faulty() {
    tmux_cmd pipe-pane
    rm -f "$tmp/pid" "$tmp/rc" "$tmp/before" "$tmp/after" "$tmp/raw" "$tmp/err" "$tmp/cpu"
    tmux_cmd pipe-pane "cat >> '$tmp/raw'"
    tmux_cmd send-keys "ulimit -c 0; stty -g > before; sh -c 'echo \$\$ > pid; exec env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=\"$faults\" $1 /usr/bin/time -f \"%U %S\" -o cpu \"$bin\"' 2> err; echo \$? > rc; stty -g > after; echo DONE" Enter
    wait_until test -s "$tmp/pid" || give_up "the program did not start"
    pid=$(cat "$tmp/pid")
    wait_until sh -c "ps -o pid= --ppid $pid | grep -q ." || give_up "the program did not start under time"
    program=$(ps -o pid= --ppid "$pid" | tr -d ' ')
}

dialogue() {  # NAME: the whole dialogue typed at the prompts
    wait_text "Grados......" "$1"
    tmux_cmd send-keys 45 Enter 30 Enter 30 Enter
    wait_text "45.50834" "$1: the result"
    wait_text "press ENTER" "$1: closing prompt"
    tmux_cmd send-keys Enter
}

# FAULT_CALL FAULT_ERRNO FAULT_AFTER | status | on standard error | what runs
for case in \
    "tcgetattr 5 0|0||dialogue" \
    "tcsetattr 22 0|0||dialogue" \
    "tcsetattr 22 1|1|dmsconv: the terminal's modes could not be set back: Invalid argument|dialogue" \
    "tcgetpgrp 5 0|0||dialogue" \
    "poll 12 0|1|dmsconv: keyboard: Cannot allocate memory|wait" \
    "poll 4 0|1|dmsconv: keyboard: Interrupted system call|wait"; do
    set -- $(echo "$case" | cut -d'|' -f1)
    name="$1 failing with errno $2 after $3 calls"
    want_status=$(echo "$case" | cut -d'|' -f2)
    want_err=$(echo "$case" | cut -d'|' -f3)
    action=$(echo "$case" | cut -d'|' -f4)
    run_faulty "FAULT_CALL=$1 FAULT_ERRNO=$2 FAULT_AFTER=$3"
    if [ "$action" = dialogue ]; then
        dialogue "$name"
    else
        wait_text "Grados......" "$name"  # then nothing is typed: the program gives up by itself
    fi
    wait_end "$name"
    [ "$status" = none ] && kill -KILL "$program" 2> /dev/null
    expect_eq "$name: exit status" "$want_status" "$status"
    if [ -n "$want_err" ]; then
        grep -qF "$want_err" "$tmp/err" || failed "$name: standard error has \"$(cat "$tmp/err")\""
    else
        [ -s "$tmp/err" ] && failed "$name: standard error has \"$(cat "$tmp/err")\""
    fi
    if [ "$1" = tcsetattr ] && [ "$3" -gt 0 ]; then
        # The modes were not set back: the shell reads lines ended by LF.
        cmp -s "$tmp/before" "$tmp/after" && failed "$name: the modes were set back after all"
        tmux_cmd send-keys "stty \$(cat before)" C-j
        wait_until sh -c "stty -F '$(pane_tty)' -g | cmp -s - '$tmp/before'" || give_up "$name: the pane's modes not restored"
    else
        cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
    fi
    expect_eq "$name: cursor shown" 1 "$(cursor_flag)"
    # A wait that gives up after a few pauses, not after spinning.
    cpu=$(tail -n 1 "$tmp/cpu" | awk '{ print ($1 + $2 < 0.5) ? "little" : $1 + $2 " s" }')
    expect_eq "$name: processor time" little "$cpu"
    clear_pane
done

# A storm of real signals: every interrupted poll has its event, and the
# program goes on reading keys.
run_program
wait_text "Grados......" "signal storm"
tmux_cmd send-keys 4
wait_text "Grados...... 4" "signal storm: typing"
i=0
while [ $i -lt 300 ]; do
    kill -WINCH "$pid"
    i=$((i + 1))
done
tmux_cmd send-keys 5 Enter 30 Enter 30 Enter
wait_text "45.50834" "signal storm: the result"
tmux_cmd send-keys Enter
wait_end "signal storm"
expect_eq "signal storm: exit status" 0 "$status"
cmp -s "$tmp/before" "$tmp/after" || failed "signal storm: terminal modes not given back"

finish "tmux syscall faults"
