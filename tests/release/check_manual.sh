#!/usr/bin/env bash
# The manual page as readers see it: on every groff device without a
# warning, its banner's rules drawn where the device has no box-drawing
# characters (LANG=C), no stand-in glyph under mandoc, and no path,
# literal or program name split at a line's end at any common width.
#
#   tests/release/check_manual.sh PAGE
set -uo pipefail
page=$1
source "$(dirname "$0")/../lib.sh"

for device in ascii latin1 utf8 ps; do
  warnings=$(groff -man -T"$device" -ww -z "$page" 2>&1)
  if [ -z "$warnings" ]; then
    pass "groff -T$device renders the page without a warning"
  else
    fail "groff -T$device warns:" "$(head -n 5 <<<"$warnings")"
  fi
done

# What `man` shows under LANG=C: groff's ascii device, or man itself.
rule='^ *\+-{40}\+$'
for how in "groff" "man"; do
  if [ "$how" = man ]; then
    command -v man >/dev/null 2>&1 || { echo "skipped: man is not installed"; continue; }
    text=$(LANG=C LC_ALL=C MANWIDTH=80 man -l "$page" 2>&1)
  else
    text=$(LANG=C LC_ALL=C groff -man -Tascii "$page" 2>&1 | sed 's/.\x08//g')
  fi
  rules=$(grep -cE "$rule" <<<"$text")
  if [ "$rules" -eq 4 ]; then
    pass "under LANG=C ($how) the banner has its four rules of plus and minus signs"
  else
    fail "under LANG=C ($how) the banner has $rules rules, not 4"
  fi
done

standins=$(mandoc -Tascii "$page" | grep -c '<?>')
if [ "$standins" -eq 0 ]; then
  pass "mandoc -Tascii shows no stand-in glyph"
else
  fail "mandoc -Tascii shows <?> on $standins lines"
fi

# A word hyphenated at a line's end, joined again: none may be a path, a
# literal or the program's name.
for width in 60 80 120; do
  split=$(groff -man -Tutf8 -rLL="${width}n" "$page" 2>/dev/null |
    sed 's/.\x08//g' |
    awk '{ if (held != "") { print held $1; held = "" }
           if ($NF ~ /(‐|-)$/) { held = $NF; sub(/(‐|-)$/, "", held) } }' |
    grep -E '[/~=]|\.[A-Za-z0-9]|RIFF|SFX|sfx|sound|[Qq]uorvandelish')
  if [ -z "$split" ]; then
    pass "at width $width no path, literal or program name is split"
  else
    fail "at width $width these are split:" "$split"
  fi
done
finish manual
