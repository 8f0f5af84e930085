#!/usr/bin/env bash
# The tree builds with clang as well as gcc, hardening and -Werror
# included, and the unit and end-to-end tests of that build pass.
#
#   tests/build/clang_build.sh SOURCE_DIR WORK
set -uo pipefail
source_dir=$1 work=$2
source "$(dirname "$0")/../lib.sh"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "Skipped: clang++ is not installed (tools/needs.sh tests)."
  exit 77
fi
rm -rf "$work" && mkdir -p "$work"
if cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
     -DCMAKE_CXX_COMPILER=clang++ >"$work/configure.log" 2>&1 &&
   cmake --build "$work/build" -j "$(nproc 2>/dev/null || echo 2)" \
     >"$work/build.log" 2>&1; then
  pass "the tree builds with clang++"
else
  fail "the tree builds with clang++" \
       "$(grep -E 'error|Error' "$work/configure.log" "$work/build.log" | head -n 10)"
  finish clang_build
fi
if ctest --test-dir "$work/build" -L '^(unit|e2e)$' >"$work/ctest.log" 2>&1; then
  pass "its unit and end-to-end tests pass"
else
  fail "its unit and end-to-end tests pass" \
       "$(grep -E 'Failed|\*\*\*' "$work/ctest.log" | head -n 20)"
fi
finish clang_build
