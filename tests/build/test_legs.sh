#!/usr/bin/env bash
# `make test TEST_LEGS=...` runs the legs named and nothing of the others,
# whatever is installed: a dry run of the Makefile must neither build nor
# run the Windows leg where it is not asked for, and the tests ctest would
# run with its selection must be those of the legs asked for.
#
#   test_legs.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1 build_dir=$2
passed=0 failed=0
pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAILED: $1"; failed=$((failed + 1)); }

# What ctest in BUILD_DIR would run with the options that make gave it.
selected() {
  local options=$1
  eval "ctest --test-dir '$build_dir' -N $options" |
    sed -n 's/^ *Test *#[0-9]*: //p' | sort | tr '\n' ' '
}

check() {
  local legs=$1 wanted=$2 windows=$3
  local plan
  # The nested make must not take the outer one's job server.
  plan=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -n --no-print-directory -C "$source_dir" test-legs \
    "TEST_LEGS=$legs" "BUILD=$build_dir" 2>&1)
  if [ "$windows" = no ]; then
    if grep -qE 'build-win32|wineboot' <<<"$plan"; then
      fail "TEST_LEGS=\"$legs\": the Windows leg is built or run"
      grep -E 'build-win32|wineboot' <<<"$plan" | head -5
    else
      pass "TEST_LEGS=\"$legs\": nothing of the Windows leg"
    fi
  fi
  local line
  line=$(grep -F "ctest --test-dir $build_dir " <<<"$plan" | tail -n1)
  if [ -z "$line" ]; then
    fail "TEST_LEGS=\"$legs\": no ctest run of the native build"
    return
  fi
  local got registered
  got=$(selected "${line#*--output-on-failure}")
  # Of the legs' tests, those this build has (a sanitized one has no
  # release check).
  registered=$(selected "")
  for test in $wanted; do
    case " $registered " in *" $test "*) ;; *) continue ;; esac
    case " $got " in
      *" $test "*) ;;
      *) fail "TEST_LEGS=\"$legs\": $test is not run (runs: $got)"; return ;;
    esac
  done
  for test in e2e_win32 e2e_win32_xp console release; do
    case " $wanted " in *" $test "*) continue ;; esac
    case " $got " in
      *" $test "*) fail "TEST_LEGS=\"$legs\": $test runs too"; return ;;
    esac
  done
  pass "TEST_LEGS=\"$legs\": runs $got"
}

check "tests" "unit_tests e2e_native" no
check "tests release" "unit_tests e2e_native release" no
echo "test_legs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
