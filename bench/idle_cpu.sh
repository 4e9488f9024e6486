#!/bin/sh
# The program in a real terminal (tmux): processor time used while it waits
# at a prompt for 5 s, and the bytes it sends to draw the dialogue's screen
# and to echo one typed key.
#   sh bench/idle_cpu.sh path/to/dmsconv
# BENCH_TERM=xterm-256color runs the program with that TERM (one with bce,
# where a clear needs no blanks drawn).
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
command -v tmux > /dev/null || { echo "tmux is not installed"; exit 1; }
tmp=$(mktemp -d)
socket=dmsconv-bench-$$
t() { tmux -L "$socket" -f /dev/null "$@"; }
# The server's socket stays behind it unless removed.
trap 't kill-server 2> /dev/null; rm -f "$socket_path"; rm -rf "$tmp"' EXIT
socket_path=""

t new-session -d -x 80 -y 25 -c "$tmp" "env PS1='$ ' sh"
socket_path=$(t display -p '#{socket_path}')
t set-option -g status off
sleep 0.2
t pipe-pane "cat >> '$tmp/raw'"
t send-keys "${BENCH_TERM:+TERM=$BENCH_TERM }sh -c 'echo \$\$ > pid; exec \"$bin\"'" Enter
while [ ! -s "$tmp/pid" ]; do sleep 0.05; done
pid=$(cat "$tmp/pid")
until t capture-pane -p | grep -q "Grados......"; do sleep 0.05; done
sleep 0.3
size() { wc -c < "$tmp/raw" | tr -d ' '; }
command_line=$(( $(printf '%s' "${BENCH_TERM:+TERM=$BENCH_TERM }sh -c 'echo \$\$ > pid; exec \"$bin\"'" | wc -c) + 2 ))

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
start=$(date +%s.%N)
sleep 5
after=$(ticks)
end=$(date +%s.%N)
echo "idle at a prompt: $((after - before)) ticks of 1/$hz s in $(echo "$end - $start" | bc) s:" \
     "$(echo "scale=3; 100 * ($after - $before) / $hz / ($end - $start)" | bc) % of a processor"

first=$(size)
echo "bytes to draw the screen up to the first prompt: $((first - command_line)) (the shell's echo of the command line left out)"
t send-keys 4
until t capture-pane -p | grep -q "Grados...... 4"; do sleep 0.05; done
sleep 0.2
echoed=$(size)
echo "bytes to echo one typed key: $((echoed - first))"
t send-keys 5 Enter 30 Enter 30 Enter
until t capture-pane -p | grep -q "press ENTER"; do sleep 0.05; done
sleep 0.2
whole=$(size)
echo "bytes for the whole dialogue screen (to the closing prompt, keys included): $((whole - command_line))"
kill -WINCH "$pid"
sleep 0.3
echo "bytes to redraw the whole dialogue screen at once (SIGWINCH): $(($(size) - whole))"
t send-keys Enter
[ -n "${KEEP_RAW:-}" ] && cp "$tmp/raw" "$KEEP_RAW"
