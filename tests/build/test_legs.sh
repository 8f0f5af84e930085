#!/usr/bin/env bash
# `make test TEST_LEGS=...` runs the legs named and nothing of the others,
# whatever is installed: a dry run of the Makefile must neither build nor
# run the Windows leg where it is not asked for, and the tests that ctest
# would run with the labels make gives it must be exactly those that carry
# the labels of the legs asked for.
#
#   test_legs.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1 build_dir=$2
source "$(dirname "$0")/../lib.sh"

# What ctest in BUILD_DIR would run with the options given (shell words,
# as the Makefile writes them; it quotes names as shell_word does).
selected() {
  eval "ctest --test-dir $(shell_word "$build_dir") -N $1" |
    sed -n 's/^ *Test *#[0-9]*: //p' | sort | tr '\n' ' '
}

# Each leg's groups of tests, by label, as the Makefile gives them.
declare -A leg_labels=()
while read -r leg labels; do
  leg_labels[$leg]=$labels
done < <(sed -n 's/^leg_labels_\([a-z0-9_]*\) *:= *\(.*\)$/\1 \2/p' \
           "$source_dir/Makefile")
for leg in tests win32 console release arm64; do
  [ -n "${leg_labels[$leg]:-}" ] ||
    fail "the Makefile gives the $leg leg no labels (leg_labels_$leg)"
done

# runs_legs LEGS WINDOWS: `make test-legs TEST_LEGS=LEGS` runs the tests
# of those legs' groups, and builds or runs nothing of the Windows leg
# where WINDOWS is no.
runs_legs() {
  local legs=$1 windows=$2
  local plan
  # The nested make must not take the outer one's job server.
  plan=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -n --no-print-directory -C "$source_dir" test-legs \
    "TEST_LEGS=$legs" "BUILD=$build_dir" 2>&1)
  if [ "$windows" = no ]; then
    local windows_step="(-B|--build|--test-dir) '[^']*build-win32|wineboot"
    if grep -qE "$windows_step" <<<"$plan"; then
      fail "TEST_LEGS=\"$legs\": the Windows leg is built or run"
      grep -E "$windows_step" <<<"$plan" | head -5
    else
      pass "TEST_LEGS=\"$legs\": nothing of the Windows leg"
    fi
  fi
  case " $legs " in
    *" arm64 "*) ;;
    *)
      local arm_step="(-B|--build|--test-dir) '[^']*build-aarch64"
      if grep -qE "$arm_step" <<<"$plan"; then
        fail "TEST_LEGS=\"$legs\": the ARM leg is built or run"
      else
        pass "TEST_LEGS=\"$legs\": nothing of the ARM leg"
      fi
      ;;
  esac
  local line
  line=$(grep -F "ctest --test-dir $(shell_word "$build_dir") " <<<"$plan" | tail -n1)
  if [ -z "$line" ]; then
    fail "TEST_LEGS=\"$legs\": no ctest run of the native build"
    return
  fi
  local got wanted="" leg label
  # The labels, between the output option and the report's.
  line=${line#*--output-on-failure}
  got=$(selected "${line%% --output-junit *}")
  for leg in $legs; do
    for label in ${leg_labels[$leg]}; do
      wanted="$wanted $(selected "-L '^$label\$'")"
    done
  done
  wanted=$(tr ' ' '\n' <<<"$wanted" | sed '/^$/d' | sort -u | tr '\n' ' ')
  if [ "$got" = "$wanted" ]; then
    pass "TEST_LEGS=\"$legs\": runs the $(wc -w <<<"$got") tests of its groups"
  else
    fail "TEST_LEGS=\"$legs\": runs \"$got\", not \"$wanted\""
  fi
}

runs_legs "tests" no
# A sanitized build has no release check: nothing is to run.
runs_legs "tests release" no
runs_legs "release" no
runs_legs "tests win32 console release" yes
runs_legs "arm64" no
runs_legs "tests win32 console release arm64" yes

# An empty or unknown leg is refused before anything is built or run.
for legs in "" "tests nope"; do
  plan=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -n --no-print-directory -C "$source_dir" test \
    "TEST_LEGS=$legs" "BUILD=$build_dir" 2>&1)
  status=$?
  check "make test TEST_LEGS=\"$legs\" is refused" "2 " \
        "$status $(grep -cE '^(tools/needs|cmake|ctest)' <<<"$plan" | sed 's/^0$//')"
  holds "and says why" "$plan" "TEST_LEGS"
done

