#!/usr/bin/env bash
# What the configure does with the version and the texts, on a copy of the
# tree. A version with a patch part is shown in full wherever it appears:
# the banner, the manual page, the guides and the release names. A version
# that Windows' version details cannot hold, a line of app/texts.h that the
# build cannot read, and a document that asks for a text app/texts.h does
# not hold each stop the configure, naming what is wrong.
#
#   tests/build/configure_checks.sh SOURCE_DIR WORK
set -uo pipefail
source_dir=$1 work=$2
rm -rf "$work" && mkdir -p "$work/src"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  tar -C "$source_dir" --null -T - -cf - | tar -C "$work/src" -xf -

failures=0
check() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    printf '  expected: %s\n  found:    %s\n' "$2" "$3"
    failures=$((failures + 1))
  fi
}
set_version() {
  sed -i -E "s/^(project\(quorvandelish VERSION )[^ ]+/\1$1/" \
    "$work/src/CMakeLists.txt"
}

set_version 1.2.3
if ! cmake -S "$work/src" -B "$work/build" -DQUORVANDELISH_TESTS=OFF \
    >"$work/configure.log" 2>&1 ||
   ! cmake --build "$work/build" --target quorvandelish \
    >"$work/build.log" 2>&1; then
  echo "FAILED: the tree at version 1.2.3 does not build:"
  cat "$work/configure.log" "$work/build.log"
  exit 1
fi
mkdir -p "$work/game"
banner=$(cd "$work/game" && "$work/build/quorvandelish" | sed -n 4p)
check "the banner's title carries the whole version" \
      "Quorvandelish  v.1.2.3" "$(tr -d '\263' <<<"$banner" | sed 's/^ *//; s/ *$//')"
check "the manual page's title line carries it" \
      '"Quorvandelish 1.2.3"' \
      "$(grep -o '"Quorvandelish [^"]*"' "$work/build/generated/quorvandelish.1")"
check "the guide opens with it" "Quorvandelish 1.2.3" \
      "$(head -n1 "$work/build/generated/README.txt")"
check "the release files are named with it" \
      "quorvandelish-1.2.3-linux-$(uname -m) 1.2.3" \
      "$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$work/build/CPackConfig.cmake") $(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$work/build/CPackConfig.cmake")"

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

texts=$work/src/app/texts.h
cp "$texts" "$work/texts.h"
sed -i 's/^constexpr std::string_view done = "Done!";/constexpr std::string_view done{"Done!"};/' "$texts"
refused "a text written another way" 'cannot read this text, which must stand as constexpr std::string_view NAME = "TEXT"; on one line: constexpr std::string_view done{"Done!"};'
cp "$work/texts.h" "$texts"
sed -i 's/^constexpr std::string_view done = /constexpr  std::string_view done = /' "$texts"
refused "a text with two blanks" "on one line: constexpr std::string_view done"
cp "$work/texts.h" "$texts"
sed -i 's/@text_done@/@text_finished@/' "$work/src/dist/README.txt.in"
refused "a guide asking for a text that is not there" \
        "dist/README.txt.in asks for the text finished (@text_finished@), which app/texts.h does not hold"

rm -rf "$work"
[ "$failures" -eq 0 ] || exit 1
echo "every configure check passed"
