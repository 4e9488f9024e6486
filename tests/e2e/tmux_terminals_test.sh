#!/bin/sh
# Terminals by what their terminfo entries really have: a dumb terminal
# (no cursor addressing) gets plain lines and not one escape sequence, keys
# still read one by one; entries whose strings take string parameters are
# used without them. The dialogue completes on each.
set -u
. "$(dirname "$0")/tmux_lib.sh"

esc=$(printf '\033')

# Entries of our own (golden/terminfo/crafted.terminfo), compiled into a directory
# of their own.
if command -v tic > /dev/null 2>&1; then
    tic -x -o "$tmp/terminfo" "$(dirname "$0")/../golden/terminfo/crafted.terminfo" 2> /dev/null || failed "tic could not compile the crafted entries"
    crafted="dmsconv-strcup:lines dmsconv-strcolour:cells"
else
    echo "tic is not installed: crafted entries left out"
    crafted=""
fi

# TERM:KIND -- lines: no escape sequence at all; cells: a screen drawn
# with cursor addressing.
for case in dumb:lines $crafted; do
    term=${case%:*}
    kind=${case#*:}
    tmux_start terminals 80 25
    tmux_cmd send-keys "export TERMINFO='$tmp/terminfo' TERM=$term" Enter
    sleep 0.1
    run_program
    wait_text "Grados......" "$term first prompt"
    # Editing still works key by key: a refused entry, a backspace, Enter.
    # Nine refused entries typed in one go: the screen scrolls between two
    # looks at the keyboard.
    tmux_cmd send-keys 4x Enter 4x Enter 4x Enter 4x Enter 4x Enter 4x Enter 4x Enter 4x Enter 4x Enter
    wait_text "Redo from start" "$term refusal"
    # The key line on and off again: line mode never shows it.
    tmux_cmd send-keys C-t C-t C-t
    tmux_cmd send-keys 45x BSpace Enter
    wait_text "Minutos....." "$term"
    tmux_cmd send-keys 30 Enter
    wait_text "Segundos...." "$term"
    tmux_cmd send-keys 30 Enter
    wait_text "45.50834" "$term result"
    wait_text "press ENTER" "$term closing prompt"
    tmux_cmd send-keys Enter
    ended_cleanly "$term"
    case $kind in
    lines)
        grep -aq "$esc" "$tmp/raw" && failed "$term: escape sequences sent: $(grep -ao "$esc.\{0,8\}" "$tmp/raw" | head -3 | od -c | head -3)"
        # Every line written, none lost to a scroll.
        expect_eq "$term: refusals written" 9 "$(grep -ac 'Redo from start' "$tmp/raw")"
        grep -aq "5       6" "$tmp/raw" && failed "$term: the key line was written"
        # The entry as finally typed, on the line of its prompt.
        tmux_cmd capture-pane -p | grep -qx "          Grados...... 45" || failed "$term: the edited entry does not read 45"
        ;;
    cells)
        grep -aq "$esc\[10;24H" "$tmp/raw" || failed "$term: the entry's cursor addressing was not used"
        ;;
    esac
done

# Break with the key line on, in line mode: the exit prompt is written over
# the key line's row, and only the prompt shows.
tmux_start keyline 80 25
tmux_cmd send-keys "export TERM=dumb" Enter
run_program
wait_text "Grados......" "dumb key line"
# Refusals down to the text area's last row, so that the exit prompt comes
# on the key line's row.
tmux_cmd send-keys C-t 4x Enter 4x Enter 4x Enter 4x Enter 4x Enter 4x Enter 4x Enter 4x Enter
wait_until sh -c "[ \$(grep -ac 'Redo from start' '$tmp/raw') -ge 8 ]" || failed "dumb key line: refusals not shown"
tmux_cmd send-keys C-c
answer_exit_prompt "dumb key line Break"
wait_end "dumb key line"
grep -aq "5       6" "$tmp/raw" && failed "dumb key line: the key line was written: $(grep -a "Hit any" "$tmp/raw" | od -c | head -4)"
grep -aq "Hit any key to return to system" "$tmp/raw" || failed "dumb key line: no exit prompt"

# Cursor styles (DECSCUSR) only to terminals that take them and can be
# given the user's back: none inside tmux, which makes the pane's own shape
# its entry's Se for the terminal around it (TERM tmux or screen, or TMUX
# set), nor to terminals that take none; the end gives the shape back by
# the entry's Se (dmsconv-shapes: DECSCUSR 0).
for case in tmux-256color:tmux:none screen:tmux:none tmux-256color:outside:none screen:outside:none \
    linux:outside:none dmsconv-shapes:outside:0; do
    term=${case%%:*}
    rest=${case#*:}
    where=${rest%:*}
    want=${rest#*:}
    name="$term $where"
    tmux_start styles 80 25
    tmux_cmd send-keys "export TERMINFO='$tmp/terminfo' TERM=$term" Enter
    [ "$where" = outside ] && tmux_cmd send-keys "unset TMUX" Enter
    sleep 0.1
    run_program
    wait_text "Grados......" "$name"
    tmux_cmd send-keys 1 Enter 2 Enter 3 Enter
    wait_text "press ENTER" "$name"
    tmux_cmd send-keys Enter
    wait_end "$name"
    styles=$(grep -ao "$esc\[[0-9] q" "$tmp/raw" | tr -dc '0-9')
    case $want in
    none) expect_eq "$name: cursor styles sent" "" "$styles" ;;
    *)
        case $styles in
        4*"$want") ;;
        *) failed "$name: cursor styles \"$styles\", wanted the underline first and $want at the end" ;;
        esac
        ;;
    esac
done

finish "tmux terminals"
