#!/bin/sh
# A whole run on a terminal (a pseudo-terminal of 80x25 of the runner's, the
# dialogue's four entries from a file) of two builds of dmsconv in turn,
# round after round, for a few terminal types: the start-up with the
# terminal's terminfo entry read, the screen drawn, the terminal given back.
#
#   sh bench/terminal_run.sh path/to/dmsconv path/to/other-dmsconv [rounds]
set -eu
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rounds=${3:-1000}
printf '45\n30\n30\n\n' > "$tmp/input"
cc -O2 -o "$tmp/interleave" "$here/interleave.c"
# Both programs from the same directory: a longer path costs the exec more.
cp "$1" "$tmp/a"
cp "$2" "$tmp/b"
for term in xterm-256color linux dumb; do
    echo "TERM=$term, $rounds rounds (a: $1, b: $2):"
    TERM=$term "$tmp/interleave" "$rounds" "$tmp/input" tty "$tmp/a" "$tmp/b"
done
