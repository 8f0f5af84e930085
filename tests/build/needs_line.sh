#!/usr/bin/env bash
# What tools/needs.sh tells someone who is not root to run: one line that,
# pasted after nothing but itself, runs whole as root, fetches the package
# lists first (a machine that never fetched them finds nothing), and adds
# each other architecture before both where a package of it is missing:
# i386 for Wine's 32-bit half, arm64 for the ARM build's C library, each
# once.
# Played with stand-ins for id, dpkg-query, sudo, dpkg and apt-get, which
# log what they are asked and whether they ran as root.
#
#   tests/build/needs_line.sh SOURCE_DIR WORK
set -uo pipefail
source_dir=$1 work=$2
source "$(dirname "$0")/../lib.sh"
rm -rf "$work" && mkdir -p "$work/bin"
log=$work/log

stand_in() {
  printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
# Not root, unless under the stand-in sudo; nothing installed.
stand_in id 'if [ "$1" = -u ]; then echo "${AS_ROOT:-1000}"; else exec /usr/bin/id "$@"; fi'
stand_in dpkg-query 'exit 1'
stand_in sudo 'exec env AS_ROOT=0 "$@"'
stand_in dpkg "echo \"dpkg \$* (as \${AS_ROOT:-1000})\" >>$(shell_word "$log")"
stand_in apt-get "echo \"apt-get \$* (as \${AS_ROOT:-1000})\" >>$(shell_word "$log")"

# plays LEG: the line needs.sh prints for it, and what that line runs.
plays() {
  local output status line
  : >"$log"
  # shellcheck disable=SC2086 # the legs, a word each
  output=$(PATH="$work/bin:$PATH" bash "$source_dir/tools/needs.sh" $1 2>&1)
  status=$?
  check "needs.sh $1, not as root: fails, saying what to run" 1 "$status"
  line=$(sed -n 's/^  //p' <<<"$output" | tail -n 1)
  holds "needs.sh $1: the line runs whole under sudo" "$line" "sudo sh -c '"
  (cd "$work" && PATH="$work/bin:$PATH" sh -c "$line") >/dev/null 2>&1
  ran=$(cat "$log")
}

plays build
check "the line fetches the lists, then installs, both as root" \
      "apt-get update (as 0)
apt-get install --no-install-recommends build-essential cmake (as 0)" "$ran"

plays win32
check "for Wine it adds i386 first, then fetches and installs, all as root" \
      "dpkg --add-architecture i386 (as 0)
apt-get update (as 0)
apt-get install --no-install-recommends g++-mingw-w64-i686-win32 wine wine32:i386 (as 0)" \
      "$ran"

plays "win32 arm64"
check "for Wine and the ARM build it adds i386 and arm64 once each first" \
      "dpkg --add-architecture i386 (as 0)
dpkg --add-architecture arm64 (as 0)
apt-get update (as 0)
apt-get install --no-install-recommends g++-mingw-w64-i686-win32 wine wine32:i386 g++-aarch64-linux-gnu qemu-user-static libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64 (as 0)" \
      "$ran"

rm -rf "$work"
finish needs_line
