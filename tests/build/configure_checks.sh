#!/usr/bin/env bash
# What the configure and the Makefile do with the version and the texts, on
# a copy of the tree in a folder whose name has a space and a letter
# outside ASCII. A version with a patch part is shown in full wherever it
# appears: the banner, the manual page, the guides and the release names.
# A version that Windows' version details cannot hold, a line of
# app/texts.h that the build cannot read, and a document that asks for a
# text app/texts.h does not hold each stop the configure, naming what is
# wrong; a version without a CHANGELOG entry stops `make dist`, and so does
# a SOURCE_DATE_EPOCH that is not all digits. `make demo` there builds the
# program and the sample maker, not the tests, and carves.
#
#   tests/build/configure_checks.sh SOURCE_DIR WORK
set -uo pipefail
source_dir=$1
work="$2/a folder named é"
source "$(dirname "$0")/../lib.sh"
rm -rf "$2" && mkdir -p "$work/src"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  tar -C "$source_dir" --null -T - -cf - | tar -C "$work/src" -xf -

# The nested make must not take the outer one's job server.
quiet_make() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory "$@"
}

if quiet_make -C "$work/src" demo >"$work/demo.log" 2>&1; then
  pass "make demo in \"a folder named é\""
else
  fail "make demo in \"a folder named é\"" "$(tail -n 5 "$work/demo.log")"
fi
check "make demo carves the sample archive" yes \
      "$([ -f "$work/src/build/demo/SFX/sound001.wav" ] && echo yes)"
# Each sample sound's samples, as its data chunk holds them, swing both
# ways around zero: a wave with an offset would sound wrong.
one_sided=""
for sound in "$work/src/build/demo/SFX"/*.wav; do
  size=$(od -An -t u4 -j 40 -N 4 "$sound" | tr -d ' ')
  range=$(head -c $((44 + size)) "$sound" | tail -c +45 | od -An -v -td2 |
          tr -s ' ' '\n' | sed '/^$/d' | sort -n | sed -n '1p;$p' | tr '\n' ' ')
  read -r low high <<<"$range"
  [ "${low:-0}" -lt 0 ] && [ "${high:-0}" -gt 0 ] || one_sided="$one_sided ${sound##*/}"
done
check "the demo's sounds swing both ways around zero" "" "$one_sided"
check "make demo builds no test" "" \
      "$(cd "$work/src/build" 2>/dev/null && ls -d unit_tests e2e_tests replay_corpus 2>/dev/null)"
check "the build remembers the whole path of the Windows build" \
      "QUORVANDELISH_WIN32_EXE:FILEPATH=$work/src/build-win32/quorvandelish.exe" \
      "$(grep '^QUORVANDELISH_WIN32_EXE:' "$work/src/build/CMakeCache.txt")"

set_version() {
  sed -i -E "s/^(project\(quorvandelish VERSION )[^ ]+/\1$1/" \
    "$work/src/CMakeLists.txt"
}

set_version 1.2.3
if ! cmake -S "$work/src" -B "$work/build" -DQUORVANDELISH_TESTS=OFF \
    >"$work/configure.log" 2>&1 ||
   ! cmake --build "$work/build" --target quorvandelish \
    >"$work/build.log" 2>&1; then
  fail "the tree at version 1.2.3 builds" \
       "$(cat "$work/configure.log" "$work/build.log")"
  finish configure_checks
fi
mkdir -p "$work/game"
banner=$(cd "$work/game" && "$work/build/quorvandelish" | sed -n 4p)
check "the banner's title carries the whole version" \
      "$(text_of "$work/src/app/texts.h" title)1.2.3" \
      "$(tr -d '\263' <<<"$banner" | sed 's/^ *//; s/ *$//')"
check "the manual page's title line carries it" \
      '"Quorvandelish 1.2.3"' \
      "$(grep -o '"Quorvandelish [^"]*"' "$work/build/generated/quorvandelish.1")"
check "the guide opens with it" "Quorvandelish 1.2.3" \
      "$(head -n1 "$work/build/generated/README.txt")"
check "the release files are named with it" \
      "quorvandelish-1.2.3-linux-$(uname -m) 1.2.3" \
      "$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$work/build/CPackConfig.cmake") $(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$work/build/CPackConfig.cmake")"

# CHANGELOG has no entry for 1.2.3: make dist stops before it makes a file.
if quiet_make -C "$work/src" dist "DIST=$work/dist" >"$work/dist.log" 2>&1; then
  check "make dist of a version without a CHANGELOG entry stops" stopped made
else
  check "make dist of a version without a CHANGELOG entry stops, naming it" \
        yes "$(tr -s ' \n' '  ' <"$work/dist.log" |
               grep -qF "CHANGELOG has no entry for version 1.2.3" && echo yes)"
