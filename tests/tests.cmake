# The tests. Each carries the label of its group, which is how `make test`
# and `ctest -L` choose them:
#   unit     the unit tests (of either build)
#   e2e      the end-to-end cases against the native build
#   docs     the README and the developers' guide stay readable
#   build    the configure, the Makefile and tools/needs.sh: `make test`
#            runs the groups asked for and no others
#   wine     the end-to-end cases against the Windows build, under Wine
#   console  what the Windows build's console window shows
#   release  the release files, rebuilt and opened as a player would
# A test that this machine cannot run tells ctest so (exit 77), and ctest
# counts it as skipped, with its reason in the output.

enable_testing()

add_executable(unit_tests carve/scanner_test.cpp carve/bytes_changed_test.cpp
                          carve/file_counter_test.cpp
                          platform/archive_file_test.cpp
                          platform/output_file_test.cpp
                          platform/console_test.cpp app/banner_test.cpp)
our_target(unit_tests)
target_link_libraries(unit_tests PRIVATE test_support banner carve
                      ${gtest_libraries})
if(MINGW)
  target_link_options(unit_tests PRIVATE -static)
endif()
add_test(NAME unit_tests COMMAND unit_tests)
set_tests_properties(unit_tests PROPERTIES LABELS unit TIMEOUT 600)
# Wine as the Makefile runs it: asked for neither .NET nor a browser
# engine, with the menu builder kept from the user's home folder. The
# Windows build's own tests run so in its own prefix.
set(wine_overrides WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d)
# The caches the tools keep (Wine's fontconfig, where the system's font
# cache is stale) are the build tree's, never the user's home folder's.
set(test_cache XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache)
# Wine keeps its server's folder in TMPDIR, and leaves it there. Every run
# on a prefix takes the folder beside it, PREFIX.tmp, as the Makefile's
# does, so that they all find the one server of that prefix; the Wine
# cases' own scratch folders go there too.
function(wine_temporary prefix out)
  get_filename_component(parent "${prefix}" DIRECTORY)
  if(NOT parent STREQUAL "/")
    file(MAKE_DIRECTORY ${prefix}.tmp)
  endif()
  set(${out} TMPDIR=${prefix}.tmp PARENT_SCOPE)
endfunction()
set(cross_wine_environment "")
if(MINGW)
  wine_temporary(${PROJECT_BINARY_DIR}/wine-prefix cross_wine_tmpdir)
  set(cross_wine_environment WINEDEBUG=-all ${wine_overrides} ${test_cache}
                             ${cross_wine_tmpdir}
                             WINEPREFIX=${PROJECT_BINARY_DIR}/wine-prefix)
  set_tests_properties(unit_tests PROPERTIES
                       ENVIRONMENT "${cross_wine_environment}")
endif()

# The fuzz target's seed corpus, replayed by an ordinary program.
add_executable(replay_corpus tests/fuzz/replay_corpus.cpp
                             tests/fuzz/scanner_fuzz.cpp)
our_target(replay_corpus)
target_link_libraries(replay_corpus PRIVATE test_support carve)
if(MINGW)
  target_link_options(replay_corpus PRIVATE -static)
endif()
add_test(NAME fuzz_corpus COMMAND replay_corpus
         ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus)
set_tests_properties(fuzz_corpus PROPERTIES LABELS unit
                     ENVIRONMENT "${cross_wine_environment}")

if(MINGW)
  # Reads a console's screen back for the console leg of the native build.
  add_executable(console_probe tests/console/console_probe.cpp)
  our_target(console_probe)
  target_link_options(console_probe PRIVATE -static)
endif()

# A cross build runs its unit tests only, under its emulator; the end-to-end
# cases run against its programs from the native tree. The Linux one also
# builds the interposer for its processor, which its programs load.
if(CMAKE_CROSSCOMPILING)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_library(e2e_interposer SHARED tests/e2e/interposer.cpp)
    our_target(e2e_interposer)
    target_link_libraries(e2e_interposer PRIVATE ${CMAKE_DL_LIBS})
  endif()
  return()
