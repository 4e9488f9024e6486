#!/bin/sh
# The includes between the folders of src/, read from the #include lines:
# prints the folder graph as "a -> b" lines (main is src/main.cpp) and
# fails when the folders include each other in a circle. Within each folder
# named after SRC_DIR the same holds for its modules (a module is x.h,
# x.cpp and x_internal.h), printed as "folder: a -> b" lines.
# Usage: layout_test.sh SRC_DIR [FOLDER...]
set -u
src=$1
shift

# "from to" pairs of one level: folders, or the modules of one folder.
folder_edges() {
    for file in "$1"/*.cpp "$1"/*.h "$1"/*/*.cpp "$1"/*/*.h; do
        [ -f "$file" ] || continue
        dir=$(dirname "$file")
        from=main
        [ "$dir" != "$1" ] && from=$(basename "$dir")
        sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/[^"]*".*/\1/p' "$file" |
            while read -r to; do
                [ "$to" != "$from" ] && [ -d "$1/$to" ] && echo "$from $to"
            done
    done | sort -u
}

module_of() { basename "$1" | sed 's/\.\(cpp\|h\)$//; s/_internal$//'; }

module_edges() {
    folder=$(basename "$1")
    for file in "$1"/*.cpp "$1"/*.h; do
        [ -f "$file" ] || continue
        from=$(module_of "$file")
        sed -n "s/^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$folder\/\([^\"]*\)\".*/\1/p" "$file" |
            while read -r header; do
                to=$(module_of "$header")
                [ "$to" != "$from" ] && echo "$from $to"
            done
    done | sort -u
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

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The check itself finds a circle: two folders that include each other.
mkdir -p "$tmp/src/upper" "$tmp/src/lower"
echo '#include "lower/b.h"' >"$tmp/src/upper/a.h"
echo '#include "upper/a.h"' >"$tmp/src/lower/b.h"
if folder_edges "$tmp/src" | no_circle "the check's own example" 2>/dev/null; then
    echo "the check missed a circle between two folders" >&2
    exit 1
fi

status=0
folder_edges "$src" | sed 's/ / -> /'
folder_edges "$src" | no_circle "the folders of src/" || status=1
for folder in "$@"; do
    if [ ! -d "$src/$folder" ]; then
        echo "no folder src/$folder" >&2
        status=1
        continue
    fi
    module_edges "$src/$folder" | sed "s/^/$folder: /; s/ \([^ ]*\)\$/ -> \1/"
    module_edges "$src/$folder" | no_circle "src/$folder/" || status=1
done
exit $status
