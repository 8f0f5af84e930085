#!/usr/bin/env bash
# Every C++ file of the tree is written in the style .clang-format gives,
# as clang-format 14 has it; a file that is not is named, with the first
# place clang-format would change.
#
#   tests/build/formatted.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
source "$(dirname "$0")/../lib.sh"
if ! command -v clang-format >/dev/null 2>&1; then
  echo "Skipped: clang-format is not installed (tools/needs.sh tests)."
  exit 77
fi
cd "$source_dir" || exit 1
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' file; do files+=("$file"); done \
    < <(git ls-files -z -- '*.cpp' '*.h')
else
  while IFS= read -r -d '' file; do files+=("$file"); done \
    < <(find . -name 'build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
unformatted=()
for file in "${files[@]}"; do
  if ! changes=$(clang-format --dry-run --Werror --style=file -- "$file" 2>&1); then
    unformatted+=("$file: $(printf '%s\n' "$changes" | head -n 1)")
  fi
done
if [ ${#files[@]} -eq 0 ]; then
  fail "the tree's C++ files are found" "none in $source_dir"
elif [ ${#unformatted[@]} -eq 0 ]; then
  pass "all ${#files[@]} C++ files are formatted as .clang-format says"
else
  fail "all ${#files[@]} C++ files are formatted as .clang-format says" \
       "${unformatted[@]}"
fi
finish formatted
