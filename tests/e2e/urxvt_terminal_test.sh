#!/bin/sh
# The program in a real urxvt (rxvt-unicode, its default colours: black on
# white): its Ctrl-Left, Ctrl-Right and Ctrl-End (Esc O d, Esc O c, Esc [ 8 ^
# as its terminfo entry names them) move and erase in the entry; the
# terminal is given back as found.
set -u
. "$(dirname "$0")/emulator_lib.sh"
need_emulator urxvt rxvt-unicode

start_display
start_in keys urxvt -geometry 80x25 -e
word_keys_dialogue
keys Return
end_in keys
screen_of keys
grep -qx "$word_keys_result" "$d/screen" || failed "keys: the result: $(grep Grados "$d/screen" | tr '\n' '|')"

finish "urxvt terminal"
