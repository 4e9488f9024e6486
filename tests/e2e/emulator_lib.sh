# Shared by the tests that run the program in real terminal emulators on a
# virtual X display (Xvfb), typed to with xdotool:
#   . emulator_lib.sh; need_emulator PROGRAM PACKAGE; start_display
#   start_in NAME EMULATOR-COMMAND...; keys ...; end_in NAME
# The emulator runs a script that asks the terminal about itself before and
# after the program (cursor style, blinking, cursor colour, Meta), runs the
# program under strace, which keeps every byte it writes, and reads what the
# program left for the shell. What the program drew is read back by playing
# those bytes to a tmux pane of the same size: no emulator here can print
# its screen.
# Each test script gets the path of the program as its first argument.

. "$(dirname "$0")/preamble.sh"
. "$(dirname "$0")/display_lib.sh"
need_program xdotool xdotool
need_program strace strace
need_program tmux tmux
need_program perl perl-base

emulator_pid=""
export LC_ALL=C.UTF-8
# kitty and alacritty draw with OpenGL: Mesa's software renderer on Xvfb.
export LIBGL_ALWAYS_SOFTWARE=1
unset TMUX STY KITTY_WINDOW_ID ALACRITTY_WINDOW_ID MLTERM
cleanup() {
    [ -n "$emulator_pid" ] && kill "$emulator_pid" 2> /dev/null
    tmux -L "dmsconv-screen-$$" kill-server 2> /dev/null
}
at_end cleanup

# need_emulator PROGRAM PACKAGE
need_emulator() { need_program "$1" "$2"; }


# The script run in the emulator: inside.sh DIR PROGRAM. ask FILE: each
# question and its answer (in hexadecimal, up to the answer to DA, asked
# after it) as a line of FILE.
cat > "$tmp/inside.sh" << 'EOF'
d=$1
shift
# ask FILE: these questions, asked by `asked` (ask.sh, written by display_lib.sh).
ask() { asked "$1" '\033P$q q\033\\' '\033[?12$p' '\033]12;?\007' '\033[?1034$p' '\033[?1036$p'; }
. "$(dirname "$0")/ask.sh"
stty -g > "$d/modes_before"
ask "$d/before"
touch "$d/ready"
strace -qq -e trace=write -e signal=none -xx -s 1000000 -o "$d/trace" sh -c 'echo $$ > "$1/pid"; exec "$2"' sh "$d" "$@"
echo $? > "$d/rc"
stty -g > "$d/modes_after"
ask "$d/after"
# What the program left for the shell to read.
saved=$(stty -g)
stty raw -echo min 0 time 3
dd bs=256 count=1 2> /dev/null < /dev/tty | od -An -c > "$d/left"
stty "$saved"
touch "$d/done"
# Held for a screenshot until the test ends the emulator, with a prompt
# as a shell's, in the terminal's own colours.
if [ -e "$d/hold" ]; then
    printf '$ '
    sleep 30
fi
EOF

# start_in NAME COMMAND...: the emulator COMMAND (up to and with the option
# that takes the command to run, -e for most) running the script on the
# program, 80x25 where the command sets no size; its window focused for
# the keys. d is the run's folder.
start_in() {
    name=$1
    shift
    d="$tmp/$name"
    mkdir -p "$d"
    "$@" sh "$tmp/inside.sh" "$d" "$bin" > "$d/emulator.log" 2>&1 &
    emulator_pid=$!
    wait_file "$d/ready" "$name"
    # Both waits bounded: an emulator whose window never maps fails the
    # test instead of holding it.
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$emulator_pid" 2> /dev/null | head -n 1)
    if [ -n "$window" ]; then
        timeout 10 xdotool windowfocus --sync "$window" 2> /dev/null
    else
        failed "$name: its window never showed (see $d/emulator.log)"
    fi
    wait_file "$d/pid" "$name"
    sleep 0.5
}

keys() { xdotool key --delay 60 "$@"; }
typed() { xdotool type --delay 60 "$1"; }

# written: the bytes the program wrote to the terminal (not to standard
# error), from strace's record.
written() {
    perl -ne 'if (/^write\(([0-9]+), "((?:\\x[0-9a-f]{2})*)"/) { next if $1 == 2; ($h = $2) =~ s/\\x//g; print pack("H*", $h) }' "$d/trace"
}

# screen_of NAME: what the program drew, as text, replayed in a tmux pane
# of the emulator's size (80x25), into $d/screen.
screen_of() {
    written > "$d/written"
    sock="dmsconv-screen-$$"
    tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "stty raw -echo; cat '$d/written'; touch '$d/played'; sleep 30"
    wait_file "$d/played" "$1 replay"
    sleep 0.2
    tmux -L "$sock" -f /dev/null capture-pane -p > "$d/screen"
    tmux -L "$sock" -f /dev/null kill-server 2> /dev/null
}

