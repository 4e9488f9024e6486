#!/bin/sh
# The real binary with standard input and output on pipes and files: the
# bytes it writes are the golden ones.
set -u
. "$(dirname "$0")/pipes_lib.sh"

check() {  # name input golden
    printf "$2" | "$bin" > "$tmp/$1.out"
    expect_status "$1" 0 $?
    if ! cmp -s "$tmp/$1.out" "$here/../golden/transcripts/$3"; then
        failed "$1: output differs from golden/transcripts/$3"; od -c "$tmp/$1.out" | head -20
    fi
}

check unix_line_ends '\n\n\n\n' empty_entries.out
check dos_line_ends '\r\n\r\n\r\n\r\n' empty_entries.out

# Output to a file while input is a pipe.
printf '\n\n\n\n' | "$bin" > "$tmp/file.out" && cmp -s "$tmp/file.out" "$here/../golden/transcripts/empty_entries.out" \
    || failed "output to a file"

finish pipes
