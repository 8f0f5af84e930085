#!/usr/bin/env bash
# The scan alone, in GB/s, over each search path, on archives of 256 MiB
# held in memory: realistic, dense and tiny, and six made to be hard for a
# scanner (near misses everywhere, "RIxF" over and over, nothing but 'R',
# long runs of 'I' and of 'F', and stretches in which the matcher never
# settles).
# The Linux build's, then the Windows build's under Wine where both are
# there. The 64-bit ARM build's runs last, under qemu's user mode, where it
# is there: each of its paths carves each archive once and is checked, not
# timed, since the emulator's speed is not an ARM processor's. The archives
# are made once, in the build tree.
#
#   tools/scan_bench.sh BUILD [BUILD_WIN32 [BUILD_AARCH64 EMULATOR]]
#
# EMULATOR is the command line that starts an ARM program here, as one
# word list (cmake/aarch64-emulator.cmake).
set -euo pipefail
build=$1
build_win32=${2:-}
build_aarch64=${3:-}
read -r -a emulator <<<"${4:-}"
data=$build/bench-data/scan
mkdir -p "$data"

args=()
for kind in realistic dense tiny near-miss rixf all-r long-i long-f unsettled; do
  archive=$data/$kind.res
  if [ ! -f "$archive" ] || [ ! -f "$data/$kind.idx" ]; then
    option=()
    [ "$kind" = realistic ] || option=("--$kind")
    "$build/make_archive" "${option[@]}" --index "$data/$kind.idx" 256M 1 \
      "$archive"
  fi
  args+=("$kind" "$archive" "$data/$kind.idx")
done

echo
echo "The scan alone: 256 MiB in memory, lent as each build's reader lends it,"
echo "writes thrown away."
echo "Linux build ($build/scan_bench):"
"$build/scan_bench" "${args[@]}"

exe=${build_win32:+$build_win32/scan_bench.exe}
export WINEDEBUG=${WINEDEBUG:--all}
echo
if [ -z "$exe" ] || [ ! -f "$exe" ]; then
  echo "Windows build: not timed, no $build_win32/scan_bench.exe (make win32)."
elif ! command -v wine >/dev/null 2>&1; then
  echo "Windows build: not timed, Wine is not installed."
else
  echo "Windows build, under Wine ($exe):"
  wine "$exe" "${args[@]}"
fi

arm=${build_aarch64:+$build_aarch64/scan_bench}
echo
if [ -z "$arm" ] || [ ! -f "$arm" ]; then
  echo "64-bit ARM build: not checked, no $build_aarch64/scan_bench (make aarch64)."
elif [ ${#emulator[@]} -eq 0 ] || ! command -v "${emulator[0]}" >/dev/null 2>&1; then
  echo "64-bit ARM build: not checked, its emulator (${emulator[0]:-none given}) is not installed."
else
  echo "64-bit ARM build, under qemu, checked only ($arm):"
  "${emulator[@]}" "$arm" --check "${args[@]}"
fi
