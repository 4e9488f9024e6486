#!/bin/sh
# A whole redirected run of dmsconv (45, 30, 30 and an empty closing entry
# from a file, output to /dev/null) against a static C program that reads
# four lines and prints one number (whole_run_anchor.c): the two run in
# turn, round after round, and the medians and their ratio are printed;
# then the system calls of one run of each, input from the file and from a
# pipe, and the instructions of one run from the file (valgrind).
#
#   sh bench/whole_run.sh path/to/dmsconv [rounds]
set -eu
bin=$(realpath "$1")
rounds=${2:-1000}
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf '45\n30\n30\n\n' > "$tmp/input"
cc -O2 -static -o "$tmp/static-c" "$here/whole_run_anchor.c"
cc -O2 -o "$tmp/interleave" "$here/interleave.c"
# Both programs from the same directory: a longer path costs the exec more.
cp "$bin" "$tmp/dmsconv"
bin=$tmp/dmsconv

echo "interleaved, $rounds rounds, input from a file:"
"$tmp/interleave" "$rounds" "$tmp/input" file "$tmp/static-c" "$bin"

syscalls() {  # how program
    if [ "$1" = pipe ]; then
        cat "$tmp/input" | strace -f -c -o "$tmp/strace" "$2" > /dev/null 2>&1 || true
    else
        strace -f -c -o "$tmp/strace" "$2" < "$tmp/input" > /dev/null 2>&1 || true
    fi
    awk '$NF == "total" { print $(NF - 2) }' "$tmp/strace"
}
if command -v strace > /dev/null; then
    echo
    printf '%-12s %12s %12s\n' "system calls" "from a file" "from a pipe"
    printf '%-12s %12s %12s\n' static-c "$(syscalls file "$tmp/static-c")" "$(syscalls pipe "$tmp/static-c")"
    printf '%-12s %12s %12s\n' dmsconv "$(syscalls file "$bin")" "$(syscalls pipe "$bin")"
fi
if command -v valgrind > /dev/null; then
    instructions() {  # program
        valgrind --tool=callgrind --callgrind-out-file="$tmp/callgrind" "$1" < "$tmp/input" > /dev/null 2> "$tmp/valgrind" || true
        awk '/Collected :/ { print $NF }' "$tmp/valgrind"
    }
    echo
    printf '%-12s %12s\n' "instructions" "from a file"
    printf '%-12s %12s\n' static-c "$(instructions "$tmp/static-c")"
    printf '%-12s %12s\n' dmsconv "$(instructions "$bin")"
fi
