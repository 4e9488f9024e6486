#!/bin/sh
# The dialogue through the real binary with both standard streams on pipes:
# the result line for several inputs, the refusals, an overflow in the
# formula and NO87.
set -u
. "$(dirname "$0")/pipes_lib.sh"

expect_line "45 30 30" '45\n30\n30\n\n' "$LABEL 45.50834 "
expect_line "215 32 53" '215\n32\n53\n\n' "$LABEL 215.548 "
expect_line "12 30 36" '12\n30\n36\n\n' "$LABEL 12.51 "
expect_line "-12 30 0" '-12\n30\n0\n\n' "$LABEL-11.5 "
expect_line "94 20 48" '94\n20\n48\n\n' "$LABEL 94.34666 "
expect_line "seconds keep the sum in range" '3.4E38\n0\n3.4E38\n\n' "$LABEL 3.400944E+38 "
expect_line "software arithmetic" '215\n32\n53\n\n' "$LABEL 215.548 " "NO87=1"

# Refused entries and the prompt asked again.
for entry in 12abc 1,2 1.2.3 5-3; do expect_refusal "$entry"; done
expect_refusal 1E40 Overflow
expect_refusal 1.5% "Type mismatch"
expect_refusal 40000% "Type mismatch"

# An overflow in the formula ends the program with its report.
out=$(dialogue '3.4E38\n3.4E38\n0\n\n')
status=$?
want=$(printf '%s\n\n\n\n%s' "${P_SEC}0" "Overflow in module DMSCONV1 at address 1010:00F4")
case "$out" in *"$want") ;; *) failed "overflow report:"; show "$out";; esac
case "$out" in *"Valor decimal"*) failed "overflow: the result label was shown";; esac

# NO87 with leading blanks: echoed without them, before the dialogue.
first=$(dialogue '\n\n\n\n' "NO87=   soft" | head -1)
[ "$first" = "soft" ] || failed "NO87 echo: '$first'"
first=$(dialogue '\n\n\n\n' "NO87=" | head -1)
[ "$first" = "" ] || failed "empty NO87 echoed: '$first'"

# Input that ends early.
out=$(dialogue '45\n')
case "$out" in *"Input past end of file in module DMSCONV1 at address"*) ;; *) failed "end of input:"; printf '%s\n' "$out" | tail -3;; esac

finish "dialogue through pipes"