# A checkout in a folder whose name CMake cannot take is refused before
# anything is built, naming the character.
for bad in 'semi;colon:;' 'back\slash:\'; do
  folder="$build_dir/test-legs/${bad%:*}"
  rm -rf "$build_dir/test-legs" && mkdir -p "$folder"
  cp "$source_dir/Makefile" "$folder/"
  plan=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -n --no-print-directory -C "$folder" dist 2>&1)
  status=$?
  check "make dist in \"${bad%:*}\" is refused" "2 " \
        "$status $(grep -cE '^cmake' <<<"$plan" | sed 's/^0$//')"
  holds "and names the \"${bad##*:}\"" "$plan" "holds a \"${bad##*:}\""
done
rm -rf "$build_dir/test-legs"

# After each ctest run, make test lists the skipped tests with the reason
# each gave, a line each, from the run's JUnit report: a GoogleTest skip's
# message, or the last line of a test that exits 77.
report_dir="$build_dir/test-legs-skipped"
rm -rf "$report_dir" && mkdir -p "$report_dir/Testing"
cat >"$report_dir/Testing/ctest-run.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="x" tests="3" failures="0" disabled="0" skipped="2">
	<testcase name="e2e_win32.run.one_case" classname="e2e_win32.run.one_case" time="0.04" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] run.one_case
/src/tests/e2e/console_test.cpp:30: Skipped
a Windows console&apos;s code page is not a pseudo-terminal&apos;s
[  SKIPPED ] run.one_case (1 ms)
</system-out>
	</testcase>
	<testcase name="console" classname="console" time="0.01" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>looking for Xvfb
Skipping the console leg: Xvfb is not installed &amp; so on.
</system-out>
	</testcase>
	<testcase name="unit_tests" classname="unit_tests" time="1.0" status="run">
		<system-out>[  PASSED  ] 99 tests.
</system-out>
	</testcase>
</testsuite>
XML
check "make test lists each skipped test with its reason" \
      "Skipped, with the reason each gave:
  e2e_win32.run.one_case: a Windows console's code page is not a pseudo-terminal's
  console: Skipping the console leg: Xvfb is not installed & so on." \
      "$(bash "$source_dir/tools/skipped_tests.sh" "$report_dir" 2>&1)"
holds "make test-legs runs that list after ctest" \
      "$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -n --no-print-directory \
           -C "$source_dir" test-legs TEST_LEGS=tests "BUILD=$build_dir" 2>&1)" \
      "tools/skipped_tests.sh $(shell_word "$build_dir")"
rm -rf "$report_dir"

# A bare make builds the program, as the README says.
plan=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
  make -n --no-print-directory -C "$source_dir" "BUILD=$build_dir" 2>&1)
holds "a bare make builds the tree" "$plan" "cmake --build $(shell_word "$build_dir") "

# The fuzzer's finds stay in its build folder, out of the checkout's root.
plan=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
  make -n --no-print-directory -C "$source_dir" fuzz 2>&1)
holds "the fuzzer writes the inputs that fail under build-fuzz" \
      "$(sed -e :a -e '/\\$/N; s/\\\n//; ta' <<<"$plan" | grep 'scanner_fuzz ')" \
      "-artifact_prefix=build-fuzz/"
# make test leaves the home folder as it was, or fails naming what changed
# there, and passes on the status of the tests.
holds "make test runs the legs under the home folder's watch" \
      "$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -n --no-print-directory \
           -C "$source_dir" test TEST_LEGS=tests "BUILD=$build_dir" 2>&1)" \
      "tools/home_unchanged.sh make --no-print-directory test-legs"
home="$build_dir/test-legs-home"
rm -rf "$home" && mkdir -p "$home/.config"
watched() {
  HOME=$home bash "$source_dir/tools/home_unchanged.sh" bash -c "$1" 2>&1
  echo "status $?"
}
check "a run that leaves HOME alone keeps its status" "status 0 status 3" \
      "$(watched true | tr '\n' ' ')$(watched 'exit 3')"
check "one that writes there fails, naming what it wrote" \
      "The tests changed the home folder $home, which they must leave as it was:
  new: $home/.cache
  new: $home/.cache/fontconfig
status 1" "$(watched 'mkdir -p "$HOME/.cache/fontconfig"')"
check "one that removes something there fails, naming it" \
      "The tests changed the home folder $home, which they must leave as it was:
  gone: $home/.config
status 1" "$(watched 'rmdir "$HOME/.config"')"
rm -rf "$home"
finish test_legs
