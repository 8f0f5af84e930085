#!/usr/bin/env bash
# `make install` and `make uninstall`.
#
# install puts the program, its manual page and its documents under
# DESTDIR followed by PREFIX, with cmake --install from BUILD_DIR. Before
# it writes anything, it records in RECORDS_DIR, one file for that place,
# each file it is about to write with its SHA-256, and each folder that it
# is about to make because it is not there yet.
#
# uninstall reads that record. It removes a file only where it still holds
# the bytes install wrote, and a folder only where install made it and it
# is empty; it says what it keeps, and why. Every path is taken as a name:
# nothing in one is a pattern, a list or a shell word. A DESTDIR or PREFIX
# that the record cannot hold (a newline) or that CMake reads otherwise (a
# backslash, its escape) is refused before anything is written; check
# refuses them alone, before anything is built.
#
#   tools/install.sh install|uninstall|check BUILD_DIR RECORDS_DIR DESTDIR PREFIX
set -euo pipefail
if [ $# -ne 5 ]; then
  echo "usage: tools/install.sh install|uninstall|check BUILD_DIR RECORDS_DIR DESTDIR PREFIX" >&2
  exit 2
fi
action=$1 build=$2 records=$3 destdir=$4 prefix=$5

refuse() {
  echo "make ${action/check/install}: $*" >&2
  exit 1
}

for what in DESTDIR PREFIX; do
  if [ "$what" = DESTDIR ]; then value=$destdir; else value=$prefix; fi
  case $value in
    *$'\n'*) refuse "$what holds a newline, which the record of the" \
                    "install cannot hold: choose a folder without one." ;;
    *\\*) refuse "$what holds a backslash, which CMake reads as an escape:" \
                 "choose a folder without one." ;;
  esac
done
[ -n "$prefix" ] || refuse "PREFIX is empty: name the folder to install under."

# Where the files go, as one absolute name: PREFIX made absolute from the
# current folder, as CMake makes it, without . or .. and without following
# links, then DESTDIR before it.
absolute() {
  case $1 in
    /*) realpath -m -s -- "$1" ;;
    *) realpath -m -s -- "$PWD/$1" ;;
  esac
}
prefix=$(absolute "$prefix")
if [ -n "$destdir" ]; then
  destdir=$(absolute "$destdir")
  root=$(realpath -m -s -- "$destdir$prefix")
else
  root=$prefix
fi
record="$records/$(printf '%s' "$root" | sha256sum | cut -d' ' -f1)"

hash_of() { sha256sum <"$1" | cut -d' ' -f1; }

# The record: the root on its first line, then one line a folder that
# install made ("folder", a tab, its whole name) in the order made, and one
# a file ("file", a tab, its SHA-256, a tab, its name under the root).
read_record() {
  folders=() files=() hashes=()
  local kind rest hash name first=yes
  while IFS= read -r line; do
    if [ $first = yes ]; then
      [ "$line" = "root	$root" ] ||
        refuse "$record is not the record for $root."
      first=no
      continue
    fi
    kind=${line%%	*} rest=${line#*	}
    case $kind in
      folder) folders+=("$rest") ;;
      file)
        hash=${rest%%	*} name=${rest#*	}
        files+=("$name") hashes+=("$hash")
        ;;
      *) refuse "$record has a line it cannot read: $line" ;;
    esac
  done <"$record"
}

write_record() {
  local i
  mkdir -p -- "$records"
  {
    printf 'root\t%s\n' "$root"
    for i in "${!folders[@]}"; do printf 'folder\t%s\n' "${folders[$i]}"; done
    for i in "${!files[@]}"; do
      printf 'file\t%s\t%s\n' "${hashes[$i]}" "${files[$i]}"
    done
  } >"$record.new"
  mv -f -- "$record.new" "$record"
}

install() {
  [ -f "$build/cmake_install.cmake" ] ||
    refuse "$build is not a configured build: run make first."
  folders=() files=() hashes=()
  if [ -f "$record" ]; then read_record; fi

  # What install writes, learnt from an install into a folder of our own.
  # (global: the trap reads it once install has returned)
  stage=$(mktemp -d "$build/install-stage.XXXXXX")
  trap 'rm -rf -- "$stage"' EXIT
  env -u DESTDIR cmake --install "$build" --prefix "$stage/p" >/dev/null
  local names=() name
  while IFS= read -r -d '' name; do
    names+=("${name#./}")
  done < <(cd "$stage/p" && find . ! -type d -print0 | sort -z)

  # The folders it is about to make: every one on the way to each file that
  # is not there now, the root's own and those above it included, the
  # highest first.
  local known folder i
  for name in "${names[@]}"; do
    local chain=() path=$root/$name
    path=${path%/*}
    while [ -n "$path" ] && [ ! -e "$path" ] && [ ! -L "$path" ]; do
      chain=("$path" "${chain[@]}")
      path=${path%/*}
    done
    for folder in "${chain[@]}"; do
      known=no
      for i in "${folders[@]}"; do [ "$i" = "$folder" ] && known=yes; done
      [ $known = yes ] || folders+=("$folder")
    done
  done

  for name in "${names[@]}"; do
    local hash
    hash=$(hash_of "$stage/p/$name")
    known=no
    for i in "${!files[@]}"; do
      if [ "${files[$i]}" = "$name" ]; then
        hashes[i]=$hash known=yes
      fi
    done
    [ $known = yes ] || { files+=("$name"); hashes+=("$hash"); }
  done
  write_record

  if [ -n "$destdir" ]; then
    DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"
  else
    env -u DESTDIR cmake --install "$build" --prefix "$prefix"
  fi
  for name in "${names[@]}"; do
    cmp -s -- "$stage/p/$name" "$root/$name" ||
      refuse "$root/$name is not what was installed."
  done
  echo "Installed under $root; make uninstall with the same DESTDIR and" \
       "PREFIX takes it back (its record: $record)."
}

uninstall() {
  [ -f "$record" ] ||
    refuse "nothing to uninstall under $root: no make install from this" \
           "checkout put files there, or make uninstall has taken them back."
  read_record
  local failed=() i path
  for i in "${!files[@]}"; do
    path=$root/${files[$i]}
    if [ ! -e "$path" ] && [ ! -L "$path" ]; then
      echo "Already gone: $path"
    elif [ -L "$path" ] || [ ! -f "$path" ]; then
      echo "Keeping $path: it is not the file make install wrote."
    elif [ "$(hash_of "$path")" != "${hashes[$i]}" ]; then
      echo "Keeping $path: it has changed since make install wrote it."
    elif rm -f -- "$path" && [ ! -e "$path" ]; then
      echo "Removed $path"
    else
      failed+=("$path")
    fi
  done
  # The folders it made, the deepest first, where they are left empty.
  for ((i = ${#folders[@]} - 1; i >= 0; i--)); do
    path=${folders[$i]}
    [ -d "$path" ] && [ ! -L "$path" ] || continue
    if [ -n "$(ls -A -- "$path")" ]; then
      echo "Keeping the folder $path: it is not empty."
    elif rmdir -- "$path"; then
      echo "Removed the folder $path"
    else
      failed+=("$path")
    fi
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "make uninstall could not remove:" >&2
    printf '  %s\n' "${failed[@]}" >&2
    exit 1
  fi
  rm -f -- "$record"
  rmdir -- "$records" 2>/dev/null || true
}

check() { :; }

"$action"
