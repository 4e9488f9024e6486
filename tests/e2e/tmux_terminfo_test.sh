#!/bin/sh
# Damaged and hostile terminfo entries: the program reads them without a
# crash, draws, and leaves the cursor shown at every end.
#   - the system's xterm-256color with its extended string table's size set
#     to 0 (the names of Ss, Se and the rest point outside it), found
#     through $TERMINFO and through ~/.terminfo;
#   - a cup that, after the position, divides INT_MIN by -1;
#   - an sgr0 of 270 bytes, ended by SIGTERM at the exit prompt.
set -u
. "$(dirname "$0")/tmux_lib.sh"

command -v tic > /dev/null 2>&1 || { echo "SKIP: tic is not installed"; exit 0; }
tic -x -o "$tmp/terminfo" "$(dirname "$0")/../golden/terminfo/crafted.terminfo" 2> /dev/null || give_up "tic could not compile the crafted entries"

# A copy of the system's entry whose extended string table size is 0.
system_entry=""
for folder in /etc/terminfo /lib/terminfo /usr/share/terminfo; do
    [ -f "$folder/x/xterm-256color" ] && { system_entry="$folder/x/xterm-256color"; break; }
done
[ -n "$system_entry" ] || { echo "SKIP: no xterm-256color entry"; exit 0; }
mkdir -p "$tmp/terminfo/x" "$tmp/home/.terminfo/x"
damaged="$tmp/terminfo/x/xterm-256color"
cp "$system_entry" "$damaged"
# The header: magic, names size, boolean, number and string counts, string
# table size (16-bit little-endian); numbers are 32-bit with magic 01036.
set -- $(od -An -tu2 -N12 "$damaged")
width=2
[ "$1" -eq 542 ] && width=4
at=$((12 + $2 + $3))
at=$((at + at % 2 + $4 * width + $5 * 2 + $6))
at=$((at + at % 2))
set -- $(od -An -tu2 -j "$at" -N10 "$damaged")
[ "$#" -eq 5 ] && [ "$3" -gt 0 ] || give_up "$system_entry has no extended strings"
printf '\000\000' | dd of="$damaged" bs=1 seek=$((at + 8)) conv=notrunc 2> /dev/null
cp "$damaged" "$tmp/home/.terminfo/x/xterm-256color"

# ENVIRONMENT:NAME -- the dialogue to its end on the entry, drawn with
# cursor addressing, and the terminal given back with the cursor shown.
for case in "TERMINFO='$tmp/terminfo' TERM=xterm-256color:size-0 extended table" \
    "HOME='$tmp/home' TERM=xterm-256color:size-0 extended table in ~/.terminfo" \
    "TERMINFO='$tmp/terminfo' TERM=dmsconv-intmin:INT_MIN / -1 in cup"; do
    environment=${case%%:*}
    name=${case#*:}
    tmux_start terminfo 80 25
    tmux_cmd send-keys "unset TERMINFO TERMINFO_DIRS; export $environment" Enter
    sleep 0.1
    run_program
    wait_text "Grados......" "$name: first prompt"
    tmux_cmd send-keys 45 Enter 30 Enter 30 Enter
    wait_text "45.50834" "$name: result"
    wait_text "press ENTER" "$name: closing prompt"
    tmux_cmd send-keys Enter
    ended_cleanly "$name"
    grep -aq "$(printf '\033')\[[0-9]*;[0-9]*H" "$tmp/raw" || failed "$name: the entry's cursor addressing was not used"
    expect_eq "$name: cursor shown" 1 "$(cursor_flag)"
done

# SIGTERM at the exit prompt after Break: the restore sequence leaves
# out the over-long sgr0 (and the colours it would undo) and keeps cnorm.
name="270-byte sgr0, SIGTERM at the exit prompt"
tmux_start terminfo 80 25
tmux_cmd send-keys "export TERMINFO='$tmp/terminfo' TERM=dmsconv-longsgr0" Enter
sleep 0.1
run_program
wait_text "Grados......" "$name"
tmux_cmd send-keys C-c
wait_text "Hit any key" "$name"
sleep 0.2
expect_eq "$name: cursor hidden at the prompt" 0 "$(cursor_flag)"
kill -TERM "$pid"
wait_end "$name"
expect_eq "$name: exit status" 143 "$status"
cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
expect_eq "$name: cursor shown" 1 "$(cursor_flag)"

finish "tmux terminfo"
