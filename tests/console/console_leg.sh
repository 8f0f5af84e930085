#!/usr/bin/env bash
# What a player sees of the Windows build: its console window, read back as
# characters, not the bytes the program wrote.
#
#   console_leg.sh TOOL.exe console_probe.exe NATIVE_TOOL WORK GOLDEN_DIR \
#       CLOSE_WINDOW|none
#
# Under Wine on a virtual X display of its own: the tool on fresh consoles in
# several code pages, the tool alone in its own window as after a
# double-click (with Enter typed into that window), that window closed
# while the tool carves, and the tool run from a Linux terminal. WORK receives the screens and a screenshot of the
# double-click window; with QUORVANDELISH_UPDATE_SCREENSHOT set, that
# screenshot and its text become the README's (docs/double-click.png and
# docs/double-click.txt) where every other check passes. Exits 77
# (skipped) where Wine, Xvfb, xdotool, tmux or ImageMagick is missing.
set -u

tool=$(realpath "$1") probe=$(realpath "$2") native=$(realpath "$3") work=$4
golden=$(realpath "$5") closer=${6:-none}

for command in wine wineserver Xvfb xdotool tmux import compare; do
  if ! command -v "$command" >/dev/null 2>&1; then
    echo "Skipping the console leg: $command is not installed."
    exit 77
  fi
done

rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd)
# The tmux server's socket, in a folder made for it alone.
tmux_socket=$(mktemp -d "${TMPDIR:-/tmp}/quorvandelish-tmux-XXXXXX")/socket

