#!/usr/bin/env bash
# `make install` and `make uninstall`, on a copy of the tree: install
# builds only what it installs; uninstall takes back exactly what install
# wrote, under the same DESTDIR and PREFIX, after `make clean` too, and
# leaves every file of the user's, every file changed since and every
# folder install did not make; it follows no link that was not there when
# install wrote, and refuses a record that is not whole. Prefixes whose names hold a space, [ ], ;,
# $, ', * and ? are names like any other; one with a newline or a
# backslash is refused before anything is written.
#
#   tests/build/install_checks.sh SOURCE_DIR WORK
set -uo pipefail
source_dir=$1
rm -rf "$2" && mkdir -p "$2"
work=$(cd "$2" && pwd)
source "$(dirname "$0")/../lib.sh"
src="$work/src"
mkdir -p "$src"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  tar -C "$source_dir" --null -T - -cf - | tar -C "$src" -xf -

# The nested make must not take the outer one's job server.
quiet_make() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u DESTDIR -u PREFIX \
    make --no-print-directory -C "$src" "$@"
}
# make_passes WHAT LOG ARG...: make ARG... passes, its output in LOG.
make_passes() {
  local what=$1 log=$2
  shift 2
  if quiet_make "$@" >"$log" 2>&1; then
    pass "$what"
  else
    fail "$what" "$(tail -n 5 "$log")"
  fi
}
# Every file and folder under a place, one a line, with a file's bytes.
inventory() {
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r name; do
     if [ -f "$name" ]; then
       printf '%s %s\n' "$name" "$(sha256sum <"$name" | cut -c1-16)"
     else
       printf '%s\n' "$name"
     fi
   done)
}
installed_names="./bin/quorvandelish
./share/doc/quorvandelish/README.txt
./share/doc/quorvandelish/changelog.gz
./share/doc/quorvandelish/copyright
./share/man/man1/quorvandelish.1.gz"
files_under() {
  (cd "$1" && find . ! -type d | LC_ALL=C sort)
}

# Install builds the program and its manual page, and no test.
make_passes "make install into a fresh prefix" "$work/install.log" \
  install "PREFIX=$work/plain"
check "make install builds no test" "" \
      "$(cd "$src/build" && ls -d unit_tests e2e_tests replay_corpus 2>/dev/null)"
check "make install writes the program and its four documents" \
      "$installed_names" "$(files_under "$work/plain")"
mkdir -p "$work/game"
printf 'junkRIFFabc' >"$work/game/sfx.res"
(cd "$work/game" && "$work/plain/bin/quorvandelish" >/dev/null 2>&1)
check "the installed program carves" "0 RIFFabc" \
      "$? $(cat "$work/game/SFX/sound001.wav" 2>&1)"

# After make clean, and from a fresh prefix, uninstall leaves nothing,
# not even the folders install made.
quiet_make clean >/dev/null 2>&1
make_passes "make uninstall after make clean" "$work/uninstall.log" \
  uninstall "PREFIX=$work/plain"
check "make uninstall takes back every file and folder install made" no \
      "$([ -e "$work/plain" ] && echo yes || echo no)"
# A prefix below folders that are not there yet: they go too, and the one
# above them, which was there, stays.
make_passes "make install under folders that are not there" \
  "$work/install.log" install "PREFIX=$work/new/deep/prefix"
make_passes "make uninstall there" "$work/uninstall.log" \
  uninstall "PREFIX=$work/new/deep/prefix"
check "and it removes the folders made above the prefix" "no yes" \
      "$([ -e "$work/new" ] && echo yes || echo no) $([ -d "$work" ] && echo yes)"
# A second uninstall has nothing to take back, and says so.
quiet_make uninstall "PREFIX=$work/plain" >"$work/again.log" 2>&1
status=$?
check "a second make uninstall succeeds" 0 "$status"
holds "and says there is nothing left to take back" "$(cat "$work/again.log")" \
      "Nothing left to take back under $work/plain"

