#!/bin/sh
# dmsconv --batch with standard input and output on a terminal (tmux): each
# answer comes as soon as its line is typed, a refusal's message follows it,
# the end of input (Ctrl-D) ends the run, and the terminal's modes are never
# changed.
set -u
# A cross build hands over a wrapper that runs the program under an
# emulator; as the other tmux tests, this one needs the native binary.
if [ "$(head -c 2 "$1")" = "#!" ]; then
    echo "batch at a terminal: skipped (not a native binary)"
    exit 0
fi
. "$(dirname "$0")/tmux_lib.sh"

# run_program starts the program without arguments: a wrapper adds --batch.
printf '#!/bin/sh\nexec "%s" --batch\n' "$bin" > "$tmp/batch"
chmod +x "$tmp/batch"
bin=$tmp/batch

tmux_start batch 80 24
run_program
tmux_cmd send-keys "45 30 30" Enter
wait_text "45.50834" "the first answer"
tmux_cmd send-keys "abc" Enter
wait_text "dmsconv: -:2: field 1 ('abc'): Redo from start" "the refusal"
tmux_cmd send-keys "7:30" Enter
wait_text "7.5" "the answer after a refusal"
tmux_cmd send-keys C-d
wait_end "end of input"
expect_eq "exit status after a refusal" 1 "$status"
cmp -s "$tmp/before" "$tmp/after" || failed "the terminal's modes changed"
# The typed lines, each followed by its answer (an empty line for the
# refused one, then its message).
tmux_cmd capture-pane -p | sed -n '/^45 30 30$/,/^7.5$/p' > "$tmp/screen"
printf '%s\n' "45 30 30" "45.50834" "abc" "" "dmsconv: -:2: field 1 ('abc'): Redo from start" "7:30" "7.5" \
    | cmp -s - "$tmp/screen" || { failed "the screen:"; sed 's/^/    |/' "$tmp/screen"; }

finish "batch at a terminal"
