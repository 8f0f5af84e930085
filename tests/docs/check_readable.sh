#!/usr/bin/env bash
# Keeps Markdown documents readable: no paragraph or list item of more
# than 150 words, and no table row of more than 120 characters, which a
# reader would have to scroll. Code blocks are left alone.
#
#   tests/docs/check_readable.sh FILE...
set -uo pipefail
max_words=150
max_row=120
status=0
for file in "$@"; do
  awk -v file="$file" -v max_words="$max_words" -v max_row="$max_row" '
    function flush() {
      if (words > max_words) {
        printf "%s:%d: a paragraph of %d words (at most %d)\n",
               file, start, words, max_words
        bad = 1
      }
      words = 0
    }
    /^```/ { flush(); fenced = !fenced; next }
    fenced { next }
    /^    / && words == 0 { next }
    /^\|/ {
      flush()
      if (length($0) > max_row) {
        printf "%s:%d: a table row of %d characters (at most %d)\n",
               file, NR, length($0), max_row
        bad = 1
      }
      next
    }
    /^[ \t]*$/ || /^#/ { flush(); next }
    /^([-*]|[0-9]+\.) / { flush() }
    { if (words == 0) start = NR; words += NF }
    END { flush(); exit bad }
  ' "$file" || status=1
done
[ $status -eq 0 ] && echo "check_readable: $* read well"
exit $status
