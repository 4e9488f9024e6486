#!/bin/sh
# Numeric entry through the real binary on pipes: which entries are refused,
# with which report, and which are taken, at the degrees prompt.
set -u
bin=$1
fail=0
P_DEG="          Grados...... "
LABEL="          Grados......"

run() { printf '%b' "$1" | "$bin" | tr -d '\r'; }

# typed | the report's rows between the entry and the next prompt (";" between
# rows, "-" for a plain "Redo from start")
while IFS='|' read -r typed report; do
    out=$(run "$typed\n7\n0\n0\n\n")
    case "$report" in
    -) want=$(printf '%s\n\n%s\n%s' "$P_DEG$typed" "Redo from start" "${P_DEG}7") ;;
    *) want=$(printf '%s\n\n%s\n%s\n%s' "$P_DEG$typed" "$report" "Redo from start" "${P_DEG}7") ;;
    esac
    case "$out" in
    *"$want"*) ;;
    *) echo "FAIL refusal of '$typed':"; printf '%s\n' "$out" | sed 's/^/    |/'; fail=1 ;;
    esac
done <<'ROWS'
&HFFFFFFFF%|Type mismatch
&37777777777%|Type mismatch
&H-FFFFFFFF%|Type mismatch
..%|Type mismatch
.. %|-
. . &|-
&H100000000|Overflow
ROWS

# typed | the result line with minutes and seconds 0
while IFS='|' read -r typed result; do
    out=$(run "$typed\n0\n0\n\n")
    if ! printf '%s\n' "$out" | grep -qxF -- "$LABEL$result"; then
        echo "FAIL entry '$typed': no line '$LABEL$result' in:"; printf '%s\n' "$out" | sed 's/^/    |/'; fail=1
    fi
done <<'ROWS'
&HFFFF%|-1 
&HFFFFFFFF|-1 
&HFFFF&| 65535 
1.0000000596046448| 1 
ROWS

[ $fail -eq 0 ] && echo "numeric entry through pipes: all passed"
exit $fail