# A Wine prefix of the leg's own, so that its desktop opens on this display
# and no server of another test's is touched.
export WINEPREFIX=$work/wine-prefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine's server keeps its folder in TMPDIR, and leaves it: in the leg's own.
# (The tmux socket above stays short, in the system's: a socket's name is
# held to 107 bytes.)
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
xvfb_pid=
cleanup() {
  tmux -S "$tmux_socket" kill-server >/dev/null 2>&1
  rm -rf "$(dirname "$tmux_socket")"
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 5>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if ! [ -s "$work/display" ]; then
  echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=:$(head -n1 "$work/display")
timeout 300 wineboot --init >/dev/null 2>&1

source "$(dirname "$0")/../lib.sh"

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The screens, row by row as the probe writes them: blank rows are empty.
# A console shows what the tests' golden files hold, the frame's bytes of
# code page 437 as the characters they stand for.
screen_of() {
  iconv -f CP437 -t UTF-8 "$golden/$1.txt" | sed 's/ *$//'
}
done_screen() { screen_of completed; }
missing_screen() { screen_of missing; }
texts_h=$(cd "$(dirname "$0")/../.." && pwd)/app/texts.h
prompt_lines() {
  echo
  text_of "$texts_h" close_prompt
}

# A game folder with a small archive, and the carve the Linux build makes of
# it, to compare with.
make_game() {
  local game=$1
  mkdir -p "$game"
  if [ "$2" = with-archive ]; then
    printf 'header\r\nRIFF1st\x1a\nRIFF2nd\0\r\nRIFF3rd' >"$game/sfx.res"
    mkdir -p "$game.expected"
    cp "$game/sfx.res" "$game.expected/"
    (cd "$game.expected" && "$native" >/dev/null)
  fi
}

check_screen() {
  local what=$1 got=$2 expected=$3
  if [ -f "$got.error" ]; then
    fail "$what: $(cat "$got.error")"
  elif diff -u "$expected" "$got" >"$got.diff" 2>&1; then
    pass "$what"
  else
    fail "$what: the screen differs from what it should show"
    cat "$got.diff"
  fi
}

check_carve() {
  local what=$1 game=$2
  if diff -r "$game.expected/SFX" "$game/SFX" >/dev/null 2>&1; then
    pass "$what: the sounds are in SFX, byte for byte"
  else
    fail "$what: SFX does not hold the sounds"
  fi
}

# On a console shared with the probe: no wait, whatever the code page.
for code_page in 437 850 932 65001; do
  for archive in with-archive missing; do
    game=$work/shared-$code_page-$archive
    make_game "$game" "$archive"
    screen=$game.screen
    timeout 120 wine "$probe" shared "$code_page" "$(windows_path "$tool")" \
      "$(windows_path "$game")" "$(windows_path "$screen")" \
      </dev/null >/dev/null 2>&1
    if [ "$archive" = with-archive ]; then
      { done_screen; echo "status 0"; } >"$game.wanted"
    else
      { missing_screen; echo "status 1"; } >"$game.wanted"
    fi
    check_screen "code page $code_page, $archive" "$screen" "$game.wanted"
    [ "$archive" = with-archive ] && check_carve "code page $code_page" "$game"
  done
done

# Alone in its own visible window: the run's last line and the prompt stay
# on the screen until Enter is typed into that window.
for archive in with-archive missing; do
  game=$work/alone-$archive
  make_game "$game" "$archive"
  screen=$game.screen
  timeout 120 wine "$probe" alone "$(windows_path "$tool")" \
    "$(windows_path "$game")" "$(windows_path "$screen")" \
    </dev/null >/dev/null 2>&1 &
  probe_pid=$!
  for _ in $(seq 600); do
    [ -e "$screen.ready" ] || [ -e "$screen.error" ] && break
    sleep 0.1
  done
  [ -e "$screen.ready" ] || [ -e "$screen.error" ] ||
    fail "double-click, $archive: waited 60 s for the probe to read the window"
  if [ "$archive" = with-archive ]; then
    { done_screen; prompt_lines; } >"$game.wanted-before"
    status=0
  else
    { missing_screen; prompt_lines; } >"$game.wanted-before"
    status=1
  fi
  check_screen "double-click, $archive: waits with the prompt" "$screen" \
    "$game.wanted-before"
  window=$(xdotool search --onlyvisible --name 'console_probe' 2>/dev/null |
           head -n1)
  if [ -n "$window" ] && [ "$archive" = with-archive ]; then
    # The picture, and the window's text as the probe read it then.
    import -window "$window" "$work/double-click.png" 2>/dev/null
    cp "$screen" "$work/double-click.txt"
  fi
  if [ -n "$window" ]; then
    xdotool key --window "$window" Return 2>/dev/null
  else
    fail "double-click, $archive: no console window to type into"
  fi
  wait "$probe_pid"
  { cat "$game.wanted-before"; echo "status $status"; } >"$game.wanted"
  check_screen "double-click, $archive: Enter ends it with status $status" \
    "$screen" "$game.wanted"
  [ "$archive" = with-archive ] && check_carve "double-click" "$game"
done

# The README shows the window after a double-click: docs/double-click.png,
# taken of the text kept beside it in docs/double-click.txt. The window
# must show that text, line for line, and be the picture's size, so that
# the picture cannot go stale; its pixels are the fonts of the machine that
# took it, and are not compared. `make screenshot` remakes both.
docs=$(cd "$(dirname "$0")/../.." && pwd)/docs
remake="run 'make screenshot' to remake the picture and its text, then look at docs/double-click.png"
size_of() { identify -format '%wx%h' "$1" 2>/dev/null; }
if [ ! -f "$work/double-click.png" ] || [ ! -f "$work/double-click.txt" ]; then
  fail "double-click: no screenshot of the window was taken"
elif [ -n "${QUORVANDELISH_UPDATE_SCREENSHOT:-}" ]; then
  if [ "$failed" -eq 0 ]; then
    cp "$work/double-click.png" "$docs/double-click.png"
    cp "$work/double-click.txt" "$docs/double-click.txt"
    pass "double-click: docs/double-click.png and docs/double-click.txt remade"
  else
    fail "double-click: the picture is not remade while other checks fail"
  fi
elif [ ! -f "$docs/double-click.txt" ]; then
  fail "double-click: docs/double-click.txt, the text of the README's picture, is missing; $remake"
else
  first_difference=$(awk '
    NR == FNR { shown[FNR] = $0; shown_lines = FNR; next }
    { window[FNR] = $0; window_lines = FNR }
    END {
      lines = shown_lines > window_lines ? shown_lines : window_lines
      for (n = 1; n <= lines; ++n) {
        if (n > shown_lines || n > window_lines || shown[n] != window[n]) {
          seen = (n > window_lines) ? "(no line)" : window[n]
          kept = (n > shown_lines) ? "(no line)" : shown[n]
          printf "line %d: the window shows \"%s\", the picture \"%s\"",
                 n, seen, kept
          exit
        }
      }
    }' "$docs/double-click.txt" "$work/double-click.txt") ||
    first_difference="(the texts could not be compared)"
  if [ -z "$first_difference" ]; then
    pass "double-click: the window shows the text of the README's picture"
  else
    fail "double-click: the window differs from the README's picture, $first_difference; $remake"
  fi
  window_size=$(size_of "$work/double-click.png")
  picture_size=$(size_of "$docs/double-click.png")
  if [ -n "$window_size" ] && [ "$window_size" = "$picture_size" ]; then
    pass "double-click: the window is the picture's size, $window_size"
  else
    fail "double-click: the window is ${window_size:-of no size}, the picture ${picture_size:-of no size}; $remake"
  fi
fi

# Its own window closed while it carves, as a window manager's close
# button closes it: Wine gives the program no close notice (a handler for
# one is never called), and ends it about two seconds later. The sounds
# written by then are whole, but the last, which may be cut short.
game=$work/closed
mkdir -p "$game"
sound='RIFFabcdefghijklmnopqrstuvwxyz0123456789'
yes "$sound" | head -c 64M >"$game/sfx.res"
if [ "$closer" = none ] || [ ! -x "$closer" ]; then
  fail "window closed: no close_window program was built (libx11-dev is missing)"
else
  (cd "$game" && timeout 600 wine start /wait /d "$(windows_path "$game")" \
     /unix "$tool" </dev/null >/dev/null 2>&1; echo $? >"$game.status") &
  runner=$!
  for _ in $(seq 600); do
    [ "$(ls "$game/SFX" 2>/dev/null | wc -l)" -ge 1000 ] && break
    sleep 0.1
  done
  window=$(xdotool search --onlyvisible --name 'quorvandelish\.exe' 2>/dev/null |
           head -n1)
  if [ -z "$window" ]; then
    fail "window closed: no console window of the carve was found"
  else
    closed_at=$(date +%s%N)
    "$closer" "$window"
    for _ in $(seq 300); do [ -s "$game.status" ] && break; sleep 0.1; done
    if [ -s "$game.status" ]; then
      ended_at=$(date +%s%N)
      pass "window closed: the run ended $(( (ended_at - closed_at) / 1000000 )) ms after the close"
    else
      fail "window closed: waited 30 s for the run to end after the close"
    fi
  fi
  kill "$runner" 2>/dev/null
  wait "$runner" 2>/dev/null
  wineserver -k >/dev/null 2>&1
  made=$(ls -v "$game/SFX" 2>/dev/null)
  count=$(wc -l <<<"$made")
  total=$(wc -l <"$game/sfx.res")
  check "window closed: the carve stopped before the archive's end" yes \
        "$([ "$count" -ge 1000 ] && [ "$count" -lt "$total" ] && echo yes)"
  whole=0 broken=""
  for name in $(head -n $((count - 1)) <<<"$made"); do
    if [ "$(cat "$game/SFX/$name")" = "$sound"$'\n'RIFF ]; then
      whole=$((whole + 1))
    else
      broken="$broken $name"
    fi
  done
  check "window closed: every sound before the last is whole" "" "$broken"
  last=$(tail -n 1 <<<"$made")
  check "window closed: the last, $last, holds only the archive's bytes" yes \
        "$(case "$sound"$'\n'RIFF in "$(cat "$game/SFX/$last")"*) echo yes ;; esac)"
fi

# From a Linux terminal in UTF-8: the frame in box characters, no prompt,
# and the run ends by itself.
game=$work/terminal
make_game "$game" with-archive
tmux -S "$tmux_socket" new-session -d -x 80 -y 30 -c "$game" \
  "env -u DISPLAY LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 120 wine $(shell_word "$tool"); \
   echo \$? >$(shell_word "$game.status"); sleep 600"
for _ in $(seq 1200); do [ -s "$game.status" ] && break; sleep 0.1; done
[ -s "$game.status" ] ||
  fail "Linux terminal: waited 120 s for the run under tmux to end"
tmux -S "$tmux_socket" capture-pane -p -t 0 | sed 's/ *$//' |
  sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$game.screen"
done_screen >"$game.wanted"
check_screen "Linux terminal, UTF-8: the frame in box characters" \
  "$game.screen" "$game.wanted"
if [ "$(cat "$game.status" 2>/dev/null)" = 0 ]; then
  pass "Linux terminal: the run ends by itself with status 0"
else
  fail "Linux terminal: status '$(cat "$game.status" 2>/dev/null)'"
fi
check_carve "Linux terminal" "$game"

finish console
