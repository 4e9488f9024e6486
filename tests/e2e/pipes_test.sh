#!/bin/sh
# The real binary with standard input and output on pipes and files: the
# bytes it writes are the golden ones.
set -u
bin=$1
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

check() {  # name input golden
    printf "$2" | "$bin" > "$tmp/$1.out"
    status=$?
    if [ $status -ne 0 ]; then echo "FAIL $1: exit status $status"; fail=1; fi
    if ! cmp -s "$tmp/$1.out" "$here/golden/$3"; then
        echo "FAIL $1: output differs from golden/$3"; od -c "$tmp/$1.out" | head -20; fail=1
    fi
}

check unix_line_ends '\n\n\n\n' empty_entries.out
check dos_line_ends '\r\n\r\n\r\n\r\n' empty_entries.out

# Output to a file while input is a pipe.
printf '\n\n\n\n' | "$bin" > "$tmp/file.out" && cmp -s "$tmp/file.out" "$here/golden/empty_entries.out" \
    || { echo "FAIL output to a file"; fail=1; }

[ $fail -eq 0 ] && echo "pipes: all passed"
exit $fail
