#!/usr/bin/env bash
# The release's files as the documents count and name them are those that
# cmake/checksums.cmake requires of a whole release: the README and the
# CHANGELOG's newest entry give their number in words, and the entry names
# each kind's processor (or the zip).
#
#   tests/docs/check_release_list.sh checksums.cmake CHANGELOG README.md
set -uo pipefail
checksums=$1 changelog=$2 readme=$3
source "$(dirname "$0")/../lib.sh"
# The kinds, "WHAT:PATTERN" each, and from each WHAT the word that tells it
# apart: what follows "for", or else its last word.
mapfile -t kinds < <(sed -n 's/^.*"\([A-Z][^":]*\):[^"]*\$"[ )]*$/\1/p' "$checksums")
check "checksums.cmake names the kinds of a whole release" yes \
      "$([ ${#kinds[@]} -ge 3 ] && echo yes)"
numbers=(zero one two three four five six seven eight nine ten)
count=${numbers[${#kinds[@]}]:-${#kinds[@]}}
entry=$(awk '/^ -- /{exit} {print}' "$changelog" | tr -s ' \n' '  ')
holds "the CHANGELOG's newest entry counts $count files" "$entry" \
      "$count files and SHA256SUMS"
holds "the README counts $count files" "$(tr -s ' \n' '  ' <"$readme")" \
      "Each release has $count files and"
for kind in "${kinds[@]}"; do
  case $kind in
    *" for "*) word=${kind##* for } ;;
    *) word=${kind##* } ;;
  esac
  holds "the CHANGELOG's newest entry names the $kind ($word)" "$entry" \
        " $word"
done
finish check_release_list
