#!/bin/sh
# The program in a real mlterm with its default colours, black on white.
# mlterm would draw an underline cursor in the default foreground, black,
# unseen on the program's black screen: the cursor is drawn as its cell
# instead (underlined for overwrite, reversed for insert), seen in both
# shapes, and no cursor style is sent, so mlterm's own comes back as it was.
set -u
. "$(dirname "$0")/emulator_lib.sh"
need_emulator mlterm mlterm
need_program import imagemagick

start_display
start_in shapes mlterm --sb=false -g 80x25 -e
# The first entry's cell (column 23 of row 10), blank on black.
cursor_shown 23 9 2 underline || failed "mlterm: the cursor not seen as an underline in the normal shape"
keys Insert
cursor_shown 23 9 2 block || failed "mlterm: the cursor not seen as a block in the insert shape"
keys Insert
shapes_dialogue mlterm
styles_sent mlterm ""

finish "mlterm terminal"
