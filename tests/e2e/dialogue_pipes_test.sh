#!/bin/sh
# The dialogue through the real binary with both standard streams on pipes:
# the result line for several inputs, the refusals, an overflow in the
# formula and NO87.
set -u
bin=$1
fail=0
P_DEG="          Grados...... "
P_MIN="          Minutos..... "
P_SEC="          Segundos.... "
LABEL="          Grados......"

run() {  # input [environment entry]
    if [ -n "${2:-}" ]; then
        printf '%b' "$1" | env "$2" "$bin" | tr -d '\r'
    else
        printf '%b' "$1" | "$bin" | tr -d '\r'
    fi
}

expect_line() {  # name input wanted-line [env]
    out=$(run "$2" "${4:-}")
    if ! printf '%s\n' "$out" | grep -qxF -- "$3"; then
        echo "FAIL $1: no line '$3' in:"; printf '%s\n' "$out" | sed 's/^/    |/'; fail=1
    fi
}

expect_line "45 30 30" '45\n30\n30\n\n' "$LABEL 45.50834 "
expect_line "215 32 53" '215\n32\n53\n\n' "$LABEL 215.548 "
expect_line "12 30 36" '12\n30\n36\n\n' "$LABEL 12.51 "
expect_line "-12 30 0" '-12\n30\n0\n\n' "$LABEL-11.5 "
expect_line "94 20 48" '94\n20\n48\n\n' "$LABEL 94.34666 "
expect_line "seconds keep the sum in range" '3.4E38\n0\n3.4E38\n\n' "$LABEL 3.400944E+38 "
expect_line "software arithmetic" '215\n32\n53\n\n' "$LABEL 215.548 " "NO87=1"

# Refused entries and the prompt asked again.
for entry in 12abc 1,2 1.2.3 5-3; do
    out=$(run "$entry\n7\n0\n0\n\n")
    want=$(printf '%s\n\n%s\n%s' "$P_DEG$entry" "Redo from start" "${P_DEG}7")
    case "$out" in *"$want"*) ;; *) echo "FAIL refusal of $entry:"; printf '%s\n' "$out" | sed 's/^/    |/'; fail=1;; esac
done
for case in "1E40 Overflow" "1.5% Type mismatch" "40000% Type mismatch"; do
    entry=${case%% *}; text=${case#* }
    out=$(run "$entry\n7\n0\n0\n\n")
    want=$(printf '%s\n\n%s\n%s\n%s' "$P_DEG$entry" "$text" "Redo from start" "${P_DEG}7")
    case "$out" in *"$want"*) ;; *) echo "FAIL refusal of $entry:"; printf '%s\n' "$out" | sed 's/^/    |/'; fail=1;; esac
done

# An overflow in the formula ends the program with its report.
out=$(run '3.4E38\n3.4E38\n0\n\n')
status=$?
want=$(printf '%s\n\n\n\n%s' "${P_SEC}0" "Overflow in module DMSCONV1 at address 1010:00F4")
case "$out" in *"$want") ;; *) echo "FAIL overflow report:"; printf '%s\n' "$out" | sed 's/^/    |/'; fail=1;; esac
case "$out" in *"Valor decimal"*) echo "FAIL overflow: the result label was shown"; fail=1;; esac

# NO87 with leading blanks: echoed without them, before the dialogue.
first=$(run '\n\n\n\n' "NO87=   soft" | head -1)
[ "$first" = "soft" ] || { echo "FAIL NO87 echo: '$first'"; fail=1; }
first=$(run '\n\n\n\n' "NO87=" | head -1)
[ "$first" = "" ] || { echo "FAIL empty NO87 echoed: '$first'"; fail=1; }

# Input that ends early.
out=$(run '45\n')
case "$out" in *"Input past end of file in module DMSCONV1 at address"*) ;; *) echo "FAIL end of input:"; printf '%s\n' "$out" | tail -3; fail=1;; esac

[ $fail -eq 0 ] && echo "dialogue through pipes: all passed"
exit $fail
