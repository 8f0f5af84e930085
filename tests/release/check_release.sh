#!/usr/bin/env bash
# Makes the release three times with `make dist`, in two folders at two
# moments and from an export of the tree without .git in a folder whose
# name has a space, a letter outside ASCII and each of [ ] $ ' * ? (as
# root, by an ordinary user with umask 077), and compares every file byte
# for byte; then opens the
# first as a player or a packager would and checks what is inside: the
# checksums, the members, the guides' line ends, the manual page, the
# .deb's fields and files, the Windows program's header, imports, version
# details and manifest, and a carve with each program as it comes out of
# its file. Then installs the Linux program from the build into a fresh
# prefix, carves with it and uninstalls it. Last, makes a release without
# the Windows and the ARM builds, which must fail and say why.
#
#   tests/release/check_release.sh SOURCE_DIR BUILD_DIR WORK VERSION \
#       ARM_LAUNCHER [LAUNCHER]
#
# ARM_LAUNCHER starts a 64-bit ARM program here, as one word list
# (cmake/aarch64-emulator.cmake); LAUNCHER, the Windows one.
#
# Each Linux release file, the tarball and the .deb of each processor, is
# checked by the same code, given its processor: the 64-bit ARM ones run
# through qemu's user mode.
#
# Exits 77 (skipped) where a tool the check needs is not installed.
set -uo pipefail
source_dir=$1 build_dir=$2 work=$3 version=$4 arm_launcher=$5 launcher=${6:-}
here=$(cd "$(dirname "$0")" && pwd)

missing=()
for tool in make cmake git tar gzip zip unzip sha256sum readelf nm objdump \
            mandoc groff dpkg dpkg-deb dpkg-parsechangelog lintian less script \
            hardening-check i686-w64-mingw32-g++-win32 aarch64-linux-gnu-g++ \
            "${arm_launcher%% *}" $launcher; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
