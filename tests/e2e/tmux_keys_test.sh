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

# A terminal of the xterm family is asked at the start what only it can
# tell (its cursor style and blinking, its Meta mode), the questions ending
# with one for its device attributes. tmux answers only that one: nothing is
# switched, no cursor style is sent (there is none to give back), and
# replies typed or pasted later (forged), control strings (OSC, DCS) and a
# C1 CSI between two digits enter nothing and change nothing at the end.
esc=$(printf '\033')
tmux_cmd send-keys "unset TMUX; TERM=xterm-256color; export TERM" Enter
run_program
wait_text "Grados......" "xterm: first prompt"
for question in "$esc[?1034\$p" "$esc[?1036\$p" "${esc}P\$q q$esc\\" "$esc[?12\$p" "$esc[c"; do
    wait_until grep -aqF "$question" "$tmp/raw" || failed "xterm: the terminal was not asked $(printf '%s' "$question" | od -An -c | tr -s ' ')"
done
tmux_cmd send-keys 4
wait_row 10 "          Grados...... 4" "xterm: before the replies"
# DECRPM 1034 set, 1036 reset; DECRQSS 4 q; OSC 11; a DCS; C1 CSI (UTF-8) of a DECRPM.
tmux_cmd send-keys -H 1b 5b 3f 31 30 33 34 3b 31 24 79  1b 5b 3f 31 30 33 36 3b 32 24 79 \
    1b 50 31 24 72 34 20 71 1b 5c  1b 5d 31 31 3b 72 67 62 3a 30 2f 30 2f 30 07 \
    1b 50 3e 7c 78 74 65 72 6d 1b 5c  c2 9b 3f 31 30 33 34 3b 31 24 79
tmux_cmd send-keys 5
wait_row 10 "          Grados...... 45" "xterm: replies and control strings enter nothing"
# Alt with a letter (Esc a from tmux) beeps and enters nothing.
tmux_cmd send-keys M-a 6
wait_row 10 "          Grados...... 456" "xterm: Alt-A enters nothing"
# A reply split in two, 300 ms apart (more than a lone Esc's wait).
tmux_cmd send-keys -H 1b 5b 3f 31 30 33 34 3b
sleep 0.3
tmux_cmd send-keys -H 31 24 79
tmux_cmd send-keys 7
wait_row 10 "          Grados...... 4567" "xterm: a split reply enters nothing"
tmux_cmd send-keys C-c
answer_exit_prompt "xterm: Break"
ended_cleanly "xterm"
for switched in "$esc[?1034l" "$esc[?1034h" "$esc[?1036h" "$esc[?1036l" "$esc[4 q$esc[?12"; do
    grep -aqF "$switched" "$tmp/raw" && failed "xterm: forged replies switched $(printf '%s' "$switched" | od -An -c | tr -s ' ')"
done

# A terminal that does not answer keeps its mode.
tmux_cmd send-keys "TERM=screen; export TERM" Enter
run_program
wait_text "Grados......" "screen: first prompt"
tmux_cmd send-keys C-c
answer_exit_prompt "screen: Break"
ended_cleanly "screen"
grep -aqF "$esc[?1034" "$tmp/raw" && failed "screen: meta mode touched"

finish "tmux keys"
