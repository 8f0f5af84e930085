#!/usr/bin/env bash
# Wine, as the tests run it, writes nothing into the user's home folder: a
# fresh prefix is made as the Makefile makes one (wineboot --init) and the
# Windows build carves in it, with HOME set to an empty folder, which must
# stay empty. Wine's menu builder would write
# menus and file types there; the Makefile's WINEDLLOVERRIDES turns it off.
# The caches stay where the test's XDG_CACHE_HOME puts them, in the build
# tree: fontconfig fills one where the system's font cache is stale.
#
#   tests/e2e/wine_home.sh TOOL.exe WORK
set -uo pipefail
exe=$1 work=$2
source "$(dirname "$0")/../lib.sh"
rm -rf "$work" && mkdir -p "$work/home" "$work/game"
printf 'junkRIFFabc' >"$work/game/sfx.res"
(
  cd "$work/game" &&
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME \
      HOME="$work/home" WINEPREFIX="$work/prefix" \
      sh -c 'timeout 300 wineboot --init && timeout 300 wine "$0" </dev/null
             timeout 120 wineserver -w; echo $? >"$1"' "$exe" "$work/waited" \
      >"$work/run.log" 2>&1
)
# Whatever Wine started in that prefix must have ended: wineserver -w
# waits for it, and a wait that runs out fails the test.
check "Wine's processes in the prefix ended within 120 s" 0 \
      "$(cat "$work/waited" 2>/dev/null)"
check "the Windows build carves in a fresh prefix" "RIFFabc" \
      "$(cat "$work/game/SFX/sound001.wav" 2>&1)"
written=$(cd "$work/home" && find . -mindepth 1 | sort | head -n 10)
check "Wine writes nothing into the home folder (WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-})" \
      "" "$written"
# The prefix is this test's own: 600 MiB that nothing else needs.
WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null
rm -rf "$work/prefix"
finish wine_home
