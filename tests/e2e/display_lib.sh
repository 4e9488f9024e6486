# A virtual X display of the test's own (Xvfb), for the tests that run the
# program in a terminal emulator:
#   . display_lib.sh; start_display [WIDTHxHEIGHT]     (1280x1024 when not given)
#   wait_file FILE NAME: waits up to 10 s for a file the terminal's script makes
# Needs preamble.sh first ($tmp, at_end, need_program). Xvfb picks a free
# display number and writes it to fd 3; DISPLAY is set to it, and the
# server ends with the test.

need_program Xvfb xvfb
xvfb_pid=""
stop_display() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2> /dev/null
}
at_end stop_display

start_display() {
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "${1:-1280x1024}x24" 3> "$tmp/display" > "$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    i=0
    while ! [ -s "$tmp/display" ] && [ $i -lt 100 ]; do
        i=$((i + 1))
        sleep 0.05
    done
    [ -s "$tmp/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$tmp/xvfb.log")"; exit 1; }
    DISPLAY=:$(cat "$tmp/display")
    export DISPLAY
}

wait_file() {  # FILE NAME
    i=0
    while ! [ -e "$1" ] && [ $i -lt 200 ]; do
        i=$((i + 1))
        sleep 0.05
    done
    [ -e "$1" ] || failed "$2: $(basename "$1") never came"
}

# ask.sh, for the script a terminal runs: asked FILE QUESTION...: each
# question and its answer in hexadecimal (up to the answer to DA, asked
# after it) as a line of FILE.
cat > "$tmp/ask.sh" << 'EOF'
asked() {
    file=$1
    shift
    saved=$(stty -g)
    stty raw -echo min 0 time 10
    for q in "$@"; do
        printf "$q\033[c" > /dev/tty
        answer=""
        while :; do
            part=$(dd bs=1 count=1 2> /dev/null < /dev/tty | od -An -tx1 | tr -d ' \n')
            [ -n "$part" ] || break
            answer="$answer $part"
            # The DA answer (Esc [ ? ... c) ends it.
            case "$answer" in *" 1b 5b 3f "*" 63") break ;; esac
        done
        printf '%s %s\n' "$q" "$answer" >> "$file"
    done
    stty "$saved"
}
EOF