# The ARM .deb's Depends come from Debian's ARM C library.
[ -e /usr/lib/aarch64-linux-gnu/libc.so.6 ] || missing+=("libc6:arm64")
if [ ${#missing[@]} -gt 0 ]; then
  echo "Skipped: the release check needs ${missing[*]} (tools/needs.sh release win32 arm64)."
  exit 77
fi

# The .exe runs under Wine, in the prefix the Makefile names. Run alone,
# this leg makes that prefix itself: Wine makes a prefix on its first
# start, but not the folder that holds it.
# Wine's server keeps its folder in TMPDIR, and leaves it: beside the
# prefix, as the Makefile and the other tests on that prefix take it, for
# Wine alone (the export below is made in the system's, where an ordinary
# user can reach it).
wine_in_work() {
  local folder="${WINEPREFIX:-$work/wine-prefix}.tmp"
  mkdir -p "$folder"
  env TMPDIR="$folder" "$@"
}
if [ -n "$launcher" ] && [ -n "${WINEPREFIX:-}" ] && [ ! -d "$WINEPREFIX" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  echo "making Wine's prefix $WINEPREFIX"
  wine_in_work timeout 300 wineboot --init >/dev/null 2>&1
fi

source "$here/../lib.sh"
# The bytes of a file, or of a text, as hex pairs between blanks, so that a
# search finds a needle only on a byte boundary.
hex_of_file() { od -An -v -tx1 "$1" | tr -s ' \n' '  '; echo; }
hex_of() { printf '%s' "$1" | od -An -v -tx1 | tr -s ' \n' '  '; echo; }
# The same, each byte of the text followed by a zero: UTF-16LE, as Windows
# resources store their strings.
utf16_hex_of() { hex_of "$1" | sed 's/ \([0-9a-f][0-9a-f]\)/ \1 00/g'; }
# holds_bytes WHAT HEX_OF_FILE HEX_OF_NEEDLE
holds_bytes() {
  local haystack=$2 needle
  read -r -a needle <<<"$3"
  case " $haystack " in
    *" ${needle[*]} "*) pass "$1" ;;
    *) fail "$1" "expected the bytes: ${needle[*]}" ;;
  esac
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
# The time the release must carry, found as the build finds it.
cat >"$work/epoch.cmake" <<EOF
include("$source_dir/cmake/source_date_epoch.cmake")
source_date_epoch("$source_dir" "$version" epoch)
message("\${epoch}")
EOF
epoch=$(cmake -P "$work/epoch.cmake" 2>&1)
# That is the date of the version's CHANGELOG entry, as Debian's tools read
# it, where the builder sets no SOURCE_DATE_EPOCH: a checkout and an export
# without .git carry the same.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  check "the release's time is the date of the CHANGELOG entry for $version" \
        "$(dpkg-parsechangelog -l "$source_dir/CHANGELOG" -S Timestamp \
             --offset 0 --count 1 2>&1) $version" \
        "$epoch $(dpkg-parsechangelog -l "$source_dir/CHANGELOG" -S Version \
                    --offset 0 --count 1 2>&1)"
fi

# The nested make must not take the outer one's job server.
make_release() {
  mkdir -p "$1"
  if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
      make -C "$source_dir" dist "DIST=$1" >"$1.log" 2>&1; then
    echo "make dist DIST=$1 failed:"
    cat "$1.log"
    exit 1
  fi
}
release_files() {
  (cd "$1" && ls -1 -- *.zip *.tar.gz *.deb SHA256SUMS 2>/dev/null | sort |
     tr '\n' ' ')
}
same_files() {
  local other=$1 what=$2 name
  check "$what made the same files" "$first" "$(release_files "$other")"
  for name in $first; do
    if cmp -s "$work/dist/$name" "$other/$name"; then
      pass "$name is the same byte for byte $what"
    else
      fail "$name is the same byte for byte $what"
      cmp "$work/dist/$name" "$other/$name" | sed 's/^/  /'
    fi
  done
}

make_release "$work/dist"
first=$(release_files "$work/dist")
# A second build elsewhere, later: nothing of the folder or the moment may
# reach the files.
sleep 2
make_release "$work/again/elsewhere"
same_files "$work/again/elsewhere" "when rebuilt"

# A third build from an export of the tree, as `git archive` makes one:
# the tracked and untracked files, without .git and the builds, in a folder
# whose name has a space, a letter outside ASCII and every character that
# a shell or a glob would read otherwise and that DEVELOPING.md's table of
# folder names says works (a & ran a command in windres). Its time is the
# CHANGELOG entry's, which the export carries too. As root it builds as an
# ordinary user with umask 077, who owns the export: neither who builds nor
# the umask may reach the files either.
other=$(mktemp -d "${TMPDIR:-/tmp}/quorvandelish-release-XXXXXX")
export_dir="$other/-a folder named é [x] \$y 'z' *? & (=) ! {~} %, \`b\`"
mkdir -p "$export_dir/src"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  tar -C "$source_dir" --null -T - -cf - | tar -C "$export_dir/src" -xf -
as_builder=()
what="built from an export without .git, in \"${export_dir##*/}\""
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  chown -R nobody: "$other"
  as_builder=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  what="$what, by the user nobody with umask 077"
fi
if "${as_builder[@]}" env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "HOME=$other" \
    sh -c 'umask 077 && exec make -C "$0/src" dist "DIST=$0/dist"' "$export_dir" \
    >"$work/export.log" 2>&1; then
  pass "make dist $what"
else
  fail "make dist $what (see $work/export.log)"
fi
same_files "$export_dir/dist" "$what"
check "the release files are readable by all (0644) under umask 077" "" \
      "$(cd "$export_dir/dist" && stat -c '%a %n' -- $first | grep -v '^644 ')"
rm -rf "$other"

checked=$(cd "$work/dist" && sha256sum -c SHA256SUMS)
check "sha256sum -c SHA256SUMS verifies" 0 $?
check "SHA256SUMS covers every release file" \
      "$(($(wc -w <<<"$first") - 1))" "$(grep -c ': OK$' <<<"$checked")"

# Carves a small archive in a fresh game directory with `program` (run
# through the launcher, if any) and checks the console, the status and the
# two files byte for byte. The console's newline is the platform's.
carve_sample() {
  local program=$1 launcher=$2 newline=$3 what=$4
  local game="$work/game-$what"
  rm -rf "$game" && mkdir -p "$game"
  printf 'junkRIFFabc\nRIFFdef\r\n' >"$game/sfx.res"
  # Output to a file, not a pipe: Wine's helpers would hold a pipe open.
  (cd "$game" && $launcher "$program" >"$work/console-$what.txt" </dev/null)
  check "$what: exit status" 0 $?
  # The whole console, as the tests' golden file of a completed run has it.
  local expected
  expected=$(hex_of_file "$source_dir/tests/e2e/golden/completed.txt")
  [ "$newline" = crlf ] && expected=${expected// 0a/ 0d 0a}
  check "$what: the console shows what the golden file of a whole carve holds" \
        "$expected" "$(hex_of_file "$work/console-$what.txt")"
  check "$what: sound001.wav is exact" "$(hex_of $'RIFFabc\nRIFF')" \
        "$(hex_of_file "$game/SFX/sound001.wav")"
  check "$what: sound002.wav is exact" "$(hex_of $'RIFFdef\r\n')" \
        "$(hex_of_file "$game/SFX/sound002.wav")"
  check "$what: two sounds and nothing else" "sound001.wav sound002.wav" \
        "$(ls "$game/SFX" | tr '\n' ' ' | sed 's/ $//')"
}

# The guide written for one package: it opens with the name and version,
# says what its package holds, names the words its users type, and none
# of those of another package. A needle that starts with ! must be absent.
expect_guide() {
  local file=$1 what=$2 text title needle
  shift 2
  text=$(tr -d '\r' <"$file")
  title="Quorvandelish $version"
  check "$what: opens with the name and version, underlined" \
        "$title"$'\n'"$(printf '%*s' ${#title} '' | tr ' ' '=')" \
        "$(head -n2 <<<"$text")"
  for needle in "$@"; do
    if [ "${needle#!}" != "$needle" ]; then
      lacks "$what: does not say \"${needle#!}\"" "$text" "${needle#!}"
    else
      holds "$what: says \"$needle\"" "$text" "$needle"
    fi
  done
}

# No build path reaches a program: neither the source tree nor the folder
# the release was built in.
expect_no_paths() {
  local path
  for path in "$source_dir" "$work"; do
    if grep -qaF -- "$path" "$1"; then
      fail "$1 names no build path: it names $path"
    else
      pass "$1 names no build path ($path)"
    fi
  done
}

every_lf_after_cr() {
  local hex
  hex=$(hex_of_file "$2")
  if grep -qE '(^|[^d] |[^0]d )0a' <<<"$hex"; then
    fail "$1: a line ends in a bare LF"
  else
    pass "$1"
  fi
}

name="quorvandelish-$version"

# The copyright file a player reads in the zip and the tarball: the terms
# of dist/copyright, whole, as prose under the program's name, without the
# machine-readable fields the .deb's copy keeps for Debian's tools.
expect_copyright_prose() {
  local text terms name contact
  text=$(tr -d '\r' <"$1")
  terms=$(sed -n '/^License: /,/^[^ ]/{/^ /p}' "$source_dir/dist/copyright" |
          sed 's/^ //; s/^\.$//')
  name=$(sed -n 's/^Upstream-Name: //p' "$source_dir/dist/copyright")
  contact=$(sed -n 's/^Upstream-Contact: //p' "$source_dir/dist/copyright")
  check "$2 opens with the program's name, underlined" \
        "$name"$'\n'"${name//?/=}" "$(head -n 2 <<<"$text")"
  holds "$2 holds the terms of dist/copyright, whole" "$text" "$terms"
  holds "$2 names whom to write to" "$text" "Contact: $contact"
  lacks "$2 has no machine-readable fields" "$text" "Format: "
  lacks "$2 has no Files: field" "$text" "Files: "
}

# The guide's remedies, typed where it says: check_remedies.sh GUIDE WHAT ...
run_remedies() {
  local output
  output=$(bash "$here/check_remedies.sh" "$@" 2>&1)
  check "$2: every remedy its guide gives as a command works as typed" 0 $?
  printf '%s\n' "$output" | grep -v '^ok: ' | sed 's/^/  /'
}

# The Linux archive: one folder named as the tarball is, holding the
# program, its guide and the manual page. Unpacked beside a README.txt of
# the user's, it leaves that file alone.
#   check_tarball PROCESSOR MACHINE LAUNCHER TREE KERNEL WORDS
# PROCESSOR as the tarball's name has it, MACHINE as readelf names it, the
# LAUNCHER that runs its program here (none for this machine's own), the
# folder of make dist's build TREE, and the oldest KERNEL and the WORDS
# for the processor that its guide says.
check_tarball() {
  local processor=$1 machine=$2 launcher=$3 tree=$4 kernel=$5 words=$6
  local tarball="$work/dist/$name-linux-$processor.tar.gz"
  local folder="$name-linux-$processor" unpacked="$work/linux-$processor"
  local what="the $processor tarball"
  check "$folder.tar.gz holds one folder with COPYRIGHT, README.txt, the manual page and the program, in that order" \
        "$folder/ $folder/COPYRIGHT $folder/README.txt $folder/quorvandelish.1 $folder/quorvandelish" \
        "$(tar -tzf "$tarball" | tr '\n' ' ' | sed 's/ $//')"
  # Owned 0/0 with no names, folders and programs 0755, other files 0644.
  local strays
  strays=$(tar -tvzf "$tarball" |
    grep -vE '^(drwxr-xr-x 0/0 .*/|-rwxr-xr-x 0/0 .*/quorvandelish|-rw-r--r-- 0/0 .*[^/])$')
  check "$what's members are owned 0/0, with no names, at fixed modes" "" "$strays"
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  printf "the user's own\n" >"$unpacked/README.txt"
  tar -C "$unpacked" -xzf "$tarball"
  check "$what unpacks" 0 $?
  check "unpacking $what leaves a README.txt beside it alone" \
        "the user's own" "$(cat "$unpacked/README.txt")"
  if grep -q $'\r' "$unpacked/$folder/README.txt"; then
    fail "the Linux guide has LF line ends only: it holds a CR"
  else
    pass "the Linux guide has LF line ends only"
  fi
  expect_guide "$unpacked/$folder/README.txt" "$what's guide" \
    "What is in this archive" "./quorvandelish" "man ./quorvandelish.1" \
    "sha256sum -c" "!quorvandelish.exe" "!double-click" "!certutil" \
    "!Program Files" "any $words Linux with kernel $kernel or later" \
    "uname -m prints $processor." "Exec format error" \
    "${linux_guide_needles[@]}"
  carve_sample "$unpacked/$folder/quorvandelish" "$launcher" lf "$processor-tarball"
  # The guide's remedies, typed in the unpacked folder.
  if [ -z "$launcher" ]; then
    run_remedies "$unpacked/$folder/README.txt" "$what" \
      "$unpacked/$folder" "$unpacked/$folder" "$work/remedies-$processor"
  else
    echo "skipped: $what's remedies, typed as the guide gives them, start the program itself, which runs here under $launcher only"
  fi
  # The cuts the README and the tarball's own manual page describe, made
  # by the tarball's program.
  local cut_output program=$unpacked/$folder/quorvandelish
  if [ -n "$launcher" ]; then
    # The cut examples start the program by its name: through the emulator.
    program="$work/run-$processor"
    printf '#!/bin/sh\nexec %s %s "$@"\n' "$launcher" \
      "$(shell_word "$unpacked/$folder/quorvandelish")" >"$program"
    chmod +x "$program"
  fi
  cut_output=$(bash "$here/../docs/check_cut_examples.sh" \
    "$program" "$work/cut-examples-$processor" \
    "$source_dir/README.md" "$unpacked/$folder/quorvandelish.1" 2>&1)
  check "$what's program cuts as the README and its manual page say" 0 $?
  printf '%s\n' "$cut_output" | grep -v '^ok: ' | sed 's/^/  /'
  # The tarball's manual page shows the run as the program prints it.
  local samples_output sums_line static elf symbols root page lint shown section
  samples_output=$(bash "$here/../docs/check_samples.sh" \
    "$source_dir/tests/e2e/golden/completed.txt" "$source_dir/README.md" \
    "$unpacked/$folder/quorvandelish.1" 2>&1)
  check "$what's manual page shows the banner and the run as printed" 0 $?
  printf '%s\n' "$samples_output" | grep -v '^ok: ' | sed 's/^/  /'
  # Its check of the download, typed beside the one file downloaded.
  sums_line=$(grep -o 'sha256sum -c --ignore-missing SHA256SUMS' \
                "$unpacked/$folder/README.txt")
  rm -rf "$work/download-$processor" && mkdir -p "$work/download-$processor"
  cp "$tarball" "$work/dist/SHA256SUMS" "$work/download-$processor/"
  check "$what's guide: \"$sums_line\" passes beside the tarball alone" \
        "yes 0" "$([ -n "$sums_line" ] && echo yes) $(cd "$work/download-$processor" &&
                  bash -c "$sums_line" >/dev/null 2>&1; echo $?)"
  # Where sha256sum is BusyBox's, which knows no --ignore-missing, the
  # line that checks one file, as the guide gives it and, for the x86_64
  # tarball, as the README gives it for BusyBox and for a Mac's shasum
  # (Debian's is the same Perl program), each typed beside the tarball.
  local one_file readme_busybox readme_mac tar_name=${tarball##*/}
  typed_in() {
    (cd "$work/download-$processor" && PATH="${1:+$1:}$PATH" bash -c "$2" 2>&1; echo "status $?")
  }
  one_file=$(grep -o "grep '.*' SHA256SUMS | sha256sum -c -" "$unpacked/$folder/README.txt")
  readme_busybox=$(tr -d '`' <"$source_dir/README.md" | grep -o "grep '.*' SHA256SUMS | sha256sum -c -")
  readme_mac=$(tr -d '`' <"$source_dir/README.md" | grep -o "grep '.*' SHA256SUMS | shasum -a 256 -c -")
  if command -v busybox >/dev/null 2>&1; then
    mkdir -p "$work/busybox"
    ln -sf "$(command -v busybox)" "$work/busybox/sha256sum"
    ln -sf "$(command -v busybox)" "$work/busybox/grep"
    check "$what's guide: its line for BusyBox checks the tarball" \
          "$tar_name: OK status 0" "$(typed_in "$work/busybox" "$one_file" | tr '\n' ' ' | sed 's/ $//')"
    if [ "$processor" = x86_64 ]; then
      check "the README's line for BusyBox checks the x86_64 tarball" \
            "$tar_name: OK status 0" "$(typed_in "$work/busybox" "$readme_busybox" | tr '\n' ' ' | sed 's/ $//')"
    fi
  else
    echo "skipped: the checksum lines for BusyBox (busybox is not installed: tools/needs.sh release)"
  fi
  if [ "$processor" = x86_64 ] && command -v shasum >/dev/null 2>&1; then
    check "the README's line for a Mac checks a file (here the tarball)" \
          "$tar_name: OK status 0" \
          "$(typed_in "" "${readme_mac/quorvandelish-$version-win32.zip/"$tar_name"}" | tr '\n' ' ' | sed 's/ $//')"
  fi
  expect_no_paths "$unpacked/$folder/quorvandelish"
  expect_copyright_prose "$unpacked/$folder/COPYRIGHT" "$what's COPYRIGHT"

  # The tarball's program is static-pie: no interpreter, no shared library,
  # and the hardening of the dynamic one (read from the program as the
  # release build made it, before it was stripped).
  static="$unpacked/$folder/quorvandelish"
  elf=$(readelf -h -l -d "$static")
  check "$what's program is for $machine" "$machine" \
        "$(sed -n 's/^ *Machine: *//p' <<<"$elf")"
  check "$what's program is position-independent" "DYN" \
        "$(sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p' <<<"$elf")"
  lacks "$what's program has no interpreter" "$elf" "INTERP"
  lacks "$what's program needs no shared library" "$elf" "(NEEDED)"
  holds "$what's program has read-only relocations" "$elf" "GNU_RELRO"
  check "$what's program binds at start" "BIND_NOW" \
        "$(grep -o '(FLAGS).*BIND_NOW' <<<"$elf" | grep -o BIND_NOW)"
  symbols=$(nm "$work/dist/$tree/static/quorvandelish")
  check "$what's program has the stack protector" yes \
        "$(grep -qE ' __stack_chk_fail$' <<<"$symbols" && echo yes)"
  check "$what's program has fortified calls" yes \
        "$(grep -qE ' __[a-z]+_chk$' <<<"$symbols" && echo yes)"

  # It runs in an empty root: a folder that holds only the program and an
  # archive, with no C library, no locale and no /proc.
  if [ "$(id -u)" -eq 0 ]; then
    root="$work/empty-root-$processor"
    rm -rf "$root" && mkdir -p "$root"
    cp "$static" "$root/"
    # A foreign program runs there through a static emulator, copied in.
    local emulator=() made="quorvandelish sfx.res" run
    if [ -n "$launcher" ]; then
      read -r -a emulator <<<"$launcher"
      cp "$(command -v "${emulator[0]}")" "$root/"
      made="quorvandelish ${emulator[0]##*/} sfx.res"
      emulator=("/${emulator[0]##*/}")
    fi
    printf 'junkRIFFabc\nRIFFdef\r\n' >"$root/sfx.res"
    # The second run replaces the sounds of the first, which without /proc
    # takes the way that opens each name after looking at it.
    for run in first second; do
      [ "$run" = second ] &&
        printf 'an older and much longer sound' >"$root/SFX/sound001.wav"
      chroot "$root" "${emulator[@]}" /quorvandelish >"$work/console-chroot.txt"
      check "$what: in an empty root, $run run: exit status" 0 $?
      check "$what: in an empty root, $run run: both sounds are exact" \
            "$(hex_of $'RIFFabc\nRIFF'):$(hex_of $'RIFFdef\r\n')" \
            "$(hex_of_file "$root/SFX/sound001.wav"):$(hex_of_file "$root/SFX/sound002.wav")"
    done
    check "$what: in an empty root, nothing else is made" \
          "$(tr ' ' '\n' <<<"SFX SFX/sound001.wav SFX/sound002.wav $made" | sort | tr '\n' ' ' | sed 's/ $//')" \
          "$(cd "$root" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ' | sed 's/ $//')"
  else
    echo "skipped: $what's run in an empty root (chroot needs root)"
  fi

  # The manual page renders without a warning, and has its sections.
  page="$unpacked/$folder/quorvandelish.1"
  # Its example starts the program where the tarball unpacked it, in the
  # home folder: the command, with ~ for HOME, is the program's path.
  local typed
  typed=$(mandoc -T utf8 "$page" | sed 's/.\x08//g' |
          awk '/^ *\$ cd / { getline; sub(/^ *\$ /, ""); print; exit }')
  check "$what's manual page starts the program as the tarball unpacked it" \
        "$unpacked/$folder/quorvandelish" "${typed/#\~/"$unpacked"}"
  lint=$(mandoc -T lint -W warning "$page" 2>&1)
  check "mandoc -T lint finds nothing in $what's manual page" "0:" "$?:$lint"
  # As plain text: no overstruck bold or underline, single blanks.
  shown=$(mandoc -T utf8 "$page" | sed 's/.\x08//g' | tr -s ' ')
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS FILES \
                 EXAMPLES "SEE ALSO"; do
    check "$what's manual page has a $section section" yes \
          "$(grep -qx "$section" <<<"$shown" && echo yes)"
  done
  local message_name message manual
  while IFS= read -r message_name; do
    message=$(text_of "$source_dir/app/texts.h" "$message_name")
    holds "$what's manual page explains \"$message\"" "$shown" "$message"
  done < <(text_names "$source_dir/app/texts.h" failure)
  # Every groff device, LANG=C, and the widths readers use.
  if manual=$(bash "$here/check_manual.sh" "$page" 2>&1); then
    pass "$what's manual page renders on every device, with no literal split"
  else
    fail "$what's manual page renders on every device, with no literal split"
  fi
  echo "$manual" | sed 's/^/  manual: /'
}

# The .deb of one processor: its fields, its files, and the program it
# installs.
#   check_deb ARCHITECTURE MACHINE LAUNCHER WORDS
# ARCHITECTURE as Debian names it, MACHINE as readelf names the program's,
# the LAUNCHER that runs its program here (none for this machine's own)
# and the WORDS for the processor that its guide says.
check_deb() {
  local architecture=$1 machine=$2 launcher=$3 words=$4
  local deb="$work/dist/quorvandelish_${version}_$architecture.deb"
  local what="the $architecture .deb" unpacked="$work/deb-$architecture"
  local description listing path doc logged tags hardening
  check "$what is named as Debian names packages" yes \
        "$([ -f "$deb" ] && echo yes)"
  field() { dpkg-deb -f "$deb" "$1"; }
  check "$what's Package" quorvandelish "$(field Package)"
  check "$what's Version" "$version" "$(field Version)"
  check "$what's Architecture" "$architecture" "$(field Architecture)"
  check "$what's Maintainer" \
        "$(sed -n 's/^Upstream-Contact: //p' "$source_dir/dist/copyright")" \
        "$(field Maintainer)"
  check "$what depends on the C library it was linked against" yes \
        "$(field Depends | grep -qE '(^|, )libc6 \(>= [0-9.]+\)' && echo yes)"
  description=$(field Description)
  check "$what has a summary and a long description" \
        "pull the sound effects out of a game's SFX.RES archive" \
        "$(head -n1 <<<"$description")"
  check "$what's long description is there" yes \
        "$([ "$(wc -l <<<"$description")" -gt 1 ] && echo yes)"
  # Installed, then removed by its name as the guides say (apt remove asks
  # dpkg to), in a root of its own: nothing it installed is left.
  if [ "$architecture" = "$(dpkg --print-architecture)" ]; then
    local root="$work/dpkg-root-$architecture"
    rm -rf "$root" && mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    local dpkg_in=(dpkg "--root=$root" --log=/dev/null --force-not-root)
    if "${dpkg_in[@]}" --force-depends -i "$deb" >"$root.log" 2>&1 &&
       [ -x "$root/usr/bin/quorvandelish" ] &&
       "${dpkg_in[@]}" -r "$(field Package)" >>"$root.log" 2>&1; then
      check "$what: removing quorvandelish takes back every file it installed" "" \
            "$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*')"
    else
      fail "$what installs and is removed by its name" "$(tail -n 3 "$root.log")"
    fi
    rm -rf "$root"
  fi
  listing=$(dpkg-deb -c "$deb")
  for path in "-rwxr-xr-x root/root .* ./usr/bin/quorvandelish" \
              "-rw-r--r-- root/root .* ./usr/share/doc/quorvandelish/README.txt" \
              "-rw-r--r-- root/root .* ./usr/share/doc/quorvandelish/changelog.gz" \
              "-rw-r--r-- root/root .* ./usr/share/man/man1/quorvandelish.1.gz" \
              "-rw-r--r-- root/root .* ./usr/share/doc/quorvandelish/copyright"; do
    check "$what installs $path" yes \
          "$(grep -qE -- "^$path\$" <<<"$listing" && echo yes)"
  done
  check "every folder in $what is drwxr-xr-x root/root" "" \
        "$(grep '^d' <<<"$listing" | grep -v '^drwxr-xr-x root/root ')"
  rm -rf "$unpacked"
  dpkg-deb -x "$deb" "$unpacked"
  check "dpkg-deb -x unpacks $what" 0 $?
  check "$what's program is for $machine" "$machine" \
        "$(readelf -h "$unpacked/usr/bin/quorvandelish" | sed -n 's/^ *Machine: *//p')"
  doc="$unpacked/usr/share/doc/quorvandelish"
  expect_guide "$doc/README.txt" "$what's guide" "What is installed" \
    "man quorvandelish" "       quorvandelish"$'\n' "!./quorvandelish" \
    "!What is in this archive" "!quorvandelish.exe" "!double-click" \
    "!certutil" "on $words." "sudo apt remove $(field Package);" \
    "make uninstall" "${linux_guide_needles[@]}"
  # The changelog, as Debian's tools read it.
  gzip -dc "$doc/changelog.gz" >"$work/changelog-$architecture"
  check "$what's changelog.gz unpacks" 0 $?
  logged=$(dpkg-parsechangelog -l "$work/changelog-$architecture" -S Version)
  check "dpkg-parsechangelog reads $what's changelog, at this version" \
        "0:$version" "$?:$logged"
  # lintian leaves files of its own in TMPDIR: in a folder of this check's,
  # removed after it. In the system's: lintian cannot open its own files
  # under a name with a letter outside ASCII.
  local lintian_temporary
  lintian_temporary=$(mktemp -d "${TMPDIR:-/tmp}/quorvandelish-lintian-XXXXXX")
  tags=$(TMPDIR=$lintian_temporary lintian --display-info "$deb" 2>&1)
  rm -rf "$lintian_temporary"
  echo "$tags" | sed 's/^/  lintian: /'
  check "lintian reports no E: or W: tag on $what" "" "$(grep -E '^[EW]: ' <<<"$tags")"
  check "$what's copyright file" "$(cat "$source_dir/dist/copyright")" \
        "$(cat "$doc/copyright")"
  # Hardened as Debian hardens its programs. Not branch protection: Debian
  # 12's C start-up files carry no CET mark, so no program linked there can
  # have one.
  hardening=$(hardening-check --nocfprotection "$unpacked/usr/bin/quorvandelish" 2>&1)
  check "hardening-check passes on $what's program" 0 $?
  echo "$hardening" | sed 's/^/  /'
  carve_sample "$unpacked/usr/bin/quorvandelish" "$launcher" lf "$architecture-deb"
  if [ -z "$launcher" ]; then
    run_remedies "$doc/README.txt" "$what" "$unpacked/usr/bin" "$work" \
      "$work/remedies-$architecture"
  else
    echo "skipped: $what's remedies, typed as the guide gives them, start the program itself, which runs here under $launcher only"
  fi
}

# What every Linux guide says of the names past 999 and how they sort,
# and of the frame; its paragraphs stand apart.
linux_guide_needles=("sound1000.wav" "ls -v" "LC_ALL=C.UTF-8"
                     "iconv -f CP437 -t UTF-8"
                     $'the SFX folder.\n\nA sound file in SFX')
# Each Linux release file, by the same checks, for each processor: this
# machine's own, and 64-bit ARM through qemu's user mode.
check_tarball x86_64 "Advanced Micro Devices X86-64" "" linux 3.2 "64-bit x86"
check_tarball aarch64 AArch64 "$arm_launcher" aarch64 3.7 "64-bit ARM"
check_deb amd64 "Advanced Micro Devices X86-64" "" "64-bit x86"
check_deb arm64 AArch64 "$arm_launcher" "64-bit ARM"
doc="$work/deb-amd64/usr/share/doc/quorvandelish"

# The installed copy, as make install puts it in place, with its record
# kept in the check's own folder.
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source_dir" install \
  "BUILD=$build_dir" "PREFIX=$work/prefix" "INSTALLS=$work/installs" \
  >"$work/install.log" 2>&1
check "make install into a fresh prefix" 0 $?
if cmp -s "$work/prefix/share/doc/quorvandelish/README.txt" "$doc/README.txt"; then
  pass "make install installs the .deb's guide"
else
  fail "make install installs the .deb's guide"
fi
check "the manual page is installed in share/man/man1" yes \
      "$([ -f "$work/prefix/share/man/man1/quorvandelish.1.gz" ] && echo yes)"
carve_sample "$work/prefix/bin/quorvandelish" "" lf installed
# make uninstall takes back what it put there, by its record, and the
# folders it made, which are then empty.
if env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -C "$source_dir" uninstall "BUILD=$build_dir" "PREFIX=$work/prefix" \
    "INSTALLS=$work/installs" >"$work/uninstall.log" 2>&1; then
  pass "make uninstall"
else
  fail "make uninstall (see $work/uninstall.log)"
fi
check "make uninstall leaves nothing of the prefix it made" no \
      "$([ -e "$work/prefix" ] && echo yes || echo no)"

# The Windows archive.
zip="$work/dist/$name-win32.zip"
top="$name-win32"
check "$name-win32.zip holds one folder with COPYRIGHT.txt, README.txt and quorvandelish.exe, in that order" \
      "$top/ $top/COPYRIGHT.txt $top/README.txt $top/quorvandelish.exe" \
      "$(unzip -Z1 "$zip" | tr '\n' ' ' | sed 's/ $//')"
# No owner, no Unix times: nothing of the builder. Folders and programs
# 0755, other files 0644.
details=$(unzip -Z -v "$zip")
check "the zip's members carry no extra field (no owner, no Unix times)" \
      "length of extra field: 0" \
      "$(grep -oE 'length of extra field: +[0-9]+' <<<"$details" | tr -s ' ' | sort -u | tr '\n' ' ' | sed 's/ $//')"
check "the zip's folder and program are 0755, its other files 0644" \
      "040755 100644 100644 100755" \
      "$(grep -oE 'Unix file attributes \([0-7]+ octal\)' <<<"$details" | grep -oE '[0-7]{6}' | tr '\n' ' ' | sed 's/ $//')"
rm -rf "$work/win32-unpacked" "$work/win32" && mkdir -p "$work/win32-unpacked"
unzip -q "$zip" -d "$work/win32-unpacked" && mv "$work/win32-unpacked/$top" "$work/win32"
check "the zip unpacks" 0 $?
every_lf_after_cr "the zip's COPYRIGHT.txt has CRLF line ends" "$work/win32/COPYRIGHT.txt"
expect_copyright_prose "$work/win32/COPYRIGHT.txt" "the zip's COPYRIGHT.txt"
every_lf_after_cr "the Windows guide has CRLF line ends" "$work/win32/README.txt"
expect_guide "$work/win32/README.txt" "the zip's guide" \
  "What is in this archive" "quorvandelish.exe" "Double-click" "cd /d" \
  "certutil" "attrib +r" "Program Files" "!./quorvandelish" "!man " \
  "!sha256sum" "sound1000.wav" \
  $'but the SFX folder on Windows; under Wine it can,\nsee "Running it' \
  $'below.\n\nA sound file in SFX' "Closing its console window under Wine"

# PE32 for i386, a console program, stamped with the last commit's time.
exe="$work/win32/quorvandelish.exe"
headers=$(objdump -f -p "$exe" | tr -s ' \t' '  ')
holds "quorvandelish.exe is a PE file for i386" "$headers" "file format pei-i386"
holds "quorvandelish.exe is PE32, 32-bit" "$headers" "(PE32)"
check "quorvandelish.exe is a console program" "00000003 (Windows CUI)" \
      "$(sed -n 's/^Subsystem //p' <<<"$headers")"
check "quorvandelish.exe's header names Windows XP (subsystem 5.1)" "5.1" \
      "$(sed -n 's/^MajorSubsystemVersion //p' <<<"$headers").$(sed -n 's/^MinorSubsystemVersion //p' <<<"$headers")"
# The stamp: four bytes at 8 past the PE signature, whose offset stands at
# 0x3c of the MZ stub.
pe=$(od -An -tu4 -j 60 -N 4 "$exe" | tr -d ' ')
check "the PE header is stamped with the last commit's time, not the build's" \
      "$epoch" "$(od -An -tu4 -j $((pe + 8)) -N 4 "$exe" | tr -d ' ')"
if imports=$(bash "$here/windows_imports.sh" "$exe" 2>&1); then
  pass "quorvandelish.exe imports nothing that Windows XP lacks ($imports)"
else
  fail "quorvandelish.exe imports nothing that Windows XP lacks"
  echo "$imports" | sed 's/^/  /'
fi
# The .exe runs on processors without SSE2: every instruction that uses an
# SSE or AVX register stands in the search's SSE2 and AVX2 files, each built
# for its processor alone and run only where the processor has it. Counted
# in the shipped program, and in the objects those files were compiled into.
wide='%[xy]?mm[0-9]|mxcsr'
vector_objects=()
for isa in sse2 avx2; do
  object="$work/dist/win32/CMakeFiles/carve.dir/carve/search/$isa.cpp.obj"
  [ -f "$object" ] ||
    fail "the search's $isa object file, whose vector instructions are counted, is where CMake put it" \
         "not found: $object"
  vector_objects+=("$object")
done
check "quorvandelish.exe uses SSE and AVX registers only in the search's SSE2 and AVX2 files" \
      "$(objdump -d --no-show-raw-insn "${vector_objects[@]}" | grep -cE "$wide")" \
      "$(objdump -d --no-show-raw-insn "$exe" | grep -cE "$wide")"
exe_hex=$(hex_of_file "$exe")
# Four numbers, the parts the version does not write 0.
resource_version=$(awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3, $4 }' <<<"$version")
for text in VS_VERSION_INFO ProductName Quorvandelish FileVersion \
            ProductVersion "$resource_version" FileDescription; do
  holds_bytes "the version resource holds \"$text\" in UTF-16" "$exe_hex" \
              "$(utf16_hex_of "$text")"
done
# A field of the version details: its name, the padding to four bytes,
# then its text, as Explorer's Properties show them.
resource_field() {
  local name value
  name=$(utf16_hex_of "$1" | xargs) value=$(utf16_hex_of "$2" | xargs)
  case " $exe_hex " in
    *" $name 00 00 $value 00 00 "* | *" $name 00 00 00 00 $value 00 00 "*)
      pass "Explorer shows $1: $2" ;;
    *) fail "Explorer shows $1: $2" "the version details do not pair them" ;;
  esac
}
resource_field LegalCopyright "$(text_of "$source_dir/app/texts.h" copyright)"
resource_field Comments "$(text_of "$source_dir/app/texts.h" warranty)"
holds_bytes "the manifest asks to run asInvoker" "$exe_hex" \
            "$(hex_of 'requestedExecutionLevel level="asInvoker"')"
holds_bytes "the manifest names Windows 10 and 11" "$exe_hex" \
            "$(hex_of '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}')"
expect_no_paths "$exe"
carve_sample "$exe" "wine_in_work $launcher" crlf win32
lacks "with its output in a file the program does not wait" \
      "$(cat "$work/console-win32.txt")" "$(text_of "$source_dir/app/texts.h" close_prompt)"

# Again without either cross compiler, over the first release: the last
# run's files of those builds go, a stray zip of another version stays
# untouched, SHA256SUMS lists exactly what this run made, and the release
# fails, saying what it lacks and why: each file of each build it skipped.
printf 'stray\n' >"$work/dist/quorvandelish-0.9-win32.zip"
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
  make -C "$source_dir" dist "DIST=$work/dist" HAVE_CROSS= HAVE_AARCH64_CROSS= \
  >"$work/no-cross.log" 2>&1
check "make dist without the cross compilers fails" 2 $?
check "SHA256SUMS lists exactly the files made without the cross builds" \
      "$name-linux-x86_64.tar.gz quorvandelish_${version}_amd64.deb" \
      "$(awk '{print $2}' "$work/dist/SHA256SUMS" | tr '\n' ' ' | sed 's/ $//')"
for skipped in "$name-win32.zip" "$name-linux-aarch64.tar.gz" \
               "quorvandelish_${version}_arm64.deb"; do
  check "the last release's $skipped is removed, not listed" no \
        "$([ -e "$work/dist/$skipped" ] && echo yes || echo no)"
done
check "a stray zip of another version is left alone" stray \
      "$(cat "$work/dist/quorvandelish-0.9-win32.zip")"
# The reasons as the Makefile records them, each said at the end.
mapfile -t reasons < <(sed -n "s/.*'-DSKIPPED=\([^']*\)'.*/\1/p" \
                         "$source_dir/Makefile")
check "the Makefile records why it makes no zip and no ARM files" \
      "Windows zip|Linux tarball for aarch64|Debian package for arm64" \
      "$(printf '%s\n' "${reasons[@]}" | sed 's/:.*//' | paste -sd '|')"
for reason in "${reasons[@]}"; do
  holds "a release without it says so at its end, and why: ${reason%%:*}" \
        "$(tail -n 8 "$work/no-cross.log")" "$reason"
done

finish release
