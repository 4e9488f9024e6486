#!/bin/sh
# The end after the screen has scrolled: the program's last line stays
# whole and the shell's next output starts on a row of its own below it.
set -u
. "$(dirname "$0")/tmux_lib.sh"

# last_line NAME PATTERN: the row above the shell's DONE matches PATTERN
# whole, and DONE is a row of its own.
last_line() {
    wait_text DONE "$1"
    tmux_cmd capture-pane -p > "$tmp/end"
    n=$(grep -nx DONE "$tmp/end" | tail -n 1 | cut -d: -f1)
    if [ -z "$n" ]; then
        failed "$1: DONE not on a row of its own: $(grep DONE "$tmp/end")"
        return
    fi
    sed -n "$((n - 1))p" "$tmp/end" | grep -qx -- "$2" ||
        failed "$1: the last line is \"$(sed -n "$((n - 1))p" "$tmp/end")\", wanted /$2/"
}

refusals() {  # COUNT: refused entries, enough to scroll the screen
    i=0
    while [ $i -lt "$1" ]; do
        tmux_cmd send-keys x Enter
        i=$((i + 1))
    done
    wait_until sh -c "tmux -L '$socket' -f /dev/null capture-pane -p | grep -c 'Redo from start' | grep -qv '^[0-3]$'" ||
        failed "refusals did not show"
}

report="Input past end of file in module DMSCONV1 at address [0-9A-F]*:[0-9A-F]*"
printf 'x\nx\nx\nx\nx\nx\n' > "$tmp/six_x"

for case in eof:80x25 eof:80x24 break:80x25 break:80x24 end:80x25 end:80x20; do
    what=${case%:*}
    size=${case#*:}
    name="$what $size"
    tmux_start last "${size%x*}" "${size#*x}"
    case $what in
    eof)
        # Six refused entries from a pipe, then the end of the input.
        run_program "< '$tmp/six_x'"
        wait_end "$name"
        last_line "$name" "$report"
        ;;
    break)
        run_program
        wait_text "Grados......" "$name"
        refusals 10
        tmux_cmd send-keys C-c
        answer_exit_prompt "$name"
        wait_end "$name"
        last_line "$name" "Hit any key to return to system"
        ;;
    end)
        run_program
        wait_text "Grados......" "$name"
        refusals 6
        tmux_cmd send-keys 1 Enter 2 Enter 3 Enter
        wait_text "press ENTER" "$name"
        tmux_cmd send-keys Enter
        wait_end "$name"
        last_line "$name" " *press ENTER to finish"
        ;;
    esac
    expect_eq "$name exit status" 0 "$status"
    cmp -s "$tmp/before" "$tmp/after" || failed "$name: terminal modes not given back"
done

finish "tmux last line"
