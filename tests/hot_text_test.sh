#!/bin/sh
# cmake/hot_text.ld (written by tools/order-text) against the code: every
# function of the program it names must still be a function of PROGRAM
# (any build of today's sources that keeps its symbols). A function renamed,
# removed or given other parameters leaves a name behind that matches no
# section, and the run's code goes back to being spread over the text; this
# says so and what to run. (A function new on the run's path is not seen:
# that costs a page fault at most, never a wrong program.)
#
# Names compared without the suffixes of gcc's clones (.part.0, .lto_priv.0,
# .isra.0, ...); left out: the library's own (std::), and lambdas, whose
# names differ between compilers.
# Usage: hot_text_test.sh SCRIPT PROGRAM
set -u
script=$1
program=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The mangled names of the program's own functions in a linker script.
named_functions() {
    sed -n 's/^[[:space:]]*\*(\.text\.\(unlikely\.\|startup\.\|hot\.\)\{0,1\}\(_Z[^.)]*\).*/\2/p' "$1" | sort -u |
        while read -r name; do
            case "$name" in
            *Ul*) continue ;;  # a lambda
            esac
            case "$(echo "$name" | c++filt)" in
            std::* | __gnu_cxx::*) continue ;;
            esac
            echo "$name"
        done
}

# Names of the script missing from the symbols in $2, one a line with
# their readable form; none: nothing printed.
missing() {
    named_functions "$1" | comm -23 - "$2" | while read -r name; do
        echo "  $name  $(echo "$name" | c++filt)"
    done
}

nm "$program" | awk '{ print $NF }' | sed 's/\..*//' | sort -u >"$tmp/symbols"
if [ ! -s "$tmp/symbols" ]; then
    echo "no symbols in $program" >&2
    exit 1
fi

# The check itself finds a name the program does not have.
printf '  .text.run :\n  {\n    *(.text._ZN9DosKernel18no_such_service_99ER9Registers)\n  }\n' >"$tmp/stale.ld"
if [ -z "$(missing "$tmp/stale.ld" "$tmp/symbols")" ]; then
    echo "the check missed a function that does not exist" >&2
    exit 1
fi

count=$(named_functions "$script" | wc -l)
stale=$(missing "$script" "$tmp/symbols")
if [ -n "$stale" ]; then
    echo "$script names functions the program no longer has:"
    echo "$stale"
    echo "rewrite it for today's code: tools/order-text on a static Release build (cmake -S . -B build && cmake --build build --target dmsconv && tools/order-text build), then build again"
    exit 1
fi
echo "$script: the $count functions of the program it names all exist"
