#!/bin/sh
# The includes between the folders of src/, read from the #include lines:
# prints the folder graph as "a -> b" lines (main is src/main.cpp) and
# fails when a folder includes one that the allowed order below does not
# let it, or when the folders include each other in a circle. The wings of
# host/ keep their own order. Within each folder named after SRC_DIR (a
# wing too: host/terminal) no circle between its modules (a module is x.h,
# x.cpp and x_internal.h), printed as "folder: a -> b" lines.
# Usage: layout_test.sh SRC_DIR [FOLDER...]
set -u
src=$1
shift

# The allowed order: each folder and the folders it may include. The
# program's own code reaches the platform only through pc/ (the Machine
# seam); only main chooses a host; the batch filter and the library run
# without the stand-in. A new folder, or a new arrow, is a row or a word
# here, with its reason.
#
# The layers, top to bottom; an include goes only downwards:
#
#     main
#     command_line   library
#     batch          lifecycle        host
#     dialogue
#     console
#     decimal
#     arithmetic
#     runtime
#     pc             io
#
# and the rows below keep the seams besides: host/ is reached from main
# alone; pc/ not from batch/, library/ or command_line/; io/ (descriptors
# and clocks) only from host/, batch/ and command_line/.
# Each row: a folder, then every folder it may include (* : any).
allowed_order='
main            *
command_line    batch dialogue decimal arithmetic runtime io
library         batch dialogue decimal arithmetic runtime
batch           dialogue decimal arithmetic runtime io
lifecycle       dialogue console decimal arithmetic runtime pc
dialogue        console decimal arithmetic runtime
console         decimal arithmetic runtime pc
decimal         arithmetic runtime
arithmetic      runtime
runtime         pc
host            pc io
pc
io
'
# The wings of host/, lowest first: a wing includes only wings before it.
host_wings="process streams charset terminfo keys terminal web"

