#!/usr/bin/env bash
# Lists the tests that the last ctest run in BUILD_DIR skipped, one line
# each with the reason the test gave: the message of a GoogleTest skip, or
# the last line a test that exits 77 printed. Prints nothing where none
# was skipped.
#
#   tools/skipped_tests.sh BUILD_DIR
set -uo pipefail
build=$1
summary="$build/Testing/ctest-run.log"
details="$build/Testing/Temporary/LastTest.log"
[ -f "$summary" ] && [ -f "$details" ] || exit 0

# The names under ctest's "did not run" heading that it marks skipped.
mapfile -t names < <(sed -n '/^The following tests did not run:/,$ {
    s/^[[:space:]]*[0-9][0-9]* - \(.*\) (Skipped)$/\1/p
  }' "$summary")
[ ${#names[@]} -gt 0 ] || exit 0

echo "Skipped, with the reason each gave:"
for name in "${names[@]}"; do
  # The output of that test in the log, between its Output: line and
  # "<end of output>".
  output=$(awk -v name="$name" '
    index($0, "\"" name "\" start time:") == 1 { mine = 1; next }
    mine && /^<end of output>$/ { exit }
    mine && started { print }
    mine && /^-+$/ { started = 1 }
  ' "$details")
  reason=$(sed -n '/: Skipped$/ { n; p; q; }' <<<"$output")
  if [ -z "$reason" ]; then
    reason=$(sed '/^[[:space:]]*$/d' <<<"$output" | tail -n 1)
  fi
  reason=${reason#Skipped: }
  echo "  $name: ${reason:-(it gave no reason)}"
done
