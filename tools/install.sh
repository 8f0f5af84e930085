#!/usr/bin/env bash
# `make install` and `make uninstall`.
#
# install puts the program, its manual page and its documents under
# DESTDIR followed by PREFIX, with cmake --install from BUILD_DIR. Before
# it writes anything, it records in RECORDS_DIR, one file for that place,
# each file it is about to write with its SHA-256, each folder that it is
# about to make because it is not there yet, and every folder on the way
# to each file, from the top, as it stands: a folder, or a symbolic link
# and where it leads. A file of the user's at one of those names is copied
# beside the record first, and a link, a folder, a FIFO or a device there
# is refused before anything is written.
#
# uninstall reads that record, and refuses one that is not whole. It removes
# a file only where it still holds the bytes install wrote, a folder only
# where install made it and it is empty, and neither where a folder on the
# way has become a link, or a link leads elsewhere, since install wrote; it
# puts back the user's files that install replaced, and says what it keeps,
# and why. Every path is taken as a name: nothing in one is a pattern, a
# list or a shell word. A DESTDIR or PREFIX that the record cannot hold (a
# newline) or that CMake reads otherwise (a backslash, its escape) is
# refused before anything is written; check refuses them alone, before
# anything is built.
#
#   tools/install.sh install|uninstall|check BUILD_DIR RECORDS_DIR DESTDIR PREFIX
set -euo pipefail
# Lengths in the record count bytes, whatever the locale.
export LC_ALL=C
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
    *$'\n'*) refuse "$what holds a newline (the record of the install" \
                    "cannot hold it): choose a folder without one." ;;
    *\\*) refuse "$what holds a \"\\\" (CMake takes it for an escape):" \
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
# The user's files that install replaced, by their names under the root.
saved_dir=$record.saved

hash_of() { sha256sum <"$1" | cut -d' ' -f1; }

# The record: "record 2" and the root, then a line a folder that install
# made ("folder", a tab, its whole name) in the order made, one a folder on
# the way to a file ("way" and its name, or "link", the length of its name,
# its name and where it leads), one a file ("file", its SHA-256, its name
# under the root) and one a file of the user's kept beside the record
# ("saved" and its name), fields apart by tabs; last "end" and how many
# lines stand before it. A record without its first line was written
# before there were ways and ends, and is read as it was then.
read_record() {
  folders=() files=() hashes=() saved=() way=()
  format=1
  local kind rest hash name length line count=0 ended=no
  while IFS= read -r line; do
    count=$((count + 1))
    if [ $count = 1 ] && [ "$line" = "record	2" ]; then
      format=2
      continue
    fi
    if [ $count = 1 ] || { [ $format = 2 ] && [ $count = 2 ]; }; then
      [ "$line" = "root	$root" ] ||
        refuse "$record is not the record for $root."
      continue
    fi
    [ $ended = no ] || refuse "$record has lines past its end."
    kind=${line%%	*} rest=${line#*	}
    case $kind in
      folder) folders+=("$rest") ;;
      file)
        hash=${rest%%	*} name=${rest#*	}
        files+=("$name") hashes+=("$hash")
        ;;
      way) way[$rest]=folder ;;
      link)
        length=${rest%%	*} rest=${rest#*	}
        way[${rest:0:length}]="link	${rest:length+1}"
        ;;
      saved) saved+=("$rest") ;;
      end)
        [ "$rest" = $((count - 1)) ] ||
          refuse "$record ends after $rest lines, but holds $((count - 1))."
        ended=yes
        ;;
      *) refuse "$record has a line it cannot read: $line" ;;
    esac
  done <"$record"
  if [ $count = 0 ] || { [ $format = 2 ] && [ $ended = no ]; }; then
    refuse "$record is not whole: it was cut short, so it may not name" \
           "everything make install wrote. It is kept, and nothing is removed."
  fi
}