endif()

set(golden ${PROJECT_SOURCE_DIR}/tests/e2e/golden)
add_executable(e2e_tests
  tests/e2e/main.cpp tests/e2e/cases.cpp tests/e2e/runner.cpp
  tests/e2e/finding_test.cpp tests/e2e/carving_test.cpp
  tests/e2e/destination_test.cpp tests/e2e/changing_archive_test.cpp
  tests/e2e/console_test.cpp)
our_target(e2e_tests)
target_link_libraries(e2e_tests PRIVATE test_support ${gtest_libraries})
# Plays another program inside the Linux build at one exact moment. Not
# sanitized itself: it only forwards the calls it wraps.
add_library(e2e_interposer SHARED tests/e2e/interposer.cpp)
our_target(e2e_interposer)
target_compile_options(e2e_interposer PRIVATE -fno-sanitize=all)
target_link_options(e2e_interposer PRIVATE -fno-sanitize=all)
target_link_libraries(e2e_interposer PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(e2e_tests e2e_interposer)
# Each case its own test, so that ctest counts a skipped one as skipped.
# The cases are listed when ctest runs, not when they are built.
include(GoogleTest)
gtest_discover_tests(e2e_tests TEST_PREFIX e2e_native. NO_PRETTY_VALUES
  EXTRA_ARGS --tool=$<TARGET_FILE:quorvandelish>
             --make-archive=$<TARGET_FILE:make_archive>
             --interposer=$<TARGET_FILE:e2e_interposer> --golden=${golden}
  PROPERTIES LABELS e2e TIMEOUT 600
  DISCOVERY_MODE PRE_TEST)

# The same cases against the tarball's program, linked statically: its C
# library finds no installed locale, and it takes no LD_PRELOAD, so the
# cases played through the interposer say so and are skipped.
if(TARGET quorvandelish_static)
  gtest_discover_tests(e2e_tests TEST_PREFIX e2e_static. NO_PRETTY_VALUES
    EXTRA_ARGS --tool=$<TARGET_FILE:quorvandelish_static>
               --make-archive=$<TARGET_FILE:make_archive> --golden=${golden}
    PROPERTIES LABELS e2e TIMEOUT 600
    DISCOVERY_MODE PRE_TEST)
endif()

# The same cases against both programs of the 64-bit ARM build, each
# started by qemu's user mode with the ARM C library of Debian's cross
# packages, with the sample maker and the interposer of that build: a
# Linux build under an emulator gets the Linux expectations. Where there is
# no such build or no qemu, every case says so and is skipped.
set(QUORVANDELISH_AARCH64_TREE "" CACHE PATH "64-bit ARM build to test")
set(aarch64_tree "${QUORVANDELISH_AARCH64_TREE}")
if(aarch64_tree STREQUAL "")
  set(aarch64_tree none)
endif()
include(${PROJECT_SOURCE_DIR}/cmake/aarch64-emulator.cmake)
string(JOIN " " aarch64_emulator_words ${aarch64_emulator})
set(aarch64_launcher "")
foreach(word IN LISTS aarch64_emulator)
  list(APPEND aarch64_launcher --launcher=${word})
endforeach()
gtest_discover_tests(e2e_tests TEST_PREFIX e2e_aarch64. NO_PRETTY_VALUES
  EXTRA_ARGS --tool=${aarch64_tree}/quorvandelish
             --make-archive=${aarch64_tree}/make_archive
             --interposer=${aarch64_tree}/libe2e_interposer.so
             --golden=${golden} ${aarch64_launcher}
  PROPERTIES LABELS arm64 TIMEOUT 600
  DISCOVERY_MODE PRE_TEST)
gtest_discover_tests(e2e_tests TEST_PREFIX e2e_aarch64_static. NO_PRETTY_VALUES
  EXTRA_ARGS --tool=${aarch64_tree}/static/quorvandelish
             --make-archive=${aarch64_tree}/make_archive
             --golden=${golden} ${aarch64_launcher}
  PROPERTIES LABELS arm64 TIMEOUT 600
  DISCOVERY_MODE PRE_TEST)

# The x86 search paths run only where the processor has them: the unit
# tests, and the cases against the tarball's program, under qemu's
# emulation of processors without AVX2 (Nehalem) and without anything past
# SSE2 (qemu64). Not under the sanitizers, whose memory qemu cannot map.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$" AND
   NOT QUORVANDELISH_SANITIZE AND TARGET quorvandelish_static)
  foreach(cpu Nehalem qemu64)
    add_test(NAME unit_tests_on_${cpu}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/build/on_cpu.sh ${cpu}
                     $<TARGET_FILE:unit_tests>)
    set_tests_properties(unit_tests_on_${cpu} PROPERTIES LABELS unit
                         SKIP_RETURN_CODE 77 TIMEOUT 600)
    gtest_discover_tests(e2e_tests TEST_PREFIX e2e_on_${cpu}. NO_PRETTY_VALUES
      EXTRA_ARGS --tool=$<TARGET_FILE:quorvandelish_static>
                 --make-archive=$<TARGET_FILE:make_archive> --golden=${golden}
                 --launcher=qemu-x86_64-static --launcher=-cpu
                 --launcher=${cpu}
      PROPERTIES LABELS e2e TIMEOUT 600
      DISCOVERY_MODE PRE_TEST)
  endforeach()
