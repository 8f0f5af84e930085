#!/usr/bin/env bash
# The documents and the program say the same. Every text is taken from
# app/texts.h, never copied here:
#   - the README shows every text of app/texts.h but the blank ones, so a
#     new text that no document quotes fails, and explains each message
#     (each text app/texts.h gives as a failure) in its table;
#   - the documents that list what the program prints list every message:
#     the README's table, the manual page, and the players' guides, all
#     made from dist/README.txt.in (the source with @text_NAME@, and each
#     guide the build made of it);
#   - every quote in a document that looks like one of the program's lines
#     (it starts as one does, or ends as a message does) is one of them,
#     word for word.
#
#   tests/docs/check_messages.sh app/texts.h README.md MANUAL.1.in \
#       GUIDE.txt.in [--guide GUIDE.txt ...] [DOCUMENT ...]
set -uo pipefail
texts=$1 readme=$2 manual=$3 guide_source=$4
shift 4
guides=()
while [ "${1:-}" = --guide ]; do
  guides+=("$2")
  shift 2
done
documents=("$readme" "$manual" "$guide_source" "${guides[@]}" "$@")
source "$(dirname "$0")/../lib.sh"

mapfile -t names < <(text_names "$texts")
mapfile -t message_names < <(text_names "$texts" failure)
if [ "${#names[@]}" -eq 0 ] || [ "${#message_names[@]}" -eq 0 ]; then
  fail "$texts: no text or no message could be read"
  finish check_messages
fi
text() { text_of "$texts" "$1"; }
# A document's words with its lines joined, so that a text may wrap.
joined() { tr '\n' ' ' <"$1" | sed -E 's/ +/ /g'; }
squeezed() { sed -E 's/ +/ /g' <<<"$1"; }

lines=()
# The lines the program prints: each text, and the progress line whole.
for name in "${names[@]}"; do lines+=("$(text "$name")"); done
lines+=("$(text progress)$(text done)")

readme_text=$(joined "$readme")
for name in "${names[@]}"; do
  value=$(text "$name")
  [ -z "${value// /}" ] && continue
  holds "$readme shows the text $name" "$readme_text" "$(squeezed "$value")"
done

for name in "${message_names[@]}"; do
  value=$(text "$name")
  holds "$readme explains \"$value\" in its table" "$(cat "$readme")" "| \`$value\` |"
  holds "the manual page lists the message $name" "$(cat "$manual")" "@text_$name@"
  holds "the guides' source lists the message $name" "$(cat "$guide_source")" \
        "@text_$name@"
  for guide in "${guides[@]}"; do
    holds "$guide lists \"$value\"" "$(joined "$guide")" "$value"
  done
done

# How a line of the program's starts: its first two words; and how a
# message ends: its last word.
starts=() ends=()
for line in "${lines[@]}"; do
  read -r -a words <<<"$line"
  [ "${#words[@]}" -ge 2 ] && starts+=("${words[0]} ${words[1]}")
done
for name in "${message_names[@]}"; do
  read -r -a words <<<"$(text "$name")"
  ends+=("${words[${#words[@]} - 1]}")
done
is_program_line() {
  local line
  for line in "${lines[@]}"; do [ "$1" = "$line" ] && return 0; done
  return 1
}
looks_like_program_line() {
  local start end
  for end in "${ends[@]}"; do
    case $1 in *"$end") return 0 ;; esac
  done
  for start in "${starts[@]}"; do
    case $1 in "$start"*) return 0 ;; esac
  done
  return 1
}
for file in "${documents[@]}"; do
  quotes=0
  # What stands between backticks or double quotes, however it wraps; and
  # in the manual page, the argument of a .B request.
  while IFS= read -r quoted; do
    quoted=$(sed -E 's/^ +//; s/ +$//; s/\\-/-/g' <<<"$quoted")
    looks_like_program_line "$quoted" || continue
    quotes=$((quotes + 1))
    is_program_line "$quoted" ||
      fail "$file quotes \"$quoted\", which the program never prints"
  done < <(joined "$file" | grep -oE '`[^`]*`|"[^"]*"' | sed -E 's/^[`"]//; s/[`"]$//'
           sed -n 's/^\.B \([^"].*\)$/\1/p' "$file")
  pass "$file: the $quotes quotes of the program's lines are its own"
done
finish check_messages
