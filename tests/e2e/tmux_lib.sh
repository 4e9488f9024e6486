# Shared by the tmux tests: a private tmux server with one pane running sh,
# in which the program is started under `sh -c`.
#   . tmux_lib.sh; tmux_start NAME WIDTH HEIGHT; run_program; ...; tmux_end
# Gives what preamble.sh gives ($bin, $here, $tmp, failed, at_end, finish),
# and the tmux steps below.

. "$(dirname "$0")/preamble.sh"
need_program tmux tmux
need_program tput ncurses-bin
need_program ps procps

socket=""
socket_path=""
servers=0
export LC_ALL=C.UTF-8

tmux_cmd() { tmux -L "$socket" -f /dev/null "$@"; }

# The server goes with its panes' processes; its socket stays behind unless
# removed.
tmux_end() {
    [ -n "$socket" ] && tmux_cmd kill-server 2> /dev/null
    [ -n "$socket_path" ] && rm -f "$socket_path"
    socket=""
    socket_path=""
}
at_end tmux_end

# tmux_start NAME WIDTH HEIGHT
tmux_start() {
    tmux_end
    servers=$((servers + 1))
    socket="dmsconv-$1-$$-$servers"
    tmux_cmd new-session -d -x "$2" -y "$3" -c "$tmp" "env PS1='$ ' sh"
    socket_path=$(tmux_cmd display -p '#{socket_path}')
    tmux_cmd set-option -g status off
    sleep 0.1
}

# wait_until COMMAND...: up to 10 s for the command to succeed (a loaded
# machine running sanitized builds can be slow).
wait_until() {
    i=0
    while ! "$@" > /dev/null 2>&1; do
        i=$((i + 1))
        [ $i -ge 400 ] && return 1
        sleep 0.05
    done
    return 0
}

# answer_exit_prompt NAME: a key for "Hit any key to return to system",
# typed after the prompt's pause (keys typed during it are discarded).
answer_exit_prompt() {
    wait_text "Hit any key" "$1"
    # On a loaded machine the pause may outlast a first key: type again
    # until the wait takes one.
    tries=0
    while [ $tries -lt 5 ]; do
        sleep 0.4
        tmux_cmd send-keys x
        j=0
        while [ $j -lt 60 ] && ! test -s "$tmp/after"; do
            j=$((j + 1))
            sleep 0.05
        done
        test -s "$tmp/after" && return 0
        tries=$((tries + 1))
    done
}

screen_has() { tmux_cmd capture-pane -p | grep -qF -- "$1"; }
wait_text() { wait_until screen_has "$1" || failed "$2: \"$1\" never showed"; }

row() { tmux_cmd capture-pane -p | sed -n "${1}p"; }

# clear_pane: the shell clears the pane; returns once the clear has been
# drawn, so that its bytes are not in the record of the run that follows.
cleared=0
clear_pane() {
    cleared=$((cleared + 1))
    tmux_cmd send-keys "clear; echo cleared-$cleared" Enter
    wait_until row_is 1 "cleared-$cleared" || failed "the pane was not cleared"
}
row_is() { [ "$(row "$1")" = "$2" ]; }
cursor() { tmux_cmd display -p '#{cursor_x},#{cursor_y}'; }
cursor_flag() { tmux_cmd display -p '#{cursor_flag}'; }
pane_tty() { tmux_cmd display -p '#{pane_tty}'; }

# A test that cannot go on: report and end.
give_up() {
    failed "$*"
    tmux_end
    exit 1
}

# run_program [INPUT-REDIRECTION]: starts the program in the pane; its pid
# lands in $tmp/pid, its exit status in $tmp/rc, the terminal modes before
# and after in $tmp/before and $tmp/after. Raw output goes to $tmp/raw.
run_program() {
    tmux_cmd pipe-pane  # closes the pipe of a run before
    rm -f "$tmp/pid" "$tmp/rc" "$tmp/before" "$tmp/after" "$tmp/raw"
    tmux_cmd pipe-pane "cat >> '$tmp/raw'"
    tmux_cmd send-keys "ulimit -c 0; stty -g > before; sh -c 'echo \$\$ > pid; exec \"$bin\"' ${1:-}; echo \$? > rc; stty -g > after; echo DONE" Enter
    wait_until test -s "$tmp/pid" || give_up "the program did not start"
    pid=$(cat "$tmp/pid")
}

# run_program_job: as run_program, but the program and the commands after
# it are one job of the pane's shell (one process group, $pgid), so that the
# job stops and continues as a whole, as with Ctrl-Z and fg.
run_program_job() {
    tmux_cmd pipe-pane
    rm -f "$tmp/pid" "$tmp/rc" "$tmp/before" "$tmp/after" "$tmp/raw"
    tmux_cmd pipe-pane "cat >> '$tmp/raw'"
    tmux_cmd send-keys "stty -g > before; sh -c 'sh -c \"echo \\\$\\\$ > pid; exec \\\"$bin\\\"\"; echo \$? > rc; stty -g > after'; echo DONE" Enter
    wait_until test -s "$tmp/pid" || give_up "the program did not start"
    pid=$(cat "$tmp/pid")
    pgid=$(ps -o pgid= -p "$pid" | tr -d ' ')
}

# wait_end NAME: the program ended; its status is in $status.
wait_end() {
    if wait_until test -s "$tmp/after"; then
        status=$(cat "$tmp/rc")
    else
        status=none
        failed "$1: the program did not end"
        kill -KILL "$pid" 2> /dev/null
    fi
}

# ended_cleanly NAME: the program ended with status 0, the shell's next
# output (DONE) on a row of its own, the terminal's modes as before.
ended_cleanly() {
    wait_end "$1"
    expect_eq "$1 exit status" 0 "$status"
    wait_text DONE "$1 shell after the end"
    tmux_cmd capture-pane -p | grep -qx DONE || failed "$1: the shell's output not on a row of its own"
    cmp -s "$tmp/before" "$tmp/after" || failed "$1: terminal modes not given back"
}

expect_eq() {  # what wanted got
    [ "$2" = "$3" ] || failed "$1: wanted \"$2\", got \"$3\""
}

# shapes_terminal: the pane's shell runs the program as on a terminal of
# its own (not tmux) whose entry has cursor styles and gives the user's
# back (Se is DECSCUSR 0): tmux takes no styles as tmux.
shapes_terminal() {
    need_program tic ncurses-bin
    tic -x -o "$tmp/terminfo" "$(dirname "$0")/../golden/terminfo/crafted.terminfo" 2> /dev/null ||
        give_up "tic could not compile the crafted entries"
    tmux_cmd send-keys "unset TMUX; export TERMINFO='$tmp/terminfo' TERM=dmsconv-shapes" Enter
    sleep 0.1
}
