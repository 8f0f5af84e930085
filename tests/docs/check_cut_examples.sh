#!/usr/bin/env bash
# The examples of how the program cuts, as the README and the manual page
# give them ("ARCHIVE gives no file", "ARCHIVE gives sound001.wav holding
# X and sound002.wav holding Y"), carved by the built program: each must
# make exactly the files the text says, and each document must give
# examples of both kinds.
#
#   tests/docs/check_cut_examples.sh TOOL WORK DOCUMENT...
set -uo pipefail
tool=$1 work=$2
shift 2
source "$(dirname "$0")/../lib.sh"
rm -rf "$work" && mkdir -p "$work"

# A document as plain text on one line: Markdown without its backticks, a
# manual page without its macros and escapes.
plain_text() {
  case $1 in
    *.md) tr -d '`' <"$1" ;;
    *)
      sed -e '/^\.\(B\|I\) /{s/^\.[BI] //;b}' \
          -e '/^\.\(BR\|IR\|RB\|RI\) /{s/^\.[BIR][BIR] //;s/ //g;b}' \
          -e '/^\./d' "$1" | sed -e 's/\\%//g' -e 's/\\-/-/g'
      ;;
  esac | tr -s ' \n\t' '   '
}

example='x[A-Za-z]+ gives (no file|sound001\.wav holding [A-Za-z]+( and sound002\.wav holding [A-Za-z]+)?)'

for document in "$@"; do
  name=${document##*/}
  mapfile -t examples < <(plain_text "$document" | grep -oE "$example")
  kinds=$(printf '%s\n' "${examples[@]}" | grep -c 'gives no file')
  check "$name gives examples of both kinds" "yes yes" \
        "$([ "$kinds" -gt 0 ] && echo yes) $([ ${#examples[@]} -gt "$kinds" ] && echo yes)"
  for text in "${examples[@]}"; do
    archive=${text%% gives *}
    said=${text#* gives }
    game="$work/$name/$archive"
    mkdir -p "$game"
    printf '%s' "$archive" >"$game/sfx.res"
    (cd "$game" && "$tool" >/dev/null 2>&1)
    made="no file"
    if [ -n "$(ls -A "$game/SFX" 2>/dev/null)" ]; then
      made=""
      for file in "$game/SFX"/*; do
        made="$made${made:+ and }${file##*/} holding $(cat "$file")"
      done
    fi
    check "$name: $archive gives $said" "$said" "$made"
  done
done
finish cut_examples