endif()

add_test(NAME docs
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/check_readable.sh
                 ${PROJECT_SOURCE_DIR}/README.md
                 ${PROJECT_SOURCE_DIR}/docs/DEVELOPING.md)
set_tests_properties(docs PROPERTIES LABELS docs)
# The messages the README explains are the program's own.
# The guides the build made here are checked beside their source.
set(built_guides --guide ${generated}/README.txt)
if(EXISTS ${generated}/tarball/README.txt)
  list(APPEND built_guides --guide ${generated}/tarball/README.txt)
endif()
add_test(NAME docs_messages
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/check_messages.sh
                 ${PROJECT_SOURCE_DIR}/app/texts.h
                 ${PROJECT_SOURCE_DIR}/README.md
                 ${PROJECT_SOURCE_DIR}/dist/quorvandelish.1.in
                 ${PROJECT_SOURCE_DIR}/dist/README.txt.in
                 ${built_guides}
                 ${PROJECT_SOURCE_DIR}/docs/DEVELOPING.md
                 ${PROJECT_SOURCE_DIR}/dist/guide-linux.cmake
                 ${PROJECT_SOURCE_DIR}/dist/guide-windows.cmake
                 ${PROJECT_SOURCE_DIR}/dist/guide-tarball.cmake
                 ${PROJECT_SOURCE_DIR}/dist/guide-installed.cmake)
set_tests_properties(docs_messages PROPERTIES LABELS docs)

# The examples of how the program cuts, carved by the program itself.
add_test(NAME docs_cut_examples
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/check_cut_examples.sh
                 $<TARGET_FILE:quorvandelish>
                 ${PROJECT_BINARY_DIR}/cut-examples
                 ${PROJECT_SOURCE_DIR}/README.md ${generated}/quorvandelish.1)
set_tests_properties(docs_cut_examples PROPERTIES LABELS docs)

# The banner and the sample runs of the README and the manual page are
# what the program prints.
add_test(NAME docs_samples
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/check_samples.sh
                 ${golden}/completed.txt ${PROJECT_SOURCE_DIR}/README.md
                 ${generated}/quorvandelish.1)
set_tests_properties(docs_samples PROPERTIES LABELS docs)

# The documents name the release at the version the build makes.
add_test(NAME docs_version
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/check_version.sh
                 ${PROJECT_SOURCE_DIR}/CMakeLists.txt
                 ${PROJECT_SOURCE_DIR}/app/texts.h
                 ${PROJECT_SOURCE_DIR}/README.md
                 ${PROJECT_SOURCE_DIR}/docs/DEVELOPING.md)
