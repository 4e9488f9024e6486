#!/bin/sh
# Tight resource limits (prlimit): a stack limit below what a run needs is
# raised where the hard limit allows, and otherwise refused with a message
# before the terminal is touched; memory that runs out ends the run with a
# message and status 1, the terminal given back, never by an abort.
# The sanitizers' runtime needs more of both than the program itself: the
# test is for a program built without them (the static one of the test
# suite, the default build).
set -u
. "$(dirname "$0")/tmux_lib.sh"
need_program prlimit util-linux
if LC_ALL=C grep -aq __asan_init "$bin"; then
    echo "SKIP: a program built with the sanitizers needs more stack and memory than the limits leave"
    exit 0
fi
tmux_start limits 80 25

# A stack limit far below the run's need leaves too little for the C
# library's own start once the environment is on the stack (at 16,000
# bytes, with 9 KiB of environment): the limit refused here is one under
# the need with room for any environment.
# LIMITS | what is typed | status | on standard error
while IFS='|' read -r limits typed want_status want_err; do
    name="prlimit $limits"
    tmux_cmd pipe-pane
    rm -f "$tmp/pid" "$tmp/rc" "$tmp/before" "$tmp/after" "$tmp/err"
    tmux_cmd send-keys "clear; stty -g > before; sh -c 'echo \$\$ > pid; exec prlimit $limits \"$bin\"' 2> err; echo \$? > rc; stty -g > after; echo DONE" Enter
    wait_until test -s "$tmp/pid" || give_up "$name: the program did not start"
    pid=$(cat "$tmp/pid")
    if [ "$typed" = dialogue ]; then
        wait_text "Grados......" "$name"
        tmux_cmd send-keys 45 Enter 30 Enter 30 Enter
        wait_text "press ENTER" "$name"
        screen_has "Grados...... 45.50834" || failed "$name: the result not on the screen"
        tmux_cmd send-keys Enter
    fi
    wait_end "$name"
    expect_eq "$name: exit status" "$want_status" "$status"
    expect_eq "$name: standard error" "$want_err" "$(cat "$tmp/err")"
    cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
    expect_eq "$name: cursor shown" 1 "$(cursor_flag)"
done <<'CASES'
--stack=64000|nothing|1|dmsconv: the stack limit (64000 bytes) is below the 131072 bytes a run needs
--stack=64000:unlimited|dialogue|0|
--data=1000000|nothing|1|dmsconv: memory: Cannot allocate memory
--data=1000000 --stack=64000:unlimited|nothing|1|dmsconv: memory: Cannot allocate memory
CASES

finish "tmux limits"
