#!/bin/sh
# Terminals smaller than the text mode (25 rows; 40 columns below 48): the
# terminal shows a window of the screen that holds the cursor, so the entry
# being typed and the closing prompt are always in view, also right after a
# resize; at the end the shell's output starts on a row of its own.
set -u
. "$(dirname "$0")/tmux_lib.sh"

# entry_shown TEXT: the text just before the cursor ends with TEXT, and the
# cursor is shown.
entry_shown() {
    at=$(cursor)
    x=${at%,*}
    y=${at#*,}
    [ "$(cursor_flag)" = 1 ] || return 1
    [ "$x" -gt 0 ] || return 1
    line=$(tmux_cmd capture-pane -p | sed -n "$((y + 1))p" | cut -c1-"$x")
    case "$line" in *"$1") return 0 ;; esac
    return 1
}
expect_entry() {  # WHAT TEXT
    wait_until entry_shown "$2" || failed "$1: \"$2\" not before the cursor ($(cursor)): $(tmux_cmd capture-pane -p | tr '\n' '|')"
}

# The ends of the prompts that stay in view beside the cursor even on a
# 20-column terminal.
grados="dos......"
minutos="tos....."
segundos="dos...."
closing="finish"

# dialogue NAME: four refused entries, then 45, 30, 30 and the closing
# entry, each typed entry seen beside the cursor.
dialogue() {
    expect_entry "$1 first prompt" "$grados"
    for n in 1 2 3 4; do
        tmux_cmd send-keys 4x
        expect_entry "$1 refused entry $n" "4x"
        tmux_cmd send-keys Enter
        expect_entry "$1 prompt after refusal $n" "$grados"
    done
    if [ "$1" = 80x24 ]; then
        # The key line goes on row 25, shown as the terminal's last row
        # with the prompt still in view.
        tmux_cmd send-keys C-t
        wait_until sh -c "tmux -L '$socket' -f /dev/null capture-pane -p | sed -n 24p | grep -q '^1       2       3'" ||
            failed "$1: key line not on the last row: \"$(row 24)\""
        expect_entry "$1 prompt with the key line" "$grados"
    fi
    tmux_cmd send-keys 45
    expect_entry "$1 degrees" "45"
    tmux_cmd send-keys Enter
    expect_entry "$1 minutes prompt" "$minutos"
    tmux_cmd send-keys 30
    expect_entry "$1 minutes" "30"
    tmux_cmd send-keys Enter
    expect_entry "$1 seconds prompt" "$segundos"
    tmux_cmd send-keys 30
    expect_entry "$1 seconds" "30"
    tmux_cmd send-keys Enter
    expect_entry "$1 closing prompt" "$closing"
}