# end_in NAME: waits for the script's end; the terminal's modes and answers
# must be as they were, and nothing left for the shell.
end_in() {
    wait_file "$d/done" "$1"
    if [ ! -e "$d/done" ]; then
        # The program is stuck: what it drew tells where.
        kill "$(cat "$d/pid")" 2> /dev/null
        screen_of "$1"
        echo "$1: the screen: $(grep -v '^ *$' "$d/screen" | tr '\n' '|')"
        kill "$emulator_pid" 2> /dev/null
        emulator_pid=""
        return
    fi
    if [ ! -e "$d/hold" ]; then
        wait "$emulator_pid" 2> /dev/null
        emulator_pid=""
    fi
    cmp -s "$d/modes_before" "$d/modes_after" || failed "$1: terminal modes not given back"
    cmp -s "$d/before" "$d/after" || { failed "$1: the terminal's answers changed"; diff "$d/before" "$d/after"; }
    [ -n "$(tr -d ' \n' < "$d/left")" ] && failed "$1: left for the shell: $(cat "$d/left")"
    [ "$(cat "$d/rc" 2> /dev/null)" = 0 ] || failed "$1: exit status $(cat "$d/rc" 2> /dev/null)"
}

# screenshot FILE: the emulator's window as PNG (ImageMagick's import),
# where DMSCONV_SHOTS names a folder to keep them in.
screenshot() {
    [ -n "${DMSCONV_SHOTS:-}" ] || return 0
    command -v import > /dev/null 2>&1 || return 0
    timeout 10 import -window "$window" "$DMSCONV_SHOTS/$1" 2> /dev/null
}

# release: the emulator held open after the run (touch $d/hold before its
# end), for a look at what the terminal shows then, closed.
release() {
    [ -n "$emulator_pid" ] && kill "$emulator_pid" 2> /dev/null
    [ -n "$emulator_pid" ] && wait "$emulator_pid" 2> /dev/null
    emulator_pid=""
}

# cell_lit COLUMN ROW [BORDER [top]]: whether any pixel of that cell of the
# window (80x25 cells filling it inside a border of that many pixels, 0 by
# default; no scroll bar), or of its upper half, is other than black.
cell_lit() {
    timeout 10 import -window "$window" "$d/shot.png" 2> /dev/null || return 1
    border=${3:-0}
    size=$(identify -format '%w %h' "$d/shot.png")
    width=$(((${size% *} - 2 * border) / 80))
    height=$(((${size#* } - 2 * border) / 25))
    x=$((border + $1 * width))
    y=$((border + $2 * height))
    [ "${4:-}" = top ] && height=$((height / 2))
    brightest=$(convert "$d/shot.png" -crop "${width}x${height}+$x+$y" +repage \
        -colorspace Gray -format '%[fx:maxima]' info:)
    [ "$brightest" != 0 ]
}

# The dialogue with Ctrl-Left, Ctrl-End and Ctrl-Right in its entries: 12,
# Ctrl-Left, 3 is 32; 45, Left, Left, Ctrl-End, 7 is 7; 36, Home,
# Ctrl-Right, 1 is 361. Dropped keys give 123, 75 and 16.
word_keys_dialogue() {
    typed 12
    keys ctrl+Left
    typed 3
    keys Return
    sleep 0.3
    typed 45
    keys Left Left ctrl+End
    typed 7
    keys Return
    sleep 0.3
    typed 36
    keys Home ctrl+Right
    typed 1
    keys Return
    sleep 0.3
}
word_keys_result="          Grados...... 32.21695"

# shapes_dialogue NAME [ENTER-KEY]: 12, 3 Ins 4 Ins, 0 (12.56667), the
# cursor looked at in both shapes (screenshots NAME-insert.png and
# NAME-overwrite.png), and once the run is over (NAME-after.png).
shapes_dialogue() {
    enter=${2:-Return}
    typed 12
    keys "$enter"
    sleep 0.3
    typed 3
    keys Insert
    sleep 0.5
    screenshot "$1-insert.png"
    typed 4
    keys Insert
    sleep 0.5
    screenshot "$1-overwrite.png"
    keys "$enter"
    sleep 0.3
    typed 0
    keys "$enter"
    sleep 0.3
    touch "$d/hold"
    keys "$enter"
    end_in "$1"
    sleep 0.3
    screenshot "$1-after.png"
    release
    screen_of "$1"
    grep -qx "          Grados...... 12.56667" "$d/screen" ||
        failed "$1: the result: $(grep -v '^ *$' "$d/screen" | tr '\n' '|')"
}

# styles_sent NAME WANTED: the cursor styles (DECSCUSR) the program sent,
# in order, as digits.
styles_sent() {
    got=$(written | grep -ao "$(printf '\033')\[[0-9] q" | tr -dc '0-9')
    [ "$got" = "$2" ] || failed "$1: cursor styles sent \"$got\", wanted \"$2\" (4 overwrite, 2 insert, then the user's)"
}

# cursor_shown COLUMN ROW BORDER SHAPE: the cell shows the cursor in that
# shape (underline: lit in its lower half only; block: lit in its upper
# half too; none: not lit), within 4 s (a loaded machine draws late).
cursor_shown() {
    tries=0
    while [ $tries -lt 20 ]; do
        case $4 in
        underline) cell_lit "$1" "$2" "$3" && ! cell_lit "$1" "$2" "$3" top && return 0 ;;
        block) cell_lit "$1" "$2" "$3" top && return 0 ;;
        none) cell_lit "$1" "$2" "$3" || return 0 ;;
        esac
        tries=$((tries + 1))
        sleep 0.2
    done
    return 1
}
