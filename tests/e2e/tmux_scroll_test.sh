#!/bin/sh
# Scrolling of the text area through the terminal's own scroll: what the
# terminal shows after many scrolls is what a full redraw of the screen
# shows.
set -u
. "$(dirname "$0")/tmux_lib.sh"

esc=$(printf '\033')
tmux_start scroll 80 25
run_program
wait_text "Grados......" "first prompt"
# Each refused entry takes three rows ("Redo from start" and the prompt
# again), so ten of them scroll the text area.
for i in 1 2 3 4 5 6 7 8 9 10; do tmux_cmd send-keys x Enter; done
wait_until sh -c "tmux -L '$socket' -f /dev/null capture-pane -p | grep -c 'Redo from start' | grep -qx 8" ||
    failed "ten refusals: $(tmux_cmd capture-pane -p | grep -c 'Redo from start') on the screen, wanted 8"
wait_until sh -c "[ \"\$(tmux -L '$socket' -f /dev/null capture-pane -p | sed -n 24p)\" = '          Grados......' ]" ||
    failed "the prompt is not on the text area's last row: \"$(row 24)\""
expect_eq "the row above the prompt" "Redo from start" "$(row 23)"
grep -aq "$esc\[1;24r" "$tmp/raw" || failed "the terminal's scroll region was not used"
# (Text only: a redraw may paint blanks with another foreground, which
# does not show.)
tmux_cmd capture-pane -p > "$tmp/scrolled"
kill -WINCH "$pid"
sleep 0.3
tmux_cmd capture-pane -p > "$tmp/redrawn"
cmp -s "$tmp/scrolled" "$tmp/redrawn" || { failed "scrolled screen differs from a full redraw"; diff "$tmp/scrolled" "$tmp/redrawn"; }
tmux_cmd send-keys C-c
answer_exit_prompt "Break"
wait_end "end"
cmp -s "$tmp/before" "$tmp/after" || failed "terminal modes not given back"

finish "tmux scroll"