for size in 80x20 80x24 20x10; do
    w=${size%x*}
    h=${size#*x}
    tmux_start window "$w" "$h"
    run_program
    dialogue "$size"
    tmux_cmd send-keys Enter
    ended_cleanly "$size"
done

# A text just written shows from its start where it fits, whatever column
# the cursor is on: on a 20-column terminal the prompt after a refusal, and
# the exit prompt (31 columns) from its first column, a mark (a triangle
# pointing right) where the terminal cuts it. Terminals down to 48 columns
# get the 80-column screen, its title on one row.
# SIZE PROMPT-ROW-START EXIT-PROMPT-ROW-START TITLE-ROW
for case in "20x10|Grados...... 4x|Hit any key to retu►|" \
    "79x25|          Grados...... 4x|Hit any key to return to system|          de valores angulares a valor decimal:" \
    "48x25|          Grados...... 4x|Hit any key to return to system|          de valores angulares a valor decimal:"; do
    size=${case%%|*}
    rest=${case#*|}
    prompt=${rest%%|*}
    rest=${rest#*|}
    exit_prompt=${rest%%|*}
    title=${rest#*|}
    tmux_start texts "${size%x*}" "${size#*x}"
    run_program
    expect_entry "$size first prompt" "$grados"
    if [ -n "$title" ]; then
        tmux_cmd capture-pane -p | grep -qx "$title" || failed "$size: the title not on one row: $(tmux_cmd capture-pane -p | tr '\n' '|')"
    fi
    tmux_cmd send-keys 4x Enter 4x
    expect_entry "$size entry after a refusal" "4x"
    tmux_cmd capture-pane -p | grep -q "^$prompt\$" || failed "$size: the prompt not from its start: $(tmux_cmd capture-pane -p | tr '\n' '|')"
    tmux_cmd send-keys C-c
    wait_text "$exit_prompt" "$size exit prompt"
    tmux_cmd capture-pane -p | grep -q "^$exit_prompt\$" || failed "$size: the exit prompt not from its start: $(tmux_cmd capture-pane -p | tr '\n' '|')"
    answer_exit_prompt "$size Break"
    wait_end "$size"
done

# The result and the rows the window cuts: a number whole or not at all,
# a mark (a triangle pointing at the rest) at the edge where a row is cut.
# Both sizes have the 40-column screen, its closing prompt on two rows
# (the cursor after "finish"): at 30 columns the result is whole beside
# it, at 20 its number is not shown. After a shrink in the middle of an
# entry, its row from its start. SIZE RESULT-ROW CLOSING-ROW
for case in "30x10|         Grados...... 45.50834|finish" "20x10|         Grados....►|finish"; do
    size=${case%%|*}
    rest=${case#*|}
    result=${rest%%|*}
    closing_row=${rest#*|}
    tmux_start cut "${size%x*}" "${size#*x}"
    run_program
    expect_entry "$size cut: first prompt" "$grados"
    tmux_cmd send-keys 45 Enter 30 Enter 30 Enter
    expect_entry "$size cut: closing prompt" "$closing"
    screen=$(tmux_cmd capture-pane -p)
    printf '%s\n' "$screen" | grep -qx "$closing_row" || failed "$size cut: the closing prompt: $(printf '%s' "$screen" | tr '\n' '|')"
    printf '%s\n' "$screen" | grep -qx "$result" || failed "$size cut: the result row: $(printf '%s' "$screen" | tr '\n' '|')"
    printf '%s\n' "$screen" | grep -q "45[.]5083 *$" && failed "$size cut: a cut number shown: $(printf '%s' "$screen" | tr '\n' '|')"
    tmux_cmd send-keys Enter
    ended_cleanly "$size cut"
done
tmux_start shrink 80 25
run_program
tmux_cmd send-keys 45 Enter 12
expect_entry "shrink: minutes" "12"
tmux_cmd resize-window -x 20 -y 10
expect_entry "shrink: minutes at 20x10" "Minutos..... 12"
tmux_cmd send-keys C-c
answer_exit_prompt "shrink Break"
wait_end "shrink"

# Resized while waiting: the window is drawn again at once for the new size,
# the entry in view; back at full size the screen is whole again.
tmux_start resize 80 25
run_program
expect_entry "resize first prompt" "$grados"
for n in 1 2 3 4; do
    tmux_cmd send-keys 4x Enter
    expect_entry "resize refusal $n" "$grados"
done
tmux_cmd send-keys 12
expect_entry "resize before" "12"
tmux_cmd capture-pane -p > "$tmp/full"
for size in 80x12 30x12 25x8; do
    tmux_cmd resize-window -x "${size%x*}" -y "${size#*x}"
    expect_entry "resized to $size" "12"
done
tmux_cmd resize-window -x 80 -y 25
expect_entry "back at 80x25" "12"
wait_until sh -c "tmux -L '$socket' -f /dev/null capture-pane -p | cmp -s - '$tmp/full'" ||
    { failed "back at 80x25: the screen differs"; tmux_cmd capture-pane -p | diff "$tmp/full" -; }
tmux_cmd send-keys C-c
answer_exit_prompt "resize Break"
wait_end "resize"
cmp -s "$tmp/before" "$tmp/after" || failed "resize: terminal modes not given back"

finish "tmux window"
