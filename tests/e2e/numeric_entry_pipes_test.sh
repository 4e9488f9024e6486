#!/bin/sh
# Numeric entry through the real binary on pipes: which entries are refused,
# with which report, and which are taken, at the degrees prompt.
set -u
. "$(dirname "$0")/pipes_lib.sh"

# typed | the report's rows between the entry and the next prompt (";" between
# rows, "-" for a plain "Redo from start")
while IFS='|' read -r typed report; do
    case "$report" in
    -) expect_refusal "$typed" ;;
    *) expect_refusal "$typed" "$report" ;;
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
    expect_line "entry '$typed'" "$typed\n0\n0\n\n" "$LABEL$result"
done <<'ROWS'
&HFFFF%|-1 
&HFFFFFFFF|-1 
&HFFFF&| 65535 
1.0000000596046448| 1 
ROWS

finish "numeric entry through pipes"
