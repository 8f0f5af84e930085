#!/usr/bin/env bash
# The sizes DEVELOPING.md gives of the reader's windows and blocks and of
# the output's buffer are the code's: every "N KiB blocks" or "blocks of
# N KiB" is archive_file::read_block_size, every "N MiB windows" or "maps
# the archive N MiB at a time" its window_size, and "output buffer (N KiB)"
# output_file.cpp's output_buffer_size. A change of one fails here, naming
# each line to change with it.
#
#   tests/docs/check_sizes.sh archive_file.h output_file.cpp DEVELOPING.md
set -uo pipefail
archive_header=$1 output_source=$2 document=$3
source "$(dirname "$0")/../lib.sh"
# The bytes a constant of the code holds, where it is a product of numbers.
bytes_of() {
  local expression
  expression=$(sed -n "s/^.*constexpr std::size_t $1 = \([0-9* ]*\);.*$/\1/p" "$2")
  if [ -z "$expression" ]; then
    fail "$2 defines $1 as a product of numbers"
    echo 0
  else
    echo $((expression))
  fi
}
read_block=$(bytes_of read_block_size "$archive_header")
window=$(bytes_of window_size "$archive_header")
buffer=$(bytes_of output_buffer_size "$output_source")
# sizes WHAT BYTES UNIT PATTERN: each size PATTERN finds (its number, in
# UNIT), a line's end within it or not, is BYTES; at least one is found.
# The document on one line keeps each byte's offset, which gives its line.
sizes() {
  local what=$1 bytes=$2 unit=$3 pattern=$4 found=0 offset text number line
  local scale=1024
  [ "$unit" = MiB ] && scale=$((1024 * 1024))
  while IFS=: read -r offset text; do
    found=$((found + 1))
    number=$(grep -oE '[0-9]+' <<<"$text" | head -n1)
    line=$(($(head -c "$offset" "$document" | wc -l) + 1))
    check "$document:$line: the $what, $((bytes / scale)) $unit" \
          "$bytes" "$((number * scale))"
  done < <(tr '\n' ' ' <"$document" | grep -boE "$pattern")
  check "$document gives the $what" yes "$([ "$found" -gt 0 ] && echo yes)"
}
sizes "read block" "$read_block" KiB '[0-9]+ +KiB +blocks|blocks +of +[0-9]+ +KiB'
sizes "mapped window" "$window" MiB '[0-9]+ +MiB +windows|archive +[0-9]+ +MiB +at +a +time'
sizes "output buffer" "$buffer" KiB 'output +buffer +\([0-9]+ +KiB\)'
finish check_sizes
