#!/bin/sh
# dmsconv --batch's progress line on a terminal's standard error (tmux):
# drawn while a run goes on, messages on lines of their own beside it,
# erased at the end, never in the output; -q keeps it off, and a standard
# error that is no terminal never gets it.
set -u
if [ "$(head -c 2 "$1")" = "#!" ]; then
    echo "batch progress line: skipped (not a native binary)"
    exit 0
fi
. "$(dirname "$0")/tmux_lib.sh"

awk 'BEGIN { for (i = 0; i < 100000; i++) printf "%d %d %d\n", i % 360, i % 60, i % 7 }' > "$tmp/rows"
# A run that pauses, with a refused row after the pause: the line stays up
# meanwhile, the refusal's message comes on a line of its own.
printf '#!/bin/sh\n(cat rows; sleep 2; echo abc; sleep 1; cat rows) | exec "%s" --batch --progress "$@" > out\n' "$bin" > "$tmp/slow"
printf '#!/bin/sh\nexec "%s" -q\n' "$tmp/slow" > "$tmp/quiet"
chmod +x "$tmp/slow" "$tmp/quiet"
bin=$tmp/slow

tmux_start progress 80 24
run_program
wait_text "rows/s" "the progress line"
wait_text "dmsconv: -:100001: field 1 ('abc'): Redo from start" "the refusal"
tmux_cmd capture-pane -p | grep -qx "dmsconv: -:100001: field 1 ('abc'): Redo from start" ||
    { failed "the refusal's message is not a line of its own:"; tmux_cmd capture-pane -p | sed 's/^/    |/'; }
wait_end "the run"
expect_eq "exit status after a refusal" 1 "$status"
screen_has "rows/s" && { failed "the line stays after the end:"; tmux_cmd capture-pane -p | sed 's/^/    |/'; }
expect_eq "the output's lines" 200001 "$(wc -l < "$tmp/out" | tr -d ' ')"
grep -q "rows" "$tmp/out" && failed "the progress line in the output"

# -q after --progress: never drawn.
tmux_start quiet 80 24
bin=$tmp/quiet
run_program
wait_end "the quiet run"
grep -q "rows/s" "$tmp/raw" && failed "-q: a progress line was drawn"

# Standard error that is no terminal: never, even when asked for.
(cd "$tmp" && ./slow 2> err < /dev/null)
expect_eq "no terminal: nothing on standard error but the message" "dmsconv: -:100001: field 1 ('abc'): Redo from start" "$(cat "$tmp/err")"

finish "batch progress line"
