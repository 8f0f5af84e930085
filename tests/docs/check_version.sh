#!/usr/bin/env bash
# The documents name the release files and show the banner's title at the
# version the build makes, the one CMakeLists.txt sets: after a version
# change, each name of the old one fails here, with its file and line,
# until it is changed too. The title's words are app/texts.h's.
#
#   tests/docs/check_version.sh CMakeLists.txt app/texts.h DOCUMENT...
set -uo pipefail
cmake_lists=$1 texts=$2
shift 2
source "$(dirname "$0")/../lib.sh"
version=$(sed -n 's/^project(quorvandelish VERSION \([^ )]*\).*/\1/p' "$cmake_lists")
title=$(text_of "$texts" title)
if [ -z "$version" ] || [ -z "$title" ]; then
  fail "$cmake_lists sets no version, or $texts holds no title"
  finish check_version
fi
for file in "$@"; do
  # Each name of a release file, and each title line, as FILE:LINE: VERSION.
  mapfile -t named < <(awk -v title="$title" -v file="$file" '
    function named(v) { sub(/\.$/, "", v); printf "%s:%d: %s\n", file, FNR, v }
    {
      rest = $0
      while (match(rest, /quorvandelish(-[0-9][0-9.]*-(win32|linux)|_[0-9][0-9.]*_[a-z0-9]+[.]deb)/)) {
        name = substr(rest, RSTART, RLENGTH)
        rest = substr(rest, RSTART + RLENGTH)
        sub(/^quorvandelish[-_]/, "", name)
        sub(/[-_](win32|linux|[a-z0-9]+[.]deb)$/, "", name)
        named(name)
      }
      rest = $0
      while ((at = index(rest, title)) > 0) {
        rest = substr(rest, at + length(title))
        match(rest, /^[0-9][0-9.]*/)
        named(substr(rest, 1, RLENGTH))
      }
    }' "$file")
  stale=()
  for entry in "${named[@]}"; do
    [ "${entry##*: }" = "$version" ] || stale+=("$entry (the build makes $version)")
  done
  if [ "${#stale[@]}" -eq 0 ]; then
    pass "$file names the release at $version, each of ${#named[@]} times"
  else
    fail "$file names another version than $version" "${stale[@]}"
  fi
done
finish check_version