# What another account may have done in the prefix since install wrote
# there: a folder made a link to elsewhere, with a copy of the file install
# wrote in it; the record cut short; a record line leading out of the
# prefix. Uninstall removes nothing through the link or outside, and
# refuses the record that is not whole, keeping it and every file.
target="$work/hostile/p"
record_of() { ls -d "$src/installs"/* | grep -v '\.saved$'; }
fresh_install() {
  rm -rf "$work/hostile" "$src/installs"
  mkdir -p "$work/hostile"
  quiet_make install "PREFIX=$target" >"$work/install.log" 2>&1 ||
    fail "make install into $target" "$(tail -n 5 "$work/install.log")"
}
fresh_install
mkdir -p "$work/hostile/victim/man1"
cp -p "$target/share/man/man1/quorvandelish.1.gz" "$work/hostile/victim/man1/"
rm -rf "$target/share/man"
ln -s "$work/hostile/victim" "$target/share/man"
make_passes "make uninstall past a folder made a link" "$work/uninstall.log" \
  uninstall "PREFIX=$target"
check "it removes nothing through the link" "./man1
./man1/quorvandelish.1.gz" "$(cd "$work/hostile/victim" && find . -mindepth 1 | LC_ALL=C sort)"
holds "and says why it keeps the file" "$(cat "$work/uninstall.log")" \
      "Keeping $target/share/man/man1/quorvandelish.1.gz: $target/share/man is a symbolic link to $work/hostile/victim, which it was not"

fresh_install
before=$(inventory "$work/hostile")
head -n 8 "$(record_of)" >"$work/cut" && cp "$work/cut" "$(record_of)"
quiet_make uninstall "PREFIX=$target" >"$work/uninstall.log" 2>&1
status=$?
check "make uninstall refuses a record cut short" 2 "$status"
holds "and says it is not whole" "$(cat "$work/uninstall.log")" \
      "is not whole: it was cut short"
check "and keeps it, and every file" "$before yes" \
      "$(inventory "$work/hostile") $([ -f "$(record_of)" ] && echo yes)"

fresh_install
echo "not the installer's" >"$work/hostile/outside"
cp "$target/share/doc/quorvandelish/copyright" "$work/hostile/copyright"
sed -i 's|\tshare/doc/quorvandelish/copyright$|\t../copyright|' "$(record_of)"
make_passes "make uninstall of a record naming ../copyright" \
  "$work/uninstall.log" uninstall "PREFIX=$target"
check "it removes nothing outside the prefix" yes \
      "$([ -f "$work/hostile/copyright" ] && [ -f "$work/hostile/outside" ] && echo yes)"
holds "and says why" "$(cat "$work/uninstall.log")" \
      "Keeping $target/../copyright: its name leaves the folder make install wrote to."

# A file of the user's where install writes is kept beside the record, and
# uninstall puts it back, bytes and mode. A FIFO, a folder or a link there
# is refused before anything is written (a FIFO opened would hang).
rm -rf "$work/hostile" "$src/installs"
mkdir -p "$target/bin"
echo "the user's own tool" >"$target/bin/quorvandelish"
chmod 750 "$target/bin/quorvandelish"
make_passes "make install over a file of the user's" "$work/install.log" \
  install "PREFIX=$target"
holds "install says it keeps a copy" "$(cat "$work/install.log")" \
      "Kept a copy of $target/bin/quorvandelish, which make install replaces, at"
make_passes "make uninstall after it" "$work/uninstall.log" \
  uninstall "PREFIX=$target"
check "uninstall puts the user's file back as it was" \
      "the user's own tool 750" \
      "$(cat "$target/bin/quorvandelish") $(stat -c %a "$target/bin/quorvandelish")"
check "and leaves no record or copy behind" "" "$(ls -A "$src/installs" 2>/dev/null)"
for kind in FIFO folder link; do
  rm -rf "$work/hostile" "$src/installs"
  mkdir -p "$target/bin"
  place="$target/bin/quorvandelish"
  case $kind in
    FIFO) mkfifo "$place"; said="is not a plain file" ;;
    folder) mkdir "$place"; said="is a folder" ;;
    link) ln -s "$work/hostile/elsewhere" "$place"; said="is a symbolic link" ;;
  esac
  before=$(inventory "$work/hostile")
  timeout 300 env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u DESTDIR -u PREFIX \
    make --no-print-directory -C "$src" install "PREFIX=$target" \
    >"$work/install.log" 2>&1 </dev/null
  status=$?
  check "make install refuses a $kind at the program's place" 2 "$status"
  holds "and names it" "$(cat "$work/install.log")" "$place $said"
  check "and writes nothing" "$before" "$(inventory "$work/hostile")"
done

# A staged install into DESTDIR, beside a real one under the same PREFIX
# that belongs to someone else, and files of the user's planted in the
# folders install shares, in prefixes whose names are not plain words.
for name in 'pfx gl[ob]' 'semi;colon [x];y' 'dollar$x it'"'"'s *?' ; do
  prefix="$work/prefixes/$name"
  stage="$work/stages/$name"
  case=" under \"$name\""
  rm -rf "$work/prefixes" "$work/stages"
  mkdir -p "$prefix/bin" "$prefix/share/doc/quorvandelish" "$stage$prefix/share/doc/quorvandelish"
  echo "someone else's program" >"$prefix/bin/quorvandelish"
  echo "someone else's guide" >"$prefix/share/doc/quorvandelish/README.txt"
  # What stands beside: a file in the doc folder, and one whose name the
  # folder's would match as a pattern, or its part before the ;.
  echo mine >"$stage$prefix/share/doc/quorvandelish/notes.txt"
  echo mine >"$work/prefixes/semi"
  echo mine >"$work/prefixes/pfx glo"
  before_real=$(inventory "$work/prefixes")
  make_passes "make install DESTDIR=...$case" "$work/install.log" \
    install "PREFIX=$prefix" "DESTDIR=$work/stages/$name"
  check "the staged install leaves PREFIX itself alone$case" "$before_real" \
        "$(inventory "$work/prefixes")"
  check "the staged install writes its five files in DESTDIR$case" \
        "$(printf '%s\n' "$installed_names" ./share/doc/quorvandelish/notes.txt |
           LC_ALL=C sort)" "$(files_under "$stage$prefix")"
  # One file changed since the install is kept.
  echo changed >"$stage$prefix/share/man/man1/quorvandelish.1.gz"
  make_passes "make uninstall DESTDIR=...$case" "$work/uninstall.log" \
    uninstall "PREFIX=$prefix" "DESTDIR=$work/stages/$name"
  check "uninstall leaves PREFIX itself alone$case" "$before_real" \
        "$(inventory "$work/prefixes")"
  check "uninstall keeps the user's file and the changed one$case" \
        "./share/doc/quorvandelish/notes.txt
./share/man/man1/quorvandelish.1.gz" "$(files_under "$stage$prefix")"
  holds "uninstall says why it keeps the changed file$case" \
        "$(cat "$work/uninstall.log")" \
        "Keeping $stage$prefix/share/man/man1/quorvandelish.1.gz: it has changed"
  check "uninstall keeps the folders that were there, and those with a file left$case" \
        "./share
./share/doc
./share/doc/quorvandelish
./share/man
./share/man/man1" "$(cd "$stage$prefix" && find . -mindepth 1 -type d | LC_ALL=C sort)"
done

# A name the record cannot hold, or that CMake reads otherwise, is refused
# before anything is built or written.
for bad in 'new'$'\n''line:newline' 'back\slash:"\"'; do
  name=${bad%:*} what=${bad##*:}
  rm -rf "$work/refused"
  mkdir -p "$work/refused"
  quiet_make install "PREFIX=$work/refused/$name" >"$work/refused.log" 2>&1
  status=$?
  check "make install refuses a PREFIX with a $what" 2 "$status"
  holds "and names the $what" "$(cat "$work/refused.log")" "PREFIX holds a $what"
  check "and writes nothing for a PREFIX with a $what" "" "$(ls -A "$work/refused")"
done
finish install_checks
