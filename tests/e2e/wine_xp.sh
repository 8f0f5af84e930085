#!/usr/bin/env bash
# Makes a Wine prefix of its own that reports Windows XP, for the
# end-to-end cases against the Windows build, and checks that it does.
#
#   tests/e2e/wine_xp.sh PREFIX
set -euo pipefail
export WINEPREFIX=$1
if [ ! -f "$WINEPREFIX/reports-windows-xp" ]; then
  wineboot --init >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1
  touch "$WINEPREFIX/reports-windows-xp"
fi
version=$(wine cmd /c ver 2>/dev/null | tr -d '\r')
case $version in
  *" 5.1."*) echo "Wine reports: ${version//$'\n'/}" ;;
  *) echo "Wine does not report Windows XP: ${version//$'\n'/}" >&2; exit 1 ;;
esac
