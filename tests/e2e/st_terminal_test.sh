#!/bin/sh
# The program in a real st, which takes DECSCUSR but does not tell its
# cursor style: its terminfo entry's Ss and Se show the overwrite
# (underline) and insert (block) shapes and give its own back.
set -u
. "$(dirname "$0")/emulator_lib.sh"
need_emulator stterm stterm

start_display
start_in shapes stterm -g 80x25 -e
shapes_dialogue st
styles_sent st 4242

finish "st terminal"
