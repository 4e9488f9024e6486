#!/bin/sh
# The dialogue's screen in real terminals of several sizes: text, colours,
# and the screen left standing above the shell prompt after the end.
set -u
. "$(dirname "$0")/tmux_lib.sh"

golden=$(cd "$(dirname "$0")/../golden/tmux" && pwd)

dialogue() {  # WIDTH HEIGHT GOLDEN PROMPT-ROW
    tmux_start screen "$1" "$2"
    run_program
    wait_text "Grados......" "$1x$2 first prompt"
    tmux_cmd send-keys 45 Enter
    wait_text "Minutos....." "$1x$2"
    tmux_cmd send-keys 30 Enter
    wait_text "Segundos...." "$1x$2"
    tmux_cmd send-keys 30 Enter
    wait_text "press ENTER" "$1x$2 closing prompt"
    tmux_cmd capture-pane -p > "$tmp/screen"
    head -n 23 "$tmp/screen" | diff "$golden/$3" - > "$tmp/diff" || { failed "$1x$2: screen differs"; cat "$tmp/diff"; }
    # Yellow (bright) title and prompts, light grey label, on black.
    tmux_cmd capture-pane -p -e > "$tmp/colours"
    grep -q "$(printf '\033')\\[93m *CONVERSION DE COORDENADAS" "$tmp/colours" || failed "$1x$2: title not yellow"
    grep -q "$(printf '\033')\\[93m *Grados...... 45" "$tmp/colours" || failed "$1x$2: prompt not yellow"
    grep -q "$(printf '\033')\\[37m *Valores angulares:" "$tmp/colours" || failed "$1x$2: label not light grey"
    tmux_cmd send-keys Enter
    wait_end "$1x$2"
    expect_eq "$1x$2 exit status" 0 "$status"
    wait_text DONE "$1x$2 shell after the end"
    tmux_cmd capture-pane -p > "$tmp/after_end"
    expect_eq "$1x$2 shell output row" DONE "$(sed -n "${4}p" "$tmp/after_end")"
    head -n $(($4 - 1)) "$golden/$3" > "$tmp/golden_head"
    head -n $(($4 - 1)) "$tmp/after_end" | cmp -s - "$tmp/golden_head" || failed "$1x$2: the screen did not stay after the end"
    expect_eq "$1x$2 cursor shown after the end" 1 "$(cursor_flag)"
    cmp -s "$tmp/before" "$tmp/after" || failed "$1x$2: terminal modes not given back"
}

dialogue 80 25 80x25.txt 22
dialogue 40 25 40x25.txt 24
dialogue 80 24 80x25.txt 22
dialogue 100 40 80x25.txt 22

# The mode follows the terminal's rows: the key line (Ctrl-T) sits on the
# last row of 25, 43 or 50.
for size in 80x25:25 100x45:43 100x50:50; do
    w=${size%x*}; rest=${size#*x}; h=${rest%:*}; last=${rest#*:}
    tmux_start rows "$w" "$h"
    run_program
    wait_text "Grados......" "${w}x$h"
    tmux_cmd send-keys C-t
    wait_until sh -c "tmux -L '$socket' -f /dev/null capture-pane -p | sed -n '${last}p' | grep -q '^1       2       3'" ||
        failed "${w}x$h: key line not on row $last"
    tmux_cmd send-keys C-c
    answer_exit_prompt "${w}x$h Break"
    wait_end "${w}x$h"
done

# 24-bit colour where COLORTERM says so: the VGA's exact yellow (FFFF55h)
# and light grey (AAAAAAh).
tmux_start truecolour 80 25
tmux_cmd send-keys "export COLORTERM=truecolor" Enter
run_program
wait_text "Grados......" "truecolor"
tmux_cmd capture-pane -p -e > "$tmp/colours"
grep -q "38;2;255;255;85m *CONVERSION DE COORDENADAS" "$tmp/colours" || failed "truecolor: title not VGA yellow"
grep -q "38;2;170;170;170m *Valores angulares:" "$tmp/colours" || failed "truecolor: label not VGA light grey"
tmux_cmd send-keys C-c
answer_exit_prompt "truecolor Break"
wait_end "truecolor"

# A batch job (standard input and output redirected) never touches the
# terminal: not a byte to it, its modes unchanged.
tmux_start batch 80 25
rm -f "$tmp/before" "$tmp/after" "$tmp/rc"
tmux_cmd pipe-pane "cat >> '$tmp/batch_raw'"
tmux_cmd send-keys "stty -g > before; printf '1\\n2\\n3\\n\\n' | '$bin' > out; echo \$? > rc; stty -g > after" Enter
wait_until test -s "$tmp/after" || failed "batch: the program did not end"
expect_eq "batch exit status" 0 "$(cat "$tmp/rc")"
grep -q "Valor decimal" "$tmp/out" || failed "batch: no output: $(head -c 300 "$tmp/out" | od -c | head -5)"
grep -aq "$(printf '\033')" "$tmp/batch_raw" && failed "batch: escape sequences sent to the terminal"
cmp -s "$tmp/before" "$tmp/after" || failed "batch: terminal modes changed"

finish "tmux screen"
