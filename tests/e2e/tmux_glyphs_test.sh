#!/bin/sh
# Code page 437 glyphs on a real terminal: the control bytes that line entry
# takes as characters and every byte from 80h to FFh, fed as redirected
# input (which the editor echoes on the screen when only input is
# redirected); and characters typed on the keyboard as UTF-8.
set -u
. "$(dirname "$0")/tmux_lib.sh"

# 01h 04h 0Fh 10h 11h 13h 16h-1Ah, then 80h-FDh, FFh, and 00h (read as FEh).
printf '\001\004\017\020\021\023\026\027\030\031\032' > "$tmp/glyphs.in"
i=128
while [ $i -le 253 ]; do
    printf "\\$(printf '%03o' $i)" >> "$tmp/glyphs.in"
    i=$((i + 1))
done
printf '\377\000\r' >> "$tmp/glyphs.in"

# The same glyphs as the PC shows them, in UTF-8 (FFh is a no-break space).
want="☺♦☼►◄‼▬↨↑↓→\
ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»\
░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀\
αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²$(printf '\302\240')■"

tmux_start glyphs 80 25
run_program "< glyphs.in"
wait_end "redirected glyphs"
# The entry fills the rest of row 10, all of row 11 and two cells of row 12.
got="$(row 10 | cut -c24-)$(row 11)$(row 12)"
expect_eq "glyphs of the entry" "$want" "$got"

# Typed: Ctrl-A and Ctrl-Z are characters shown as glyphs, UTF-8 text
# becomes its code page 437 byte, and a character the PC cannot show is
# refused with the bell (nothing is entered).
run_program
wait_text "Grados......" "typing"
tmux_cmd send-keys C-a C-z
tmux_cmd send-keys -l "é½€α"
wait_text "Grados...... ☺→é½" "typed glyphs"
tmux_cmd send-keys 7
wait_text "Grados...... ☺→é½7" "typed after the refused characters"
grep -aq "$(printf '\a')" "$tmp/raw" || failed "no bell for the refused character"
tmux_cmd send-keys C-c
answer_exit_prompt "Break"
wait_end "typing"

finish "tmux glyphs"
