#!/usr/bin/env bash
# Runs COMMAND and then fails, naming what appeared in the home folder or
# went from it, where the names in HOME, four folders deep, differ from
# what they were before: the tests write nothing outside the build tree.
# With HOME unset, or not a folder, COMMAND alone runs.
#
#   tools/home_unchanged.sh COMMAND...
set -uo pipefail
if [ -z "${HOME:-}" ] || [ ! -d "$HOME" ]; then
  "$@"
  exit
fi
names() {
  find "$HOME" -xdev -mindepth 1 -maxdepth 4 -print0 2>/dev/null |
    LC_ALL=C sort -z | tr '\0\n' '\n?'
}
# Kept whole, each name on a line of its own, the last line's end too.
before=$(names; echo .)
"$@"
status=$?
changed=$(diff <(printf '%s' "${before%.}") <(names) |
          sed -n 's/^> /  new: /p; s/^< /  gone: /p')
if [ -n "$changed" ]; then
  echo "The tests changed the home folder $HOME, which they must leave as it was:"
  printf '%s\n' "$changed" | head -n 40
  exit 1
fi
exit $status
