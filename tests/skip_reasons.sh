#!/bin/sh
# Run by ctest after the tests (CTestCustom.cmake in the build folder): each
# test that skipped, or skipped a part, with the reason it gave, which ctest's
# own summary leaves out.
#
#   sh tests/skip_reasons.sh BUILD/Testing/Temporary/LastTest.log
log=$1
# While ctest runs, its log is still the .tmp one.
[ -f "$log.tmp" ] && log=$log.tmp
[ -f "$log" ] || exit 0
out=$(mktemp)
# A gtest skip prints "FILE:LINE: Skipped" and its message on the next line;
# the test scripts print a line that begins with SKIP.
awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3; next }
    after_skipped { after_skipped = 0; print "  " name ": " ($0 == "" ? "(no reason given)" : $0); next }
    /: Skipped$/ { after_skipped = 1; next }
    /^SKIP/ { print "  " name ": " $0 }
' "$log" > "$out"
if [ -s "$out" ]; then
    echo "Skipped, and why:"
    cat "$out"
fi
rm -f "$out"
exit 0
