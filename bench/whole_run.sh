#!/bin/sh
# A whole redirected run of dmsconv (45, 30, 30 and an empty closing entry
# from a file, output to /dev/null) against a static C program that reads
# four lines and prints one number: the two run in turn, round after
# round, and the medians and their ratio are printed; then the system calls
# of one run of each, input from the file and from a pipe.
#
#   sh bench/whole_run.sh path/to/dmsconv [rounds]
set -eu
bin=$(realpath "$1")
rounds=${2:-1000}
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf '45\n30\n30\n\n' > "$tmp/input"
cat > "$tmp/anchor.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
int main(void) {
    char line[256];
    double v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && fgets(line, sizeof line, stdin) != NULL; ++i) v[i] = atof(line);
    printf("%.7g\n", v[0] + v[1] / 60 + v[2] / 3600);
    return 0;
}
C
cc -O2 -static -o "$tmp/static-c" "$tmp/anchor.c"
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
