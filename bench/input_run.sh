#!/bin/sh
# The cost of input per byte: a 1 MB line of junk, then valid entries, read
# by dmsconv and by GeoConvert (Debian's geographiclib-tools, a program
# that reads lines of angles), in turn round after round, from a file and
# through a pipe. Installs geographiclib-tools when it is missing
# (tools/need-packages peers).
#
#   sh bench/input_run.sh path/to/dmsconv [rounds]
set -eu
bin=$(realpath "$1")
rounds=${2:-21}
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$here/../tools/need-packages" peers
peer=$(command -v GeoConvert)

head -c 1000000 /dev/zero | tr '\0' 'x' > "$tmp/input"
printf '\n45\n30\n30\n\n' >> "$tmp/input"
cc -O2 -o "$tmp/interleave" "$here/interleave.c"
cp "$bin" "$tmp/dmsconv"
bin=$tmp/dmsconv

echo "1 MB line, then the dialogue's entries; $rounds rounds each"
echo "from a file:"
"$tmp/interleave" "$rounds" "$tmp/input" file "$peer" "$bin"
echo "through a pipe:"
"$tmp/interleave" "$rounds" "$tmp/input" pipe "$peer" "$bin"
if command -v strace > /dev/null; then
    strace -f -c -o "$tmp/strace" "$bin" < "$tmp/input" > /dev/null 2>&1 || true
    echo "dmsconv's system calls, from the file: $(awk '$NF == "total" { print $(NF - 2) }' "$tmp/strace")"
    cat "$tmp/input" | strace -f -c -o "$tmp/strace" "$bin" > /dev/null 2>&1 || true
    echo "dmsconv's system calls, through a pipe: $(awk '$NF == "total" { print $(NF - 2) }' "$tmp/strace")"
fi