# The quoted includes of the files named on stdin, as "file included" pairs
# (one awk for them all: the test runs in a few hundred milliseconds).
includes() {
    tr '\n' '\0' | xargs -0 -r awk '
        /^[ \t]*#[ \t]*include[ \t]*"/ {
            name = $0
            sub(/^[^"]*"/, "", name)
            sub(/".*/, "", name)
            print FILENAME, name
        }'
}

# "from to" pairs of the folders below SRC_DIR (a folder's wings count as
# the folder; main is SRC_DIR/main.cpp).
folder_edges() {
    folders=$(cd "$1" && ls -d */ 2>/dev/null | tr -d / | tr '\n' ' ')
    find "$1" -name '*.cpp' -o -name '*.h' | includes |
        awk -v top="$1/" -v folders=" $folders " '{
            file = substr($1, length(top) + 1)
            from = file ~ /\// ? substr(file, 1, index(file, "/") - 1) : "main"
            if ($2 !~ /\//) next
            to = substr($2, 1, index($2, "/") - 1)
            if (to != from && index(folders, " " to " ")) print from, to
        }' | sort -u
}

# "from to" pairs of the modules of one folder or wing (a module is x.h,
# x.cpp and x_internal.h).
module_edges() {
    folder=${1#"$src"/}  # as the includes name it: console, host/terminal
    for file in "$1"/*.cpp "$1"/*.h; do
        [ -f "$file" ] && echo "$file"
    done | includes |
        awk -v prefix="$folder/" '
            function module(path) {
                sub(/.*\//, "", path)
                sub(/\.(cpp|h)$/, "", path)
                sub(/_internal$/, "", path)
                return path
            }
            index($2, prefix) == 1 && substr($2, length(prefix) + 1) !~ /\// {
                from = module($1)
                to = module($2)
                if (from != to) print from, to
            }' | sort -u
}

# Fails, naming the circle, when the "from to" pairs on stdin hold one.
no_circle() {
    pairs=$(cat)
    [ -z "$pairs" ] && return 0
    if ! printf '%s\n' "$pairs" | tsort >/dev/null 2>"$tmp/loop"; then
        echo "circle in $1:" >&2
        sed -n 's/^tsort: //p' "$tmp/loop" >&2
        return 1
    fi
}

# "from to" pairs of host/'s wings.
wing_edges() {
    for file in "$1"/host/*/*.cpp "$1"/host/*/*.h; do
        [ -f "$file" ] && echo "$file"
    done | includes |
        awk -v top="$1/host/" '$2 ~ /^host\/[^\/]+\// {
            from = substr($1, length(top) + 1)
            from = substr(from, 1, index(from, "/") - 1)
            to = $2
            sub(/^host\//, "", to)
            to = substr(to, 1, index(to, "/") - 1)
            if (to != from) print from, to
        }' | sort -u
}

# Fails, naming each, when a "from to" pair on stdin is not in the allowed
# order.
in_order() {
    status=0
    while read -r from to; do
        row=$(printf '%s\n' "$allowed_order" | awk -v f="$from" '$1 == f { $1 = ""; print; found = 1 } END { exit !found }') || {
            echo "src/$from/ is not in the allowed order (tests/layout_test.sh): give it a row" >&2
            status=1
            continue
        }
        case " $row " in
        *" * "* | *" $to "*) ;;
        *)
            echo "$from may not include $to (it may include:${row:- nothing})" >&2
            status=1
            ;;
        esac
    done
    return $status
}

# Fails, naming each, when a wing includes one that is not before it.
wings_in_order() {
    status=0
    while read -r from to; do
        rank_from=$(echo "$host_wings" | tr ' ' '\n' | grep -nx "$from" | cut -d: -f1)
        rank_to=$(echo "$host_wings" | tr ' ' '\n' | grep -nx "$to" | cut -d: -f1)
        if [ -z "$rank_from" ] || [ -z "$rank_to" ]; then
            echo "host/$from or host/$to is not a wing of the order ($host_wings)" >&2
            status=1
        elif [ "$rank_to" -ge "$rank_from" ]; then
            echo "host/$from may not include host/$to (the wings, lowest first: $host_wings)" >&2
            status=1
        fi
    done
    return $status
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The check itself: it finds a circle (two folders that include each
# other), an include against the order (runtime including the dialogue) and
# one against the wings' order (streams including the terminal), and lets
# an include down the order pass.
mkdir -p "$tmp/circle/upper" "$tmp/circle/lower"
echo '#include "lower/b.h"' >"$tmp/circle/upper/a.h"
echo '#include "upper/a.h"' >"$tmp/circle/lower/b.h"
if folder_edges "$tmp/circle" | no_circle "the check's own example" 2>/dev/null; then
    echo "the check missed a circle between two folders" >&2
    exit 1
fi
mkdir -p "$tmp/down/dialogue" "$tmp/down/runtime" "$tmp/up/dialogue" "$tmp/up/runtime"
echo '#include "runtime/errors.h"' >"$tmp/down/dialogue/dialogue.h"
echo '#include "dialogue/dialogue.h"' >"$tmp/up/runtime/errors.h"
if ! folder_edges "$tmp/down" | in_order 2>/dev/null; then
    echo "the check refused an include down the order (dialogue -> runtime)" >&2
    exit 1
fi
if folder_edges "$tmp/up" | in_order 2>/dev/null; then
    echo "the check missed an include against the order (runtime -> dialogue)" >&2
    exit 1
fi
mkdir -p "$tmp/wings/host/streams" "$tmp/wings/host/terminal"
echo '#include "host/terminal/terminal_host.h"' >"$tmp/wings/host/streams/output_buffer.h"
if wing_edges "$tmp/wings" | wings_in_order 2>/dev/null; then
    echo "the check missed a wing including one above it (streams -> terminal)" >&2
    exit 1
fi

status=0
echo "allowed order (folder: what it may include):"
printf '%s\n' "$allowed_order" | awk 'NF { f = $1; $1 = ""; printf "  %-14s%s\n", f ":", ($0 == "" ? " nothing" : $0) }'
echo "host's wings, lowest first: $host_wings"
folder_edges "$src" | sed 's/ / -> /'
folder_edges "$src" | no_circle "the folders of src/" || status=1
folder_edges "$src" | in_order || status=1
wing_edges "$src" | sed 's/^/host: /; s/ \([^ ]*\)$/ -> \1/'
wing_edges "$src" | wings_in_order || status=1
for folder in "$@"; do
    if [ ! -d "$src/$folder" ]; then
        echo "no folder src/$folder" >&2
        status=1
        continue
    fi
    module_edges "$src/$folder" | sed "s|^|$folder: |; s| \([^ ]*\)\$| -> \1|"
    module_edges "$src/$folder" | no_circle "src/$folder/" || status=1
done
exit $status
