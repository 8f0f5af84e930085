#!/usr/bin/env bash
# Lists the tests that the last ctest run of `make test` in BUILD_DIR
# skipped, one line each with the reason the test gave: the message of a
# GoogleTest skip, or the last line that a test exiting 77 printed. Reads
# the JUnit report that run wrote (ctest --output-junit); prints nothing
# where none was skipped.
#
#   tools/skipped_tests.sh BUILD_DIR
set -uo pipefail
report="$1/Testing/ctest-run.xml"
[ -f "$report" ] || exit 0

# Each skipped test's name, a tab and its output on one line, its line
# ends as \n.
skipped=$(awk '
  function unescape(text) {
    gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text)
    gsub(/&quot;/, "\"", text); gsub(/&apos;/, "\047", text)
    gsub(/&amp;/, "\\&", text)
    return text
  }
  /<testcase / {
    name = $0
    sub(/.*<testcase name="/, "", name)
    sub(/".*/, "", name)
    skipped = $0 ~ /status="notrun"/
    inside = 0
    output = ""
    next
  }
  !skipped { next }
  /<system-out>/ { inside = 1; sub(/.*<system-out>/, "") }
  inside {
    done = sub(/<\/system-out>.*/, "")
    output = output unescape($0) "\\n"
    if (done) {
      inside = 0
      print unescape(name) "\t" output
    }
  }
' "$report")
[ -n "$skipped" ] || exit 0

echo "Skipped, with the reason each gave:"
while IFS=$'\t' read -r name output; do
  lines=$(printf '%b' "${output//%/%%}")
  reason=$(sed -n '/: Skipped$/ { n; p; q; }' <<<"$lines")
  if [ -z "$reason" ]; then
    reason=$(sed '/^[[:space:]]*$/d' <<<"$lines" | tail -n 1)
  fi
  reason=${reason#Skipped: }
  echo "  $name: ${reason:-(it gave no reason)}"
done <<<"$skipped"
