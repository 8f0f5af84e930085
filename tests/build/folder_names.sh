#!/usr/bin/env bash
# The table of characters in folders' names that docs/DEVELOPING.md gives,
# row by row. Where a character works in the checkout's and the build
# folders' names, a copy of the tree in a folder so named configures into a
# BUILD so named; where it is refused, the Makefile refuses each of those
# folders before anything is made, naming it and the character with the
# table's reason. Where it works in PREFIX and DESTDIR, an install there
# from BUILD_DIR writes the program and an uninstall takes everything back;
# where it is refused, make install refuses it before writing anything.
#
#   tests/build/folder_names.sh SOURCE_DIR BUILD_DIR WORK
set -uo pipefail
source_dir=$1 build_dir=$2
rm -rf "$3" && mkdir -p "$3"
work=$(cd "$3" && pwd)
source "$(dirname "$0")/../lib.sh"

# The nested make must not take the outer one's job server.
quiet_make() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u DESTDIR -u PREFIX -u BUILD \
    -u BUILD_WIN32 -u BUILD_AARCH64 -u DIST make --no-print-directory "$@"
}
copy_tree() {
  mkdir -p "$1"
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    tar -C "$source_dir" --null -T - -cf - | (cd "$1" && tar -xf -)
}
plain="$work/plain/src"
copy_tree "$plain"

