#!/bin/sh
# The program in a real kitty configured with an underline cursor: kitty
# answers the cursor style question with 1 for its configured shape (and 0
# for the blinking block), so the program gives it back with DECSCUSR 0;
# after the run kitty answers as before, and its cursor is the underline.
set -u
. "$(dirname "$0")/emulator_lib.sh"
need_emulator kitty kitty

start_display
start_in shapes kitty --config NONE -o cursor_shape=underline -o cursor_blink_interval=0 \
    -o initial_window_width=80c -o initial_window_height=25c -o remember_window_size=no
shapes_dialogue kitty
styles_sent kitty 4240
grep -q "^.033P\$q q.033.. .* 31 20 71 " "$d/before" || failed "kitty: its answer before the run was not 1 q: $(head -n 1 "$d/before")"

finish "kitty terminal"
