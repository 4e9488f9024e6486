#!/bin/sh
# The web page beside the Linux program: the page's size, its load to the
# first prompt, key to echo and idle time in headless Chromium
# (bench/web_page.mjs), and the Linux program's time from its start in a
# real terminal (tmux, 80x25) to the first prompt on the screen.
#
#   sh bench/web_page.sh build/dmsconv build-web/dmsconv.html [RUNS]
set -u
[ $# -ge 2 ] || { echo "usage: $0 DMSCONV PAGE.html [RUNS]" >&2; exit 2; }
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
page=$2
runs=${3:-20}
top="$(cd "$(dirname "$0")/.." && pwd)"
command -v tmux > /dev/null || { echo "tmux is not installed"; exit 1; }

(cd "$top" && node bench/web_page.mjs "$page" "$runs") || exit 1

tmp=$(mktemp -d)
i=0
# One server a run, its socket in the scratch folder (removed with it).
t() { tmux -S "$tmp/socket-$i" -f /dev/null "$@"; }
trap 't kill-server 2> /dev/null; rm -rf "$tmp"' EXIT
now_ms() { date +%s%N | awk '{ printf "%.1f\n", $1 / 1000000 }'; }

# Each run: a fresh pane with a shell, then the time from typing the
# command to the prompt in the pane (polled every few milliseconds).
while [ $i -lt "$runs" ]; do
    i=$((i + 1))
    t new-session -d -x 80 -y 25 -c "$tmp" "env PS1='$ ' sh"
    t set-option -g status off
    until t capture-pane -p | grep -q '^\$'; do sleep 0.01; done
    start=$(now_ms)
    t send-keys "exec '$bin'" Enter
    until t capture-pane -p | grep -q "Grados......"; do :; done
    end=$(now_ms)
    echo "$start $end" | awk '{ print $2 - $1 }' >> "$tmp/native"
    t kill-server
done
sort -n "$tmp/native" | awk -v n="$runs" '
    { v[NR] = $1 }
    END { printf "native in tmux         min %.1f  median %.1f  max %.1f ms (%d runs, command typed to prompt shown)\n", v[1], v[int(n / 2) + 1], v[NR], n }'