# The names a row stands for: its character between two letters, or at the
# start of the name.
names_of() {
  case $1 in
    space) printf 'a b\0' ;;
    backtick) printf 'a`b\0' ;;
    tab) printf 'a\tb\0' ;;
    newline) printf 'a\nb\0' ;;
    "a leading \`-\`") printf -- '-ab\0' ;;
    "\`[\` and \`]\`, matched") printf 'a[x]b\0' ;;
    "\`[\` or \`]\`, unmatched") printf 'a[b\0a]b\0' ;;
    \`?*\`) local c=${1#\`}; c=${c%\`}; printf 'a%sb\0' "${c//\\|/|}" ;;
    *) return 1 ;;
  esac
}
# What the Makefile says of a folder it refuses, the table's reason within.
reason_of() { local r=${1#refused: }; printf '%s' "${r//\\|/|}"; }

# folders_work ROW NAME: configure from a copy in a folder so named, into
# a BUILD so named, and make takes the other folders so named too.
folders_work() {
  local row=$1 name=$2 copy="$work/folders/$3/$2/src"
  copy_tree "$copy"
  if (cd "$copy" && quiet_make configure "BUILD=$name") \
      >"$work/folders/$3.log" 2>&1; then
    check "$row: the checkout and BUILD so named configure" yes \
          "$([ -f "$copy/$name/CMakeCache.txt" ] && echo yes)"
  else
    fail "$row: the checkout and BUILD so named configure" \
         "$(tail -n 5 "$work/folders/$3.log")"
  fi
  if (cd "$copy" && quiet_make -n dist "BUILD=$name" "BUILD_WIN32=$name-w" \
        "BUILD_AARCH64=$name-r" "DIST=$name-d") >"$work/folders/$3.log" 2>&1; then
    pass "$row: make takes BUILD_WIN32, BUILD_AARCH64 and DIST so named"
  else
    fail "$row: make takes BUILD_WIN32, BUILD_AARCH64 and DIST so named" \
         "$(tail -n 3 "$work/folders/$3.log")"
  fi
}
# folders_refused ROW NAME WHY: the checkout so named, and each build
# folder, are refused before anything is made, naming folder and reason.
folders_refused() {
  local row=$1 name=$2 why=$3 copy="$work/folders/$4/$2/src" said variable
  copy_tree "$copy"
  said=$(cd "$copy" && quiet_make configure 2>&1)
  holds "$row: make refuses the checkout so named" "$said" \
        "The checkout's folder \"$(cd "$copy" && pwd -P)\" holds"
  holds "$row: giving the reason" "$said" "($why)"
  check "$row: and makes nothing there" no \
        "$([ -e "$copy/build" ] && echo yes || echo no)"
  for variable in BUILD BUILD_WIN32 BUILD_AARCH64 DIST; do
    said=$(cd "$plain" && quiet_make -n dist "$variable=x$name" 2>&1)
    holds "$row: make refuses $variable so named" \
          "$said" "$variable \"x$name\" holds"
    holds "$row: $variable's refusal gives the reason" "$said" "($why)"
  done
}
# prefixes_work ROW NAME: install and uninstall under a PREFIX so named,
# and under a DESTDIR so named.
prefixes_work() {
  local row=$1 name=$2 place="$work/prefixes/$3/$2" what destdir prefix
  for what in PREFIX DESTDIR; do
    if [ $what = PREFIX ]; then destdir="" prefix=$place
    else destdir=$place prefix=/usr/local; fi
    rm -rf "$work/prefixes/$3" && mkdir -p "$work/prefixes/$3"
    if bash "$source_dir/tools/install.sh" install "$build_dir" \
         "$work/records" "$destdir" "$prefix" >"$work/prefixes/$3.log" 2>&1 &&
       [ -x "$destdir$prefix/bin/quorvandelish" ] &&
       bash "$source_dir/tools/install.sh" uninstall "$build_dir" \
         "$work/records" "$destdir" "$prefix" >>"$work/prefixes/$3.log" 2>&1
    then
      check "$row: install and uninstall under $what so named" "" \
            "$(ls -A "$work/prefixes/$3")$(ls -A "$work/records" 2>/dev/null)"
    else
      fail "$row: install and uninstall under $what so named" \
           "$(tail -n 3 "$work/prefixes/$3.log")"
    fi
  done
}
# prefixes_refused ROW NAME WHY: make install refuses PREFIX and DESTDIR so
# named before it builds or writes anything.
prefixes_refused() {
  local row=$1 name=$2 why=$3 what said
  for what in PREFIX DESTDIR; do
    rm -rf "$work/refused" && mkdir -p "$work/refused"
    said=$(cd "$plain" && quiet_make install "$what=$work/refused/$name" 2>&1)
    holds "$row: make install refuses $what so named" "$said" "$what holds"
    holds "$row: giving the reason" "$said" "($why)"
    check "$row: and writes or builds nothing" "" \
          "$(ls -A "$work/refused")$(ls -d "$plain/build" 2>/dev/null)"
  done
}

table=$(sed -n '/^| Character | The checkout/,/^$/p' "$source_dir/docs/DEVELOPING.md" |
        tail -n +3 | sed '/^$/d')
check "DEVELOPING.md gives the table of characters" yes \
      "$([ "$(wc -l <<<"$table")" -ge 20 ] && echo yes)"
index=0
while IFS= read -r line; do
  # The cells, a | in one written \|.
  cells=${line//\\|/$'\1'}
  IFS='|' read -r _ character folders prefixes _ <<<"$cells"
  character=$(sed 's/^ *//; s/ *$//' <<<"${character//$'\1'/\\|}")
  folders=$(sed 's/^ *//; s/ *$//' <<<"$folders")
  prefixes=$(sed 's/^ *//; s/ *$//' <<<"$prefixes")
  if ! names=$(names_of "$character" | tr '\0' '\1'); then
    fail "a row of the table names a character this test knows: $character"
    continue
  fi
  while IFS= read -r -d $'\1' name; do
    index=$((index + 1))
    row="$character (\"$name\")"
    case $folders in
      works) folders_work "$row" "$name" "$index" ;;
      refused:*) folders_refused "$row" "$name" "$(reason_of "$folders")" "$index" ;;
      *) fail "$row: the folders' cell says works or refused: $folders" ;;
    esac
    case $prefixes in
      works) prefixes_work "$row" "$name" "$index" ;;
      refused:*) prefixes_refused "$row" "$name" "$(reason_of "$prefixes")" ;;
      *) fail "$row: the prefixes' cell says works or refused: $prefixes" ;;
    esac
  done <<<"$names"
done <<<"$table"
rm -rf "$work"
finish folder_names
