#!/bin/sh
# The locale's character set: outside UTF-8, each glyph goes out as the
# set's byte where it has one, through the terminal's line-drawing set
# where the entry has one switched in by an escape sequence, or as its
# ASCII stand-in; never a byte of 80h-9Fh (C1 controls to a terminal in
# 8-bit mode). Typed characters of the set read back to their PC codes.
# The locale is read as the static program reads it too.
set -u
. "$(dirname "$0")/tmux_lib.sh"

# A Latin-1 locale of our own (localedef, from Debian's locales package).
need_program localedef locales
mkdir -p "$tmp/locales"
localedef -i en_US -f ISO-8859-1 "$tmp/locales/en_US.ISO-8859-1" > "$tmp/localedef.log" 2>&1 ||
    [ -d "$tmp/locales/en_US.ISO-8859-1" ] ||
    { echo "FAIL: localedef could not make en_US.ISO-8859-1 (Debian package locales): $(cat "$tmp/localedef.log")"; exit 1; }

esc=$(printf '\033')
# Ctrl-A (smiley), Ctrl-D (diamond), Ctrl-P (right triangle), then the
# Latin-1 bytes of e acute and the degree sign.
# LANG TERM ENTRY-AS-SENT
for case in "C|screen|o*>" \
    "en_US.ISO-8859-1|screen|o*>$(printf '\351\260')" \
    "C|xterm-256color|o$esc(0\`$esc(B>" \
    "POSIX|xterm-256color|o$esc(0\`$esc(B>"; do
    lang=${case%%|*}
    rest=${case#*|}
    term=${rest%%|*}
    want=${rest#*|}
    name="$lang $term"
    tmux_start locale 80 25
    tmux_cmd send-keys "export LOCPATH='$tmp/locales' LC_ALL= LANG=$lang TERM=$term" Enter
    sleep 0.1
    run_program
    wait_text "Grados......" "$name first prompt"
    tmux_cmd send-keys C-a C-d C-p
    tmux_cmd send-keys -H e9 b0
    tmux_cmd send-keys 5
    # The 5 shows once all before it was read.
    wait_until sh -c "LC_ALL=C grep -aq 'Grados[^5]*5' '$tmp/raw'" || failed "$name: the entry never showed"
    tmux_cmd send-keys C-c
    answer_exit_prompt "$name Break"
    wait_end "$name"
    LC_ALL=C grep -aq "$(printf '[\200-\237]')" "$tmp/raw" && failed "$name: a byte of 80h-9Fh was sent"
    LC_ALL=C grep -aqF "$want" "$tmp/raw" ||
        failed "$name: the entry not sent as \"$want\": $(LC_ALL=C grep -ao 'Grados.....[^*]*' "$tmp/raw" | tail -n 1 | od -An -c | tr -s ' ')"
done

# Bytes typed that start no character of the set are dropped alone, and the
# keys after them keep their meaning: in Latin-1, the UTF-8 of ß and of an
# emoji hold bytes that are C1 string introducers (9Fh, 98h), which the
# program never asks for; an 8-bit CSI still ends at its final byte. In
# UTF-8, an invalid sequence (F4h 90h ...) is refused byte by byte.
# LANG BYTES-TYPED ENTRY
for case in "en_US.ISO-8859-1|31 c3 9f 32 33 34 35 0d|12345" \
    "en_US.ISO-8859-1|31 f0 9f 98 80 32 33 0d|123" \
    "en_US.ISO-8859-1|31 9b 41 9d 90 9c 32 0d|12" \
    "en_US.ISO-8859-1|31 90 32 98 33 9d 34 9e 35 9f 36 0d|123456" \
    "C.UTF-8|31 f4 90 80 80 32 33 34 35 0d|12345"; do
    lang=${case%%|*}
    rest=${case#*|}
    bytes=${rest%%|*}
    want=${rest#*|}
    name="$lang typed $bytes"
    tmux_start locale 80 25
    tmux_cmd send-keys "export LOCPATH='$tmp/locales' LC_ALL= LANG=$lang TERM=xterm-256color" Enter
    sleep 0.1
    run_program
    wait_text "Grados......" "$name: first prompt"
    # shellcheck disable=SC2086
    tmux_cmd send-keys -H $bytes
    wait_text "Minutos....." "$name: Enter ends the entry"
    expect_eq "$name: entry" "          Grados...... $want" "$(row 10 | sed 's/ *$//')"
    tmux_cmd send-keys C-c
    answer_exit_prompt "$name Break"
    wait_end "$name"
done

finish "tmux locale"
