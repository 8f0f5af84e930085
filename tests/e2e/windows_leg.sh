#!/usr/bin/env bash
# Runs a test of the Windows build, or tells ctest that it is skipped here
# (exit 77) and why: no Windows build was made, or Wine is not installed.
#
#   tests/e2e/windows_leg.sh TOOL.exe|none COMMAND...
set -u
exe=$1
shift
if [ ! -f "$exe" ]; then
  if command -v i686-w64-mingw32-g++-win32 >/dev/null 2>&1; then
    echo "Skipped: no Windows build at $exe (make win32 makes one)."
  else
    echo "Skipped: no Windows build here (make win32 needs i686-w64-mingw32-g++-win32: tools/needs.sh win32)."
  fi
  exit 77
fi
if ! command -v wine >/dev/null 2>&1; then
  echo "Skipped: Wine is not installed."
  exit 77
fi
exec "$@"
