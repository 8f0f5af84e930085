#!/usr/bin/env bash
# The messages a document quotes are the program's own, word for word: each
# "... Terminating..." line and the progress line it names must stand in
# app/texts.h, and the README must explain every message there.
#
#   tests/docs/check_messages.sh app/texts.h README.md [DOCUMENT...]
set -uo pipefail
texts=$1
shift
text() {
  sed -n "s/^constexpr std::string_view $1 = \"\(.*\)\";\$/\1/p" "$texts"
}
messages=("$(text missing_archive)" "$(text unreadable_archive)" \
          "$(text destination)")
progress="$(text progress)$(text done)"
status=0
for message in "${messages[@]}" "$progress"; do
  if [ -z "${message// /}" ]; then
    echo "$texts: a text could not be read"
    exit 1
  fi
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
readme=$1
for message in "${messages[@]}"; do
  grep -qF "\`$message\`" "$readme" ||
    { echo "$readme: does not explain \"$message\""; status=1; }
done
[ "$status" -eq 0 ] && echo "every message quoted is the program's own"
exit "$status"
