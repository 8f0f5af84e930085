#!/usr/bin/env bash
# The texts a document quotes are the program's own, word for word, and the
# README shows every text of app/texts.h but the blank ones: each
# "... Terminating..." line, in backticks in its table of messages, and the
# progress line a document names must stand in app/texts.h. A new text that
# no document quotes fails here.
#
#   tests/docs/check_messages.sh app/texts.h README.md [DOCUMENT...]
set -uo pipefail
texts=$1
shift
readme=$1
pattern='^constexpr std::string_view \([a-z][a-z0-9_]*\) = "\(.*\)";$'
mapfile -t names < <(sed -n "s/$pattern/\\1/p" "$texts")
if [ "${#names[@]}" -eq 0 ]; then
  echo "$texts: no text could be read"
  exit 1
fi
text() { sed -n "s/^constexpr std::string_view $1 = \"\(.*\)\";\$/\1/p" "$texts"; }
messages=()
for name in "${names[@]}"; do
  value=$(text "$name")
  case $value in *" Terminating...") messages+=("$value") ;; esac
done
progress="$(text progress)$(text done)"
status=0

# The README's words with its lines joined, so that a text may wrap.
readme_text=$(tr '\n' ' ' <"$readme" | sed -E 's/ +/ /g')
for name in "${names[@]}"; do
  value=$(text "$name")
  [ -z "${value// /}" ] && continue
  case $readme_text in
    *"$value"*) ;;
    *) echo "$readme: does not show the text $name, \"$value\""; status=1 ;;
  esac
done
for message in "${messages[@]}"; do
  grep -qF "\`$message\`" "$readme" ||
    { echo "$readme: does not explain \"$message\" in its table"; status=1; }
done

for file in "$@"; do
  # Every quoted message, however it wraps: the text runs up to the
  # first "Terminating..." after a capital.
  while IFS= read -r quoted; do
    known=false
    for message in "${messages[@]}"; do
      [ "$quoted" = "$message" ] && known=true
    done
    $known || { echo "$file: quotes \"$quoted\", which the program never prints"; status=1; }
  done < <(tr '\n' ' ' <"$file" | grep -oE '[A-Z][A-Za-z. ]{0,60} Terminating\.\.\.' |
           sed -E 's/ +/ /g')
  while IFS= read -r quoted; do
    [ "$quoted" = "$progress" ] ||
      { echo "$file: quotes \"$quoted\", not \"$progress\""; status=1; }
  done < <(grep -oE 'Extracting[^`"]*Done!' "$file")
done
[ "$status" -eq 0 ] && echo "every text is shown, and every message quoted is the program's own"
exit "$status"
