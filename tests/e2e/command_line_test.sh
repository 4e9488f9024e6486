#!/bin/sh
# The command line as the GNU tools read it: -h and -V are --help and
# --version, a long name may be shortened while it stays unambiguous, short
# options may be grouped, an answering option ends the reading, "--" ends the
# options; any other argument that begins with '-' is refused on standard
# error with status 2; "-" and arguments that do not begin with '-' are
# ignored and the dialogue runs as without them.
set -u
. "$(dirname "$0")/preamble.sh"
source_dir=$(cd "$here/../.." && pwd)
version=$(sed -n 's/^project(dmsconv VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
try="Try 'dmsconv --help' for more information."
usage="Usage: dmsconv [OPTION]..."

printf '45\n30\n30\n\n' > "$tmp/in"
"$bin" < "$tmp/in" > "$tmp/plain" 2>&1

set -f
# arguments | what answers: "help", "version", "run" (the plain dialogue),
# or the refusal's first line on standard error
while IFS='|' read -r arguments wanted; do
    [ -n "$arguments" ] || continue
    wanted=${wanted#"${wanted%%[! ]*}"}
    # shellcheck disable=SC2086 # the arguments are split on purpose
    set -- $arguments
    name="dmsconv $*"
    "$bin" "$@" < "$tmp/in" > "$tmp/out" 2> "$tmp/err"
    status=$?
    case $wanted in
        help|version|run)
            [ $status -eq 0 ] || failed "$name: exit status $status"
            [ -s "$tmp/err" ] && failed "$name: standard error: $(cat "$tmp/err")"
            case $wanted in
                help) first=$usage ;;
                version) first="dmsconv $version" ;;
                run) cmp -s "$tmp/out" "$tmp/plain" || failed "$name: not the plain dialogue: $(head -c 200 "$tmp/out")"
                     continue ;;
            esac
            [ "$(head -n 1 "$tmp/out")" = "$first" ] || failed "$name: first line \"$(head -n 1 "$tmp/out")\", wanted \"$first\"" ;;
        *)
            [ $status -eq 2 ] || failed "$name: exit status $status, wanted 2"
            [ -s "$tmp/out" ] && failed "$name: standard output: $(head -c 200 "$tmp/out")"
            printf '%s\n%s\n' "$wanted" "$try" | cmp -s - "$tmp/err" || failed "$name: standard error: $(cat "$tmp/err")" ;;
    esac
done <<'EOF'
-h                      | help
--help                  | help
--he                    | help
-V                      | version
--version               | version
--vers                  | version
--v                     | version
-hV                     | help
-Vh                     | version
-h --bogus              | help
file -V                 | version
--bogus                 | dmsconv: unrecognized option '--bogus'
--bogus --help          | dmsconv: unrecognized option '--bogus'
---                     | dmsconv: unrecognized option '---'
--=                     | dmsconv: unrecognized option '--='
file --bogus            | dmsconv: unrecognized option '--bogus'
-x                      | dmsconv: invalid option -- 'x'
-xh                     | dmsconv: invalid option -- 'x'
-hx                     | help
-12                     | dmsconv: invalid option -- '1'
--help=yes              | dmsconv: option '--help' doesn't allow an argument
--vers=1                | dmsconv: option '--version' doesn't allow an argument
-                       | run
-- --bogus -h           | run
file other 45           | run
EOF
set +f

# The answers in full: every option on a line of its own in --help, which
# ends by naming the manual; the version with its copyright and licence.
help=$("$bin" --help)
for line in "  -h, --help " "  -V, --version " "Each entry keeps its own sign" "Exit status:"; do
    printf '%s\n' "$help" | grep -qF -- "$line" || failed "--help: no \"$line\""
done
[ "$(printf '%s\n' "$help" | tail -n 1)" = "The whole manual: man dmsconv" ] \
    || failed "--help does not end by naming the manual: $(printf '%s\n' "$help" | tail -n 1)"
"$bin" --version | sed -n 2,3p > "$tmp/version"
printf '%s\n' "Copyright (C) 2026 the dmsconv developers" "License MIT: <https://opensource.org/licenses/MIT>" \
    | cmp -s - "$tmp/version" || failed "--version: copyright and licence: $(cat "$tmp/version")"

# An answer that cannot be written fails with the cause.
for option in --help --version; do
    "$bin" $option > /dev/full 2> "$tmp/err"
    status=$?
    [ $status -eq 1 ] || failed "$option > /dev/full: exit status $status"
    grep -qF "dmsconv: standard output: No space left on device" "$tmp/err" || failed "$option > /dev/full: $(cat "$tmp/err")"
done

finish "command line"
