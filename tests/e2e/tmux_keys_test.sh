#!/bin/sh
# Bytes that are no key, typed or pasted at a prompt, and the keypad: in a
# real terminal the program keeps waiting at its prompt with the entry as
# it was, and the keypad's digits and Enter work once the terminal is in
# keypad-transmit mode.
set -u
. "$(dirname "$0")/tmux_lib.sh"

# wait_row ROW TEXT NAME: the row reads TEXT (trailing blanks aside).
row_is() { [ "$(row "$1" | sed 's/ *$//')" = "$2" ]; }
wait_row() { wait_until row_is "$1" "$2" || failed "$3: row $1 \"$(row "$1")\", wanted \"$2\""; }

# Control sequences that ended an earlier key reader with SIGSEGV: a CSI u
# whose code has 22 digits, and one with a control byte inside.
long_code=$(printf '%s' "0011964705171651195325" | od -An -tx1)
csi_u_long_code="1b 5b $long_code 75"
csi_with_control="1b 5b 35 0f $(printf '35 %.0s' $(seq 22)) 75"

tmux_start keys 80 25
run_program
wait_text "Grados......" "first prompt"

# shellcheck disable=SC2086
for case in "csi_u_long_code:10:Grados......" "csi_with_control:11:Minutos....."; do
    name=${case%%:*}
    rest=${case#*:}
    row=${rest%%:*}
    prompt="          ${rest#*:} "
    eval "bytes=\$$name"
    tmux_cmd send-keys 4
    wait_row "$row" "${prompt}4" "$name: before"
    tmux_cmd send-keys -H $bytes
    tmux_cmd send-keys 5
    wait_row "$row" "${prompt}45" "$name: after"
    kill -0 "$pid" 2> /dev/null || give_up "$name: the program ended"
    tmux_cmd send-keys Enter
done
wait_text "Segundos...." "third prompt"
expect_eq "minutes accepted" "          Minutos..... 45" "$(row 11 | sed 's/ *$//')"

# The keypad: digits and Enter in the application keypad mode the program
# asks for (tmux then sends Esc O t, Esc O M, ...).
if [ "$(tmux_cmd display -p '#{keypad_flag}')" = 1 ]; then
    tmux_cmd send-keys KP1 KP5
    wait_row 12 "          Segundos.... 15" "keypad digits"
    tmux_cmd send-keys KPEnter
    wait_text "press ENTER" "keypad Enter ends the entry"
    expect_eq "result" "          Grados...... 45.75417" "$(row 17 | sed 's/ *$//')"
    tmux_cmd send-keys KPEnter
else
    echo "SKIP keypad: the program does not put the terminal in keypad-transmit mode"
    tmux_cmd send-keys 1 5 Enter
    wait_text "press ENTER" "closing prompt"
    expect_eq "result" "          Grados...... 45.75417" "$(row 17 | sed 's/ *$//')"
    tmux_cmd send-keys Enter
fi
ended_cleanly "dialogue"

# Alt with a letter: a terminal of the xterm family is asked whether Meta
# sets the eighth bit (Alt-A would arrive as a Latin-1 character); when it
# answers that it does, it is switched to Esc in front of the key, and
# switched back at the end. tmux itself does not answer: the answer is
# typed here as the terminal would send it.
esc=$(printf '\033')
tmux_cmd send-keys "TERM=xterm-256color; export TERM" Enter
run_program
wait_text "Grados......" "xterm: first prompt"
wait_until grep -aqF "$esc[?1034\$p" "$tmp/raw" || failed "xterm: the terminal was not asked about Meta"
tmux_cmd send-keys -H 1b 5b 3f 31 30 33 34 3b 31 24 79
wait_until grep -aqF "$esc[?1034l" "$tmp/raw" || failed "xterm: Meta not switched to Esc in front"
tmux_cmd send-keys 4 M-a 5
wait_row 10 "          Grados...... 45" "xterm: Alt-A beeps and enters nothing"
tmux_cmd send-keys C-c
answer_exit_prompt "xterm: Break"
ended_cleanly "xterm"
tail_bytes=$(sed -n "/$esc\[?1034l/,\$p" "$tmp/raw")
case "$tail_bytes" in
*"$esc[?1034h"*) ;;
*) failed "xterm: 8-bit Meta not given back at the end" ;;
esac

# A terminal that does not answer keeps its mode.
tmux_cmd send-keys "TERM=screen; export TERM" Enter
run_program
wait_text "Grados......" "screen: first prompt"
tmux_cmd send-keys C-c
answer_exit_prompt "screen: Break"
ended_cleanly "screen"
grep -aqF "$esc[?1034" "$tmp/raw" && failed "screen: meta mode touched"

finish "tmux keys"