fi
check "nothing is built or packed for it" "" \
      "$(find "$work/dist" ! -type d 2>/dev/null | head -n 3)"

# refused WHAT NEEDLE: a fresh configure of the copy fails, saying NEEDLE.
refused() {
  rm -rf "$work/refused"
  if cmake -S "$work/src" -B "$work/refused" -DQUORVANDELISH_TESTS=OFF \
      >"$work/refused.log" 2>&1; then
    check "$1 stops the configure" refused configured
  else
    check "$1 stops the configure, saying so" yes \
          "$(tr -s ' \n' '  ' <"$work/refused.log" | grep -qF "$2" && echo yes)"
  fi
}

set_version 1.2.70000
refused "a version part over 65535" "The version 1.2.70000 has a part over"
set_version 1.2.3

# The done text's line, as app/texts.h has it, written two other ways.
texts=$work/src/app/texts.h
done_line=$(grep -E '^constexpr std::string_view done = ".*";$' "$texts")
done_text=$(sed -E 's/^[^"]*"(.*)";$/\1/' <<<"$done_line")
cp "$texts" "$work/texts.h"
if [ -z "$done_line" ]; then
  fail "app/texts.h holds the done text on a line of its own"
else
  braced="constexpr std::string_view done{\"$done_text\"};"
  awk -v line="$done_line" -v braced="$braced" \
    '$0 == line { print braced; next } { print }' "$work/texts.h" >"$texts"
  refused "a text written another way" "cannot read this text, which must stand as constexpr std::string_view NAME = \"TEXT\"; or as constexpr failure NAME = {\"TEXT\"}; on one line: $braced"
  awk -v line="$done_line" \
    '$0 == line { sub(/^constexpr /, "constexpr  ") } { print }' \
    "$work/texts.h" >"$texts"
  refused "a text with two blanks" "on one line: constexpr std::string_view done"
fi
cp "$work/texts.h" "$texts"
sed -i 's/@text_done@/@text_finished@/' "$work/src/dist/README.txt.in"
refused "a guide asking for a text that is not there" \
        "dist/README.txt.in asks for the text finished (@text_finished@), which app/texts.h does not hold"

# The release's time as the builder's SOURCE_DATE_EPOCH gives it, for the
# version of CHANGELOG's first entry: unset or empty, that entry's date;
# all digits, that time; anything else stops the build, naming it.
entry_version=$(sed -n '1s/^quorvandelish (\([^)]*\)).*/\1/p' "$work/src/CHANGELOG")
cat >"$work/epoch.cmake" <<EOF
include("\${SOURCE}/cmake/source_date_epoch.cmake")
source_date_epoch("\${SOURCE}" "$entry_version" epoch)
message("\${epoch}")
EOF
# release_time ENV-ARGUMENTS...: what the build takes, or its error.
release_time() {
  env "$@" cmake "-DSOURCE=$work/src" -P "$work/epoch.cmake" 2>&1 |
    tr -s ' \n' '  ' | sed 's/ $//'
}
# The entry's trailer line, " -- NAME <MAIL>  DATE", read by date(1).
entry_time=$(date -d "$(sed -n '/^ -- /{s/^ -- .*>  //p;q}' "$work/src/CHANGELOG")" +%s)
check "with SOURCE_DATE_EPOCH unset, the release carries the entry's date" \
      "$entry_time" "$(release_time -u SOURCE_DATE_EPOCH)"
check "with it empty, the same" "$entry_time" \
      "$(release_time SOURCE_DATE_EPOCH=)"
check "with it all digits, that time" 1700000000 \
      "$(release_time SOURCE_DATE_EPOCH=1700000000)"
for wrong in abc ' 1700000000' 1700000000x -1 1.5; do
  said=$(release_time "SOURCE_DATE_EPOCH=$wrong")
  check "SOURCE_DATE_EPOCH=\"$wrong\" stops the build, naming it" yes \
        "$(grep -qF "SOURCE_DATE_EPOCH is \"$wrong\", which is not a time" \
             <<<"$said" && echo yes)"
done
if SOURCE_DATE_EPOCH=abc quiet_make -C "$work/src" dist "DIST=$work/dist" \
    >"$work/dist.log" 2>&1; then
  check "make dist with SOURCE_DATE_EPOCH=abc stops" stopped made
else
  check "make dist with SOURCE_DATE_EPOCH=abc stops, naming it" yes \
        "$(tr -s ' \n' '  ' <"$work/dist.log" |
           grep -qF 'SOURCE_DATE_EPOCH is "abc", which is not a time' &&
           echo yes)"
fi
check "nothing is configured, built or packed for it" "" \
      "$(find "$work/dist" -mindepth 1 2>/dev/null | head -n 3)"

rm -rf "$2"
finish configure_checks
