# One way for the shell tests to report a case and to end, as the C++ tests
# share GoogleTest's. Sourced, after `set -u`:
#
#   pass WHAT                    the case passed
#   fail WHAT [LINE...]          it failed; each LINE is said under it
#   check WHAT EXPECTED FOUND    passes where the two are the same
#   holds WHAT TEXT NEEDLE       passes where TEXT holds NEEDLE
#   lacks WHAT TEXT NEEDLE       passes where it does not
#   finish NAME                  says how many passed and failed, and exits
#                                with 1 where any failed, else 0
#   shell_word TEXT              TEXT as one word of a command for sh, in
#                                single quotes, each of its own as '\''
#
# And the program's texts, as app/texts.h holds them, so that no check
# copies one:
#   text_names TEXTS [failure]   the name of every text, one a line; with
#                                failure, only the messages that end a run
#                                with a failure
#   text_of TEXTS NAME           the text of that name
passed=0
failed=0

pass() { echo "ok: $1"; passed=$((passed + 1)); }

shell_word() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

fail() {
  echo "FAILED: $1"
  shift
  local line
  for line in "$@"; do printf '  %s\n' "$line"; done
  failed=$((failed + 1))
}

check() {
  if [ "$2" = "$3" ]; then
    pass "$1"
  else
    fail "$1" "expected: $2" "found:    $3"
  fi
}

holds() {
  case $2 in
    *"$3"*) pass "$1" ;;
    *) fail "$1" "expected to find: $3" ;;
  esac
}

lacks() {
  case $2 in
    *"$3"*) fail "$1" "found, and should not have: $3" ;;
    *) pass "$1" ;;
  esac
}

finish() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ] && exit 0
  exit 1
}

text_pattern='^constexpr (std::string_view|failure) ([a-z][a-z0-9_]*) = [{]?"(.*)"[}]?;$'

text_names() {
  if [ "${2:-}" = failure ]; then
    sed -n -E "s/$text_pattern/\1 \2/p" "$1" | sed -n 's/^failure //p'
  else
    sed -n -E "s/$text_pattern/\2/p" "$1"
  fi
}

text_of() {
  sed -n -E "s/$text_pattern/\2 \3/p" "$1" | sed -n "s/^$2 //p"
}