set_tests_properties(docs_version PROPERTIES LABELS docs)

# The documents count and name the files of a whole release.
add_test(NAME docs_release_list
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/check_release_list.sh
                 ${PROJECT_SOURCE_DIR}/cmake/checksums.cmake
                 ${PROJECT_SOURCE_DIR}/CHANGELOG
                 ${PROJECT_SOURCE_DIR}/README.md)
set_tests_properties(docs_release_list PROPERTIES LABELS docs)

# The sizes DEVELOPING.md gives of the reads and the output buffer.
add_test(NAME docs_sizes
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs/check_sizes.sh
                 ${PROJECT_SOURCE_DIR}/platform/archive_file.h
                 ${PROJECT_SOURCE_DIR}/platform/output_file.cpp
                 ${PROJECT_SOURCE_DIR}/docs/DEVELOPING.md)
set_tests_properties(docs_sizes PROPERTIES LABELS docs)

# Every C++ file of the tree is in the style of .clang-format.
add_test(NAME formatted
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/build/formatted.sh
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(formatted PROPERTIES LABELS build SKIP_RETURN_CODE 77)

add_test(NAME configure_checks
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/build/configure_checks.sh
                 ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/configure-checks)
set_tests_properties(configure_checks PROPERTIES LABELS build TIMEOUT 600)

add_test(NAME needs_line
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/build/needs_line.sh
                 ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/needs-line)
set_tests_properties(needs_line PROPERTIES LABELS build)

add_test(NAME install_checks
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/build/install_checks.sh
                 ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/install-checks)
set_tests_properties(install_checks PROPERTIES LABELS build TIMEOUT 600)

# The tree builds with clang too, and its unit and end-to-end tests pass.
add_test(NAME clang_build
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/build/clang_build.sh
                 ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/clang-build)
set_tests_properties(clang_build PROPERTIES LABELS build SKIP_RETURN_CODE 77
                     TIMEOUT 900)

# Each character of DEVELOPING.md's table in a folder's name: it works, or
# the Makefile refuses it before anything is built.
add_test(NAME folder_names
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/build/folder_names.sh
                 ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
                 ${PROJECT_BINARY_DIR}/folder-names)
set_tests_properties(folder_names PROPERTIES LABELS build TIMEOUT 900)

add_test(NAME make_test_legs
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/build/test_legs.sh
                 ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(make_test_legs PROPERTIES LABELS build)

# The same cases against the Windows build, run under Wine, and again with
# Wine reporting Windows XP, the oldest system it is for, in a prefix of
# its own that a fixture makes first. Where there is no Windows build or no
# Wine, every case says so and is skipped.
set(QUORVANDELISH_WIN32_EXE "" CACHE FILEPATH "Windows build to test")
# A word even where none is set: an empty one would vanish from the list.
set(win32_exe "${QUORVANDELISH_WIN32_EXE}")
if(win32_exe STREQUAL "")
  set(win32_exe none)
endif()
set(windows_leg bash ${PROJECT_SOURCE_DIR}/tests/e2e/windows_leg.sh
                ${win32_exe})
# The Wine cases carry the Makefile's settings themselves, so that a group
# run by hand (ctest -L wine) runs as under `make test`, in the Windows
# build's own prefix.
get_filename_component(win32_dir "${win32_exe}" DIRECTORY)
wine_temporary(${win32_dir}/wine-prefix wine_tmpdir)
set(wine_environment WINEDEBUG=-all ${wine_overrides} ${test_cache}
                     ${wine_tmpdir} WINEPREFIX=${win32_dir}/wine-prefix)
# The cases take it as arguments: gtest_discover_tests loses the
# separators of an ENVIRONMENT list.
set(wine_case_environment --environment=WINEDEBUG=-all
                          --environment=${wine_overrides}
                          --environment=${test_cache})
set(windows_cases --tool=${win32_exe}
                  --make-archive=$<TARGET_FILE:make_archive> --launcher=wine
                  --golden=${golden})
gtest_discover_tests(e2e_tests TEST_PREFIX e2e_win32. NO_PRETTY_VALUES
  EXTRA_ARGS ${windows_cases} ${wine_case_environment}
             --environment=WINEPREFIX=${win32_dir}/wine-prefix
             --environment=${wine_tmpdir}
  PROPERTIES LABELS wine TIMEOUT 600
  DISCOVERY_MODE PRE_TEST)
set(xp_prefix ${PROJECT_BINARY_DIR}/wine-prefix-xp)
wine_temporary(${xp_prefix} xp_tmpdir)
add_test(NAME e2e_win32_xp_prefix
         COMMAND ${windows_leg} bash ${PROJECT_SOURCE_DIR}/tests/e2e/wine_xp.sh
                 ${xp_prefix})
set_tests_properties(e2e_win32_xp_prefix PROPERTIES
                     LABELS wine
                     ENVIRONMENT "WINEDEBUG=-all;${wine_overrides};${test_cache};${xp_tmpdir}"
                     FIXTURES_SETUP wine_xp SKIP_RETURN_CODE 77 TIMEOUT 600)
gtest_discover_tests(e2e_tests TEST_PREFIX e2e_win32_xp. NO_PRETTY_VALUES
  EXTRA_ARGS ${windows_cases} ${wine_case_environment}
             --environment=WINEPREFIX=${xp_prefix} --environment=${xp_tmpdir}
  PROPERTIES LABELS wine FIXTURES_REQUIRED wine_xp TIMEOUT 600
  DISCOVERY_MODE PRE_TEST)

# Wine, as the tests run it, keeps out of the user's home folder.
add_test(NAME wine_home
         COMMAND ${windows_leg} bash ${PROJECT_SOURCE_DIR}/tests/e2e/wine_home.sh
                 ${win32_exe} ${PROJECT_BINARY_DIR}/wine-home)
set_tests_properties(wine_home PROPERTIES LABELS wine
                     ENVIRONMENT "${wine_environment}"
                     SKIP_RETURN_CODE 77 TIMEOUT 600)

# What the Windows build's console window shows, under Wine on a virtual
# display. Its window is closed as a window manager closes one, by a small
# X program of the leg's own, where Xlib is there to build it.
find_package(X11 QUIET)
set(close_window none)
if(X11_FOUND)
  add_executable(close_window tests/console/close_window.cpp)
  our_target(close_window)
  target_link_libraries(close_window PRIVATE X11::X11)
  set(close_window $<TARGET_FILE:close_window>)
endif()
add_test(NAME console
         COMMAND ${windows_leg} bash
                 ${PROJECT_SOURCE_DIR}/tests/console/console_leg.sh
                 ${win32_exe} ${win32_dir}/console_probe.exe
                 $<TARGET_FILE:quorvandelish>
                 ${PROJECT_BINARY_DIR}/console-leg ${golden} ${close_window})
set_tests_properties(console PROPERTIES LABELS console SKIP_RETURN_CODE 77
                     ENVIRONMENT "${test_cache}" TIMEOUT 600)

# `make dist` twice, compared byte for byte, then the release files opened
# and used as a player would; and the install. The release builds are not
# sanitized, so the sanitized build leaves this to the plain one.
if(NOT QUORVANDELISH_SANITIZE)
  add_test(NAME release
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/release/check_release.sh
                   ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
                   ${PROJECT_BINARY_DIR}/release-check ${release_version}
                   "${aarch64_emulator_words}" wine)
  set_tests_properties(release PROPERTIES LABELS release
                       ENVIRONMENT "WINEDEBUG=-all;${wine_overrides};${test_cache};WINEPREFIX=${win32_dir}/wine-prefix"
                       SKIP_RETURN_CODE 77
                       TIMEOUT 900)
endif()
