#!/usr/bin/env bash
# The documents name the release files and show the banner's title at the
# version the build makes, the one CMakeLists.txt sets: after a version
# change, each name of the old one fails here until it is changed too.
#
#   tests/docs/check_version.sh CMakeLists.txt DOCUMENT...
set -uo pipefail
cmake_lists=$1
shift
source "$(dirname "$0")/../lib.sh"
version=$(sed -n 's/^project(quorvandelish VERSION \([^ )]*\).*/\1/p' "$cmake_lists")
if [ -z "$version" ]; then
  fail "$cmake_lists sets no version"
  finish check_version
fi
for file in "$@"; do
  # The release files' names, and the banner's title line.
  named=$(grep -oE 'quorvandelish(-[0-9][0-9.]*-(win32|linux)|_[0-9][0-9.]*_amd64)|Quorvandelish  v\.[0-9][0-9.]*' "$file" |
          sed -E 's/^quorvandelish[-_]//; s/[-_](win32|linux|amd64)$//; s/^Quorvandelish  v\.//' |
          sed -E 's/\.$//')
  count=$(grep -c . <<<"$named")
  [ -z "$named" ] && count=0
  check "$file names the release at $version, each of $count times" "" \
        "$(grep -vxF "$version" <<<"$named" | sort -u | tr '\n' ' ')"
done
finish check_version
