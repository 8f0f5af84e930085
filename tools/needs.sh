#!/usr/bin/env bash
# The Debian packages that each leg of the build and the tests needs: the
# one list of them. `tools/needs.sh LEG...` checks that those of the legs
# named are installed. Where some are missing it installs them with
# apt-get, saying what it installs, when it runs as root; otherwise it
# prints the one apt-get line that would and fails.
set -euo pipefail

declare -A leg_packages=(
  [build]="build-essential cmake"
  [tests]="googletest libgtest-dev bindfs fuse3 clang clang-format groff-base"
  [win32]="g++-mingw-w64-i686-win32 wine wine32:i386"
  [arm64]="g++-aarch64-linux-gnu qemu-user-static libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64"
  [console]="xvfb xdotool tmux imagemagick libx11-dev"
  [release]="dpkg-dev mandoc lintian devscripts groff zip unzip less busybox"
  [fuzz]="clang libclang-rt-14-dev"
  [bench]="hyperfine time foremost nlohmann-json3-dev"
)

if [ $# -eq 0 ]; then
  echo "usage: tools/needs.sh LEG... (legs: ${!leg_packages[*]})" >&2
  exit 2
fi

wanted=()
for leg in "$@"; do
  if [ -z "${leg_packages[$leg]+set}" ]; then
    echo "tools/needs.sh: no such leg: $leg (legs: ${!leg_packages[*]})" >&2
    exit 2
  fi
  read -r -a packages <<<"${leg_packages[$leg]}"
  wanted+=("${packages[@]}")
done

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "Not a Debian system: make sure these are installed: ${wanted[*]}"
  exit 0
fi

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = \
    "install ok installed" ]
}

missing=()
for package in "${wanted[@]}"; do
  installed "$package" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# The other architectures the missing packages are of (Wine's i386 half,
# the ARM build's C library), each named once.
foreign=()
for package in "${missing[@]}"; do
  case $package in
    *:*)
      architecture=${package##*:}
      case " ${foreign[*]} " in
        *" $architecture "*) ;;
        *) foreign+=("$architecture") ;;
      esac
      ;;
  esac
done
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  # One line to paste, which runs whole as root: after sudo, only the first
  # command of a chain would. The update comes first, since a machine whose
  # package lists were never fetched finds nothing, and a package of
  # another architecture needs that architecture added before it.
  line="apt-get update && apt-get install --no-install-recommends ${missing[*]}"
  adds=""
  for architecture in "${foreign[@]}"; do
    adds="${adds}dpkg --add-architecture $architecture && "
  done
  line="$adds$line"
  echo "Missing Debian packages for $*. Install them with:"
  echo "  sudo sh -c '$line'"
  exit 1
fi
echo "Installing the Debian packages for $*: ${missing[*]}"
for architecture in "${foreign[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
    dpkg --add-architecture "$architecture"
  fi
done
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
