#!/usr/bin/env bash
# Runs a command (the end-to-end cases against the Windows build) under
# Wine set to report Windows XP, in a prefix of its own, made on first use.
#
#   tests/e2e/wine_xp.sh PREFIX COMMAND...
set -euo pipefail
export WINEPREFIX=$1
shift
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
exec "$@"
