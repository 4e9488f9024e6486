#!/bin/sh
# Standard descriptors closed when the program starts: none of the
# program's own descriptors takes their place. A closed standard input is
# input that has run out; a closed standard output fails like any lost
# output (a message on standard error, status 1).
set -u
. "$(dirname "$0")/pipes_lib.sh"
cd "$tmp" || exit 1
export bin

# check NAME STATUS TEXT-IN-OUT TEXT-IN-ERR COMMAND: the command ends
# promptly (well within the timeout) with that status and those texts.
check() {
    rm -f out err
    timeout 10 sh -c "$5" < /dev/null
    status=$?
    expect_status "$1" "$2" $status
    if [ -n "$3" ] && ! grep -aqF "$3" out; then
        failed "$1: output lacks \"$3\""; od -c out | tail -n 5
    fi
    if [ -n "$4" ] && ! grep -aqF "$4" err; then
        failed "$1: standard error lacks \"$4\": $(cat err)"
    fi
    if [ -z "$4" ] && [ -s err ]; then failed "$1: standard error has $(cat err)"; fi
}

check "input closed" 0 "Input past end of file in module DMSCONV1" "" '"$bin" <&- > out 2> err'
check "input closed: the dialogue as far as its first entry" 0 "CONVERSION DE COORDENADAS" "" '"$bin" <&- > out 2> err'
check "input and error closed" 0 "Input past end of file" "" '"$bin" <&- > out 2>&-'
check "input and output closed" 1 "" "dmsconv: standard output: Bad file descriptor" '"$bin" <&- >&- 2> err'
check "all three closed" 1 "" "" '"$bin" <&- >&- 2>&-'
check "output closed, input a pipe" 1 "" "dmsconv: standard output: Bad file descriptor" \
    'printf "1\n2\n3\n\n" | "$bin" >&- 2> err'

finish "closed descriptors"
