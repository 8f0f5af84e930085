#!/usr/bin/env bash
# Runs a program of the x86-64 build under qemu's emulation of a processor
# that lacks some of the search's instructions, so that one the processor
# lacks stops the run: Nehalem has SSE2 and no AVX2, qemu64 is the first
# x86-64. The search must offer only the paths the processor has.
#
#   tests/build/on_cpu.sh CPU PROGRAM [ARGUMENT...]
set -uo pipefail
cpu=$1
shift
if ! command -v qemu-x86_64-static >/dev/null 2>&1; then
  echo "Skipped: qemu-x86_64-static is not installed (tools/needs.sh arm64)."
  exit 77
fi
exec qemu-x86_64-static -cpu "$cpu" "$@"
