#!/usr/bin/env bash
# The remedies a Linux guide gives as commands, run as typed in the case
# each is for, with the program as that package puts it in place:
#   - a game in a folder the player may not write: the commands that copy
#     SFX.RES (and, from the tarball, the program) into ~/sounds and run
#     it there, with a game folder of the test's own for /opt/game;
#   - an archive not found: the find that shows it in any letter case;
#   - sound files left read-only: the chmod, as an ordinary user;
#   - a frame shown as other characters: LC_ALL=C.UTF-8 on a terminal
#     whose locale is C, and the pipe through iconv and less;
#   - names past the 999th: ls -v, in each locale here.
# The commands are taken from the guide's text, so a remedy that changes
# is run as it now reads.
#
#   tests/release/check_remedies.sh GUIDE WHAT PROGRAM_FOLDER START WORK
#
# PROGRAM_FOLDER holds the program; START is the folder the guide's
# commands are typed in (the unpacked tarball, or anywhere for a program
# on PATH).
set -uo pipefail
guide=$1 what=$2 programs=$3 start=$4 work=$5
source "$(dirname "$0")/../lib.sh"
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd)
program="$programs/quorvandelish"
export PATH="$programs:$PATH"

# A small archive, and a game folder holding it.
new_game() {
  rm -rf "$1" && mkdir -p "$1"
  printf 'junkRIFFabcRIFFdef' >"$1/$2"
}

# The command lines that follow the first line holding MARK, indented
# deeper than it.
commands_after() {
  awk -v mark="$1" '
    function indent(line) { match(line, /^ */); return RLENGTH }
    found && indent($0) > depth && $0 ~ /[^ ]/ { sub(/^ +/, ""); print; next }
    found { exit }
    index($0, mark) { found = 1; depth = indent($0) }
  ' "$guide"
}

# 1. Copying the game out of a folder that cannot be written.
copy=$(commands_after "as it is spelt there")
check "$what: the guide gives the commands that copy the game out" yes \
      "$([ -n "$copy" ] && echo yes)"
new_game "$work/opt-game" SFX.RES
mkdir -p "$work/home"
# The replacement quoted: bash would read a & in it as the text replaced.
game_dir=$(shell_word "$work/opt-game")
(cd "$start" && HOME="$work/home" bash -e -c "${copy//\/opt\/game/"$game_dir"}" \
   >"$work/copy.log" 2>&1)
check "$what: the copying commands run as typed" 0 $?
check "$what: and carve in ~/sounds" "RIFFabcRIFF RIFFdef" \
      "$(cat "$work/home/sounds/SFX/sound001.wav" 2>&1) $(cat "$work/home/sounds/SFX/sound002.wav" 2>&1)"

# 2. The archive in another letter case.
find_line=$(grep -o 'find \. -maxdepth 1 -iname sfx\.res -ls' "$guide")
new_game "$work/cased" Sfx.Res
check "$what: find lists the archive in its own letter case" yes \
      "$(cd "$work/cased" && bash -c "$find_line" | grep -q '\./Sfx\.Res$' && echo yes)"

# 3. Sound files left read-only, as an ordinary user (root would overwrite
# them).
# As root, the user nobody plays it, in a folder of the system's temporary
# ones that it may reach, with a copy of the program.
chmod_line=$(grep -o 'chmod u+w SFX/\*\.wav' "$guide")
user_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvandelish-remedy-XXXXXX")
chmod 755 "$user_dir"
new_game "$user_dir/game" sfx.res
cp "$program" "$user_dir/game/"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  chown -R nobody: "$user_dir/game"
fi
(cd "$user_dir/game" && "${as_user[@]}" ./quorvandelish >/dev/null 2>&1 &&
   "${as_user[@]}" chmod a-w SFX/sound001.wav SFX/sound002.wav &&
   "${as_user[@]}" ./quorvandelish >/dev/null 2>&1)
check "$what: a second run over read-only sounds fails" 1 $?
(cd "$user_dir/game" && "${as_user[@]}" bash -c "$chmod_line" &&
   "${as_user[@]}" ./quorvandelish >/dev/null 2>&1)
check "$what: after \"$chmod_line\" it runs" 0 $?
rm -rf "$user_dir"

# 4. The frame: as the guide says to start it, on a terminal whose locale
# is C, it comes in UTF-8; piped through iconv, it does too.
frame=$'\xe2\x94\x8c'  # the upper left corner, in UTF-8
run_line=$(commands_after "Start it as" | head -n 1)
pager_line=$(commands_after "in a pager," | head -n 1)
new_game "$work/frame" sfx.res
# Beside the archive, as the tarball's guide says to put it.
cp "$program" "$work/frame/"
(cd "$work/frame" && LANG=C LC_ALL= LC_CTYPE= TERM=dumb \
   script -qec "$run_line" /dev/null >"$work/terminal.txt" 2>&1)
holds "$what: \"$run_line\" on a C terminal draws the frame in UTF-8" \
      "$(cat "$work/terminal.txt")" "$frame"
(cd "$work/frame" && LANG=C bash -c "$pager_line" >"$work/pager.txt" 2>&1)
holds "$what: \"$pager_line\" shows the frame in UTF-8" \
      "$(cat "$work/pager.txt")" "$frame"

# 5. Past the 999th: ls -v lists the names by number in every locale here;
# a plain ls in the C locales puts sound1000.wav after sound100.wav, as
# the README says.
mkdir -p "$work/many"
for n in 099 100 101 999 1000 1001; do : >"$work/many/sound$n.wav"; done
for locale in C C.UTF-8; do
  check "$what: a plain ls (LC_ALL=$locale) puts sound1000.wav between sound100.wav and sound101.wav" \
        "sound100.wav sound1000.wav sound1001.wav sound101.wav" \
        "$(cd "$work/many" && LC_ALL=$locale ls | grep -E '^sound10(0|1)' | tr '\n' ' ' | sed 's/ $//')"
done
for locale in C $(locale -a 2>/dev/null | grep -i utf | head -n 3); do
  check "$what: ls -v lists the sounds by number (LC_ALL=$locale)" \
        "sound099.wav sound100.wav sound101.wav sound999.wav sound1000.wav sound1001.wav" \
        "$(cd "$work/many" && LC_ALL=$locale ls -v | tr '\n' ' ' | sed 's/ $//')"
done
finish remedies
