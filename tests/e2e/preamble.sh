# The start every test of a real binary shares:
#   . "$(dirname "$0")/preamble.sh"; ...; finish "what was tested"
# Each test script gets the path of the program it tests as its first
# argument. Gives:
#   $bin                 that program, as an absolute path
#   $here                the tests' folder (tests/e2e)
#   $tmp                 a scratch folder, removed at the end
#   $fail                0, or 1 after a failure
#   failed MESSAGE...    a failure, named
#   at_end COMMAND       a clean-up step for the end (run before the scratch
#                        folder goes, the last one given first)
#   need_program PROGRAM PACKAGE
#                        a program the test cannot do without
#   finish NAME          the summary line and the exit status
# The end's clean-up runs also when the test is stopped (ctest's time-out,
# Ctrl-C): a stopped test fails.

. "$(dirname "$0")/need_program.sh"

bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
fail=0
end_steps=""

at_end() { end_steps="$1; $end_steps"; }
trap 'eval "$end_steps"; rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

failed() {
    echo "FAIL $*"
    fail=1
}

finish() {
    [ $fail -eq 0 ] && echo "$1: all passed"
    exit $fail
}
