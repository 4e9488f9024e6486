#!/bin/sh
# Typing and editing a line in a real terminal: the keys as the terminal
# sends them (arrows, Home, End, Ins, Del, Ctrl-arrows, Esc, F1), the echo,
# the cursor and its shape.
set -u
. "$(dirname "$0")/tmux_lib.sh"

esc=$(printf '\033')
prompt="          Grados...... "
x0=23  # column of the entry's first character (0-based)

# step KEYS... -- ENTRY CURSOR-COLUMN: sends the keys, then the entry on row
# 10 must read ENTRY and the cursor stand at that column of row 10.
step() {
    keys=""
    while [ "$1" != "--" ]; do keys="$keys $1"; shift; done
    shift
    # shellcheck disable=SC2086
    tmux_cmd send-keys $keys
    want="$prompt$1"
    want=$(printf '%s' "$want" | sed 's/ *$//')
    if ! wait_until sh -c "[ \"\$(tmux -L '$socket' -f /dev/null capture-pane -p | sed -n 10p)\" = '$want' ] &&
                          [ \"\$(tmux -L '$socket' -f /dev/null display -p '#{cursor_x},#{cursor_y}')\" = '$(($x0 + $2)),9' ]"; then
        failed "after$keys: row 10 \"$(row 10)\" cursor $(cursor), wanted \"$want\" cursor $(($x0 + $2)),9"
    fi
}

# The cursor style last sent to the terminal: 2 block, 4 underline.
last_style() { grep -ao "$esc\[[0-9] q" "$tmp/raw" | tail -n 1 | tr -dc '0-9'; }

tmux_start editing 80 25
shapes_terminal
run_program
wait_text "Grados......" "first prompt"
step 1 2 3 4 5 -- "12345" 5
expect_eq "normal cursor" 4 "$(last_style)"
step Left Left -- "12345" 3
step x -- "123x5" 4
step Home -- "123x5" 0
step IC -- "123x5" 0
expect_eq "insert cursor" 2 "$(last_style)"
step 9 -- "9123x5" 1
step End -- "9123x5" 6
expect_eq "End leaves insert mode" 4 "$(last_style)"
step BSpace -- "9123x" 5
step C-Left -- "9123x" 0
step DC -- "123x" 0
step C-Right -- "123x" 4
step Space 7 -- "123x 7" 6
step C-Left -- "123x 7" 5
step C-Left -- "123x 7" 0
step F1 -- "123x 7" 0
step Escape -- "" 0
step 4 5 -- "45" 2
tmux_cmd send-keys Enter
wait_text "Minutos....." "second prompt"
expect_eq "the accepted entry stays" "          Grados...... 45" "$(row 10)"

# Ctrl-C breaks off.
tmux_cmd send-keys 3 0 C-c
wait_text "*Break*" "Ctrl-C"
expect_eq "Break after the entry" "          Minutos..... 30*Break*" "$(row 11)"
answer_exit_prompt "Break"
wait_end "Break"
expect_eq "exit status after Break" 0 "$status"
cmp -s "$tmp/before" "$tmp/after" || failed "terminal modes not given back"
# The end gives the terminal its own cursor style back (the entry's Se,
# DECSCUSR 0).
own_style="$esc[0 q"
grep -ao "$esc\[[0-9] q" "$tmp/raw" | tail -n 1 | grep -qF "$own_style" || failed "the terminal's own cursor style not given back"

finish "tmux editing"
