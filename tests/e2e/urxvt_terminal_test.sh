#!/bin/sh
# The program in a real urxvt (rxvt-unicode) with its default colours,
# black on white: its Ctrl-Left, Ctrl-Right and Ctrl-End (Esc O d, Esc O c,
# Esc [ 8 ^ as its terminfo entry names them) move and erase in the entry;
# its cursor, which urxvt would draw in the default foreground (black, on
# the program's black), is seen in both shapes; the terminal is given back
# as found (no colour of it is changed).
set -u
. "$(dirname "$0")/emulator_lib.sh"
need_emulator urxvt rxvt-unicode
need_program import imagemagick

start_display
urxvt="urxvt +sb -b 0 -geometry 80x25 -e"

# shellcheck disable=SC2086
start_in keys $urxvt
word_keys_dialogue
keys Return
end_in keys
screen_of keys
grep -qx "$word_keys_result" "$d/screen" || failed "keys: the result: $(grep Grados "$d/screen" | tr '\n' '|')"

# The first entry's cell (column 23 of row 10) holds the cursor: blank, on
# the program's black, it shows only by the cursor.
# shellcheck disable=SC2086
start_in cursor $urxvt
cursor_shown 23 9 0 underline || failed "cursor: not seen as an underline in the normal shape"
screenshot urxvt-overwrite.png
keys Insert
cursor_shown 23 9 0 block || failed "cursor: not seen as a block in the insert shape"
screenshot urxvt-insert.png
keys Return Return Return
cursor_shown 23 9 0 none || failed "cursor: its cell still drawn after the entry"
touch "$d/hold"
keys Return
end_in cursor
sleep 0.3
screenshot urxvt-after.png
release

finish "urxvt terminal"