write_record() {
  local i path count=0
  mkdir -p -- "$records"
  {
    printf 'record\t2\nroot\t%s\n' "$root"
    for i in "${!folders[@]}"; do printf 'folder\t%s\n' "${folders[$i]}"; done
    while IFS= read -r -d '' path; do
      if [ "${way[$path]}" = folder ]; then
        printf 'way\t%s\n' "$path"
      else
        printf 'link\t%s\t%s\t%s\n' "${#path}" "$path" "${way[$path]#link	}"
      fi
    done < <(if [ ${#way[@]} -gt 0 ]; then printf '%s\0' "${!way[@]}" | sort -z; fi)
    for i in "${!files[@]}"; do
      printf 'file\t%s\t%s\n' "${hashes[$i]}" "${files[$i]}"
    done
    for i in "${!saved[@]}"; do printf 'saved\t%s\n' "${saved[$i]}"; done
  } >"$record.new"
  count=$(wc -l <"$record.new")
  printf 'end\t%s\n' "$count" >>"$record.new"
  mv -f -- "$record.new" "$record"
}

# How PATH stands now: "folder" (or nothing there yet) or "link", a tab and
# where it leads.
state_of() {
  if [ -L "$1" ]; then
    printf 'link\t%s' "$(readlink -- "$1")"
  else
    printf folder
  fi
}

# Whether every folder above PATH, from the top, stands as install found
# it; `why` says which does not. Uninstall takes a folder the record does
# not name for one that was a folder; install looks only at those it names.
way_as_found() {
  local path=${1%/*} now
  [ $format = 2 ] || return 0
  while [ -n "$path" ]; do
    if [ -z "${way[$path]+set}" ] && [ "$action" = install ]; then
      path=${path%/*}
      continue
    fi
    now=$(state_of "$path")
    if [ "$now" != "${way[$path]-folder}" ]; then
      if [ "$now" = folder ]; then
        why="$path is no longer the symbolic link it was when make install wrote there"
      else
        why="$path is a symbolic link to ${now#link	}, which it was not when make install wrote there"
      fi
      return 1
    fi
    path=${path%/*}
  done
}

install() {
  [ -f "$build/cmake_install.cmake" ] ||
    refuse "$build is not a configured build: run make first."
  declare -gA way=()
  folders=() files=() hashes=() saved=() format=2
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

  # What stands where it writes, all looked at before anything is written:
  # the folders on the way as an earlier install found them, and at each
  # file's name nothing, a file it wrote, or a file of the user's.
  local path i known hash to_save=()
  for name in "${names[@]}"; do
    path=$root/$name
    way_as_found "$path" || refuse "$why: make uninstall first, or put it back."
    if [ -L "$path" ]; then
      refuse "$path is a symbolic link, which make install would write" \
             "through: move it away first."
    elif [ -d "$path" ]; then
      refuse "$path is a folder, where make install writes a file: move it" \
             "away first."
    elif [ -e "$path" ] && [ ! -f "$path" ]; then
      refuse "$path is not a plain file (a FIFO, a socket or a device)," \
             "where make install writes a file: move it away first."
    elif [ -f "$path" ]; then
      known=no
      hash=$(hash_of "$path")
      for i in "${!files[@]}"; do
        [ "${files[$i]}" = "$name" ] && [ "${hashes[$i]}" = "$hash" ] && known=yes
      done
      if [ $known = no ]; then
        for i in "${saved[@]}"; do
          [ "$i" = "$name" ] &&
            refuse "$path has changed since make install wrote it, and the" \
                   "file it replaced then is kept at $saved_dir/$name: move" \
                   "one of them away first."
        done
        to_save+=("$name")
      fi
    fi
  done

  # The folders it is about to make: every one on the way to each file that
  # is not there now, the root's own and those above it included, the
  # highest first. Every folder on the way is recorded as it stands.
  local folder
  for name in "${names[@]}"; do
    local chain=()
    path=$root/$name
    path=${path%/*}
    while [ -n "$path" ]; do
      [ -n "${way[$path]+set}" ] || way[$path]=$(state_of "$path")
      case ${way[$path]} in
        *$'\n'*) refuse "$path is a link whose target holds a newline," \
                        "which the record cannot hold." ;;
      esac
      if [ ! -e "$path" ] && [ ! -L "$path" ]; then chain=("$path" "${chain[@]}"); fi
      path=${path%/*}
    done
    for folder in "${chain[@]}"; do
      known=no
      for i in "${folders[@]}"; do [ "$i" = "$folder" ] && known=yes; done
      [ $known = yes ] || folders+=("$folder")
    done
  done

  for name in "${names[@]}"; do
    hash=$(hash_of "$stage/p/$name")
    known=no
    for i in "${!files[@]}"; do
      if [ "${files[$i]}" = "$name" ]; then
        hashes[i]=$hash known=yes
      fi
    done
    [ $known = yes ] || { files+=("$name"); hashes+=("$hash"); }
  done

  # The user's files are copied before the record names them.
  for name in "${to_save[@]}"; do
    mkdir -p -- "$(dirname -- "$saved_dir/$name")"
    cp -p -- "$root/$name" "$saved_dir/$name"
    saved+=("$name")
    echo "Kept a copy of $root/$name, which make install replaces, at" \
         "$saved_dir/$name; make uninstall puts it back."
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
  if [ ! -f "$record" ]; then
    echo "Nothing left to take back under $root: no make install from this" \
         "checkout put files there, or make uninstall has taken them back."
    return 0
  fi
  declare -gA way=()
  read_record
  local failed=() kept=() i j path name copy is_saved
  for i in "${!files[@]}"; do
    name=${files[$i]} path=$root/${files[$i]}
    copy=$saved_dir/$name is_saved=no
    for j in "${saved[@]}"; do [ "$j" = "$name" ] && is_saved=yes; done
    case /$name/ in
      */../*)
        echo "Keeping $path: its name leaves the folder make install wrote to."
        continue ;;
    esac
    if ! way_as_found "$path"; then
      echo "Keeping $path: $why."
      [ $is_saved = no ] || kept+=("$copy")
    elif [ ! -e "$path" ] && [ ! -L "$path" ]; then
      if [ $is_saved = yes ] && mv -f -- "$copy" "$path"; then
        echo "Put back $path, as it was before make install."
      else
        echo "Already gone: $path"
      fi
    elif [ -L "$path" ] || [ ! -f "$path" ]; then
      echo "Keeping $path: it is not the file make install wrote."
      [ $is_saved = no ] || kept+=("$copy")
    elif [ "$(hash_of "$path")" != "${hashes[$i]}" ]; then
      echo "Keeping $path: it has changed since make install wrote it."
      [ $is_saved = no ] || kept+=("$copy")
    elif [ $is_saved = yes ]; then
      if mv -f -- "$copy" "$path"; then
        echo "Put back $path, as it was before make install."
      else
        failed+=("$path")
      fi
    elif rm -f -- "$path" && [ ! -e "$path" ]; then
      echo "Removed $path"
    else
      failed+=("$path")
    fi
  done
  # The folders it made, the deepest first, where they are left empty.
  for ((i = ${#folders[@]} - 1; i >= 0; i--)); do
    path=${folders[$i]}
    case /$path/ in
      */../*)
        echo "Keeping the folder $path: its name is not one make install made."
        continue ;;
    esac
    if [ -L "$path" ]; then
      echo "Keeping $path: it is a symbolic link now, not the folder make" \
           "install made."
      continue
    fi
    [ -d "$path" ] || continue
    if ! way_as_found "$path"; then
      echo "Keeping the folder $path: $why."
    elif [ -n "$(ls -A -- "$path")" ]; then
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
  if [ ${#kept[@]} -gt 0 ]; then
    echo "The files make install replaced stay where it kept them:"
    printf '  %s\n' "${kept[@]}"
  fi
  if [ -d "$saved_dir" ]; then
    find "$saved_dir" -depth -type d -empty -delete
  fi
  rm -f -- "$record"
  rmdir -- "$records" 2>/dev/null || true
}

check() { :; }

"$action"
