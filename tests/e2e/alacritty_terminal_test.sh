#!/bin/sh
# The program in a real alacritty: keypad Enter, which alacritty sends as
# LF (as it does Ctrl-J), finishes each entry and the run; the cursor shows
# overwrite (underline) and insert (block) by its terminfo entry's Ss, and
# its Se gives the user's shape back at the end, as alacritty does not tell
# its shape; the terminal is given back as found.
set -u
. "$(dirname "$0")/emulator_lib.sh"
need_emulator alacritty alacritty

esc=$(printf '\033')
start_display
: > "$tmp/alacritty.yml"
alacritty="alacritty --config-file $tmp/alacritty.yml -o window.dimensions.columns=80 -o window.dimensions.lines=25 -e"

# shellcheck disable=SC2086
start_in keypad $alacritty
typed 12
keys KP_Enter
sleep 0.3
typed 3
keys Insert
sleep 0.5
screenshot alacritty-insert.png
typed 4
keys Insert
sleep 0.5
screenshot alacritty-overwrite.png
keys KP_Enter
sleep 0.3
typed 0
keys KP_Enter
sleep 0.3
keys KP_Enter
end_in keypad
screen_of keypad
grep -qx "          Grados...... 12.56667" "$d/screen" ||
    failed "keypad: keypad Enter did not finish the entries: $(grep -v '^ *$' "$d/screen" | tr '\n' '|')"
styles=$(written | grep -ao "$esc\[[0-9] q" | tr -dc '0-9')
expect_styles() {  # WANTED GOT
    [ "$1" = "$2" ] || failed "keypad: cursor styles sent \"$2\", wanted \"$1\" (4 overwrite, 2 insert, 0 the user's)"
}
expect_styles 4240 "$styles"

finish "alacritty terminal"
