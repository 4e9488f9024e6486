# Shared by the tests of the real binary on pipes and files:
#   . "$(dirname "$0")/pipes_lib.sh"; ...; finish "what was tested"
# Gives what preamble.sh gives ($bin, $here, $tmp, failed, at_end, finish),
# and
#   dialogue INPUT [VARIABLE=VALUE] the dialogue's output for INPUT (printf %b),
#                                  line ends as LF
#   expect_line NAME INPUT LINE [VARIABLE=VALUE]
#                                  that output has LINE as a whole line
#   expect_refusal ENTRY [REPORT]  ENTRY at the first prompt is answered with
#                                  REPORT (if any), "Redo from start", and the
#                                  prompt again
#   expect_status NAME WANTED GOT  an exit status

. "$(dirname "$0")/preamble.sh"

# The dialogue's prompts and its result label, as the program writes them.
P_DEG="          Grados...... "
P_MIN="          Minutos..... "
P_SEC="          Segundos.... "
LABEL="          Grados......"

dialogue() {
    if [ -n "${2:-}" ]; then
        printf '%b' "$1" | env "$2" "$bin" | tr -d '\r'
    else
        printf '%b' "$1" | "$bin" | tr -d '\r'
    fi
}

# Shows a dialogue's output under a failure.
show() { printf '%s\n' "$1" | sed 's/^/    |/'; }

expect_line() {
    out=$(dialogue "$2" "${4:-}")
    if ! printf '%s\n' "$out" | grep -qxF -- "$3"; then
        failed "$1: no line '$3' in:"
        show "$out"
    fi
}

expect_refusal() {
    out=$(dialogue "$1\n7\n0\n0\n\n")
    if [ -n "${2:-}" ]; then
        want=$(printf '%s\n\n%s\n%s\n%s' "$P_DEG$1" "$2" "Redo from start" "${P_DEG}7")
    else
        want=$(printf '%s\n\n%s\n%s' "$P_DEG$1" "Redo from start" "${P_DEG}7")
    fi
    case "$out" in
    *"$want"*) ;;
    *)
        failed "refusal of '$1':"
        show "$out"
        ;;
    esac
}

expect_status() {
    [ "$3" -eq "$2" ] || failed "$1: exit status $3, wanted $2"
}
