#!/usr/bin/env bash
# What the documents show of a run is what the program prints, as the
# golden file of a whole carve holds it (code page 437, read here as the
# UTF-8 a terminal shows):
#   - the README's banner, the code block after the line that ends in
#     "this banner:", is the run's first lines, the two empty ones too;
#   - the README's opening sample session prints, after "(the banner)",
#     what the run prints after the banner (blanks at a line's end aside);
#   - the manual page's example, as groff shows it in a UTF-8 terminal,
#     prints the banner and the rest of the run, all but the two empty
#     lines it says it leaves out (blanks at a line's end aside).
#
#   tests/docs/check_samples.sh GOLDEN_COMPLETED README.md MANUAL_PAGE
set -uo pipefail
golden=$1 readme=$2 manual=$3
source "$(dirname "$0")/../lib.sh"

mapfile -t run < <(iconv -f CP437 -t UTF-8 "$golden")
banner_size=13
if [ "${#run[@]}" -le "$banner_size" ]; then
  fail "$golden holds no whole run"
  finish check_samples
fi
banner=("${run[@]:0:banner_size}")
after=("${run[@]:banner_size}")
joined_lines() { printf '%s\n' "$@"; }
trimmed_lines() { printf '%s\n' "$@" | sed -E 's/ +$//'; }

# The README's banner.
shown=$(awk '/banner:$/ { want = 1; next }
             want && /^```/ { if (inside) exit; inside = 1; next }
             inside { print }' "$readme")
check "$readme's banner is the one the program prints" \
      "$(joined_lines "${banner[@]}")" "$shown"

# The README's opening sample session: the first code block, from the
# command to the next prompt.
session=$(awk '/^```/ { if (inside) exit; inside = 1; next }
               inside && started && /^\$ / { exit }
               inside && started { print }
               inside && /^\$ quorvandelish$/ { started = 1 }' "$readme")
check "$readme's opening session shows the banner, then what the run prints" \
      "  (the banner)
$(trimmed_lines "${after[@]}")" "$(sed -E 's/ +$//' <<<"$session")"

# The manual page's example, rendered, from the command to the next prompt,
# less the indent of the example.
example=$(groff -man -Tutf8 "$manual" 2>&1 | sed 's/.\x08//g' |
          awk '/^ *\$ (~\/[^ ]*\/)?quorvandelish$/ { started = 1; match($0, /^ */); indent = RLENGTH; next }
               started && /^ *\$ / { exit }
               started { print substr($0, indent + 1) }')
check "the manual page's example shows the run, less its two empty lines" \
      "$(trimmed_lines "${banner[@]:2}" "${after[@]}")" \
      "$(sed -E 's/ +$//' <<<"$example")"
finish check_samples
