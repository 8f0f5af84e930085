# A thin layer over CMake; see README.md. Every path is quoted for the
# shell in single quotes where a command takes it (`sq`), so that a
# checkout, a build or a prefix may stand in a folder whose name has a
# space, a letter outside ASCII or any of [ ] $ ' * ?.

# A bare `make` builds the program, as README.md says.
.DEFAULT_GOAL := all

# What the shell is to take as one word, whatever it holds.
sq = '$(subst ','\'',$(1))'

BUILD ?= build
BUILD_WIN32 ?= build-win32
BUILD_AARCH64 ?= build-aarch64
DIST ?= build-dist
PREFIX ?= /usr/local
# Where `make install` keeps its record of what it wrote: in the checkout,
# where `make clean` does not reach, one file for each DESTDIR and PREFIX.
INSTALLS ?= installs
# The paths as the user wrote them: a $ in one is a letter of its name, not
# a reference to a make variable.
$(foreach path,BUILD BUILD_WIN32 BUILD_AARCH64 DIST PREFIX DESTDIR INSTALLS,\
  $(eval override $(path) := $$(value $(path))))
# A folder whose name starts with a - is not an option to the commands
# that take it.
$(foreach path,BUILD BUILD_WIN32 BUILD_AARCH64 DIST INSTALLS,\
  $(if $(filter -%,$(firstword $(value $(path)))),\
    $(eval override $(path) := ./$$(value $(path)))))

# What no folder that CMake builds in may hold, for what reads it
# otherwise: refused, naming the folder and the character, before anything
# is built. Every other character is a letter of the name (docs/DEVELOPING.md
# has the table).
comma := ,
empty :=
define newline


endef
refused_characters := semicolon backslash quote hash colon bar tab newline
char_semicolon := ;
char_backslash := \$(empty)
char_quote := "
char_hash := \#
char_colon := :
char_bar := |
char_tab := $(empty)	$(empty)
char_newline := $(newline)
why_semicolon := a ";" (CMake takes it for a list separator)
why_backslash := a "\" (CMake takes it for an escape)
why_quote := a '"' (CMake's check of the compiler cannot quote it)
why_hash := a "\#" (CMake refuses it in the name of a file it makes)
why_colon := a ":" (make's rules take it for a target's end)
why_bar := a "|" (make's rules take it for their order's mark)
why_tab := a tab (make's rules take it for a command's start)
why_newline := a newline (it ends a command line)
first_refused = $(firstword $(foreach c,$(refused_characters),\
  $(if $(findstring $(char_$(c)),$(1)),$(c))))
unmatched = $(shell printf '%s' $(call sq,$(1)) | awk '{ for (i = 1; \
  i <= length($$0); i++) { c = substr($$0, i, 1); if (c == "[") d++; \
  if (c == "]" && --d < 0) exit } } END { if (d != 0) print "x" }')
refuse_folder = $(if $(call first_refused,$(2)),$(error $(1) "$(2)" holds \
  $(why_$(call first_refused,$(2))): choose a folder without one),\
  $(if $(call unmatched,$(2)),$(error $(1) "$(2)" holds an unmatched "[" or \
  "]" (CMake takes it for the bounds of one item of a list): choose a \
  folder without one)))
$(call refuse_folder,The checkout's folder,$(CURDIR))
$(foreach path,BUILD BUILD_WIN32 BUILD_AARCH64 DIST,\
  $(call refuse_folder,$(path),$(value $(path))))

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# The Windows leg runs where the cross compiler and Wine are installed; the
# Windows release needs only the cross compiler.
HAVE_CROSS := $(shell command -v i686-w64-mingw32-g++-win32 >/dev/null 2>&1 && \
                      echo yes)
HAVE_WIN32 := $(if $(HAVE_CROSS),$(shell command -v wine >/dev/null 2>&1 && \
                                         echo yes))
# The 64-bit ARM leg runs where its cross compiler and qemu's user mode
# are installed; its release files need the cross compiler and, for the
# .deb, Debian's ARM C library (libc6:arm64) for dpkg-shlibdeps.
HAVE_AARCH64_CROSS := $(shell command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 && \
                              echo yes)
AARCH64_EMULATOR := $(shell sed -n 's/^set(aarch64_emulator \(.*\))$$/\1/p' \
                              cmake/aarch64-emulator.cmake)
HAVE_AARCH64 := $(if $(HAVE_AARCH64_CROSS),$(shell command -v \
                  $(firstword $(AARCH64_EMULATOR)) >/dev/null 2>&1 && echo yes))
# The legs `make test` runs, and only those; tools/needs.sh holds the
# Debian packages of each, and installs those missing where it can. Once
# they are there, a fresh make sees the cross compiler and Wine. The
# console leg runs the Windows build, so it builds that too.
TEST_LEGS ?= tests win32 console release arm64
KNOWN_LEGS := tests win32 console release arm64
WANT_WIN32 := $(filter win32 console,$(TEST_LEGS))
# Always named, so that its tests are always there: ctest reports them
# skipped, with the reason, where the Windows build or Wine is missing.
# BUILD, BUILD_WIN32 and DIST are taken as folders inside the checkout
# unless they start with a /. Make's own abspath would split a path with a
# space in two.
in_checkout = $(if $(filter /%,$(1)),$(1),$(CURDIR)/$(1))
WIN32_EXE := $(call in_checkout,$(BUILD_WIN32))/quorvandelish.exe
AARCH64_TREE := $(call in_checkout,$(BUILD_AARCH64))
DIST_DIR = $(call in_checkout,$(DIST))
# Wine keeps its own prefix in the build tree; it needs neither .NET nor a
# browser engine, so it is not asked to offer them, and its menu builder
# is kept from writing menus and file types into the user's home folder.
export WINEPREFIX ?= $(call in_checkout,$(BUILD_WIN32))/wine-prefix
export WINEDLLOVERRIDES ?= mscoree,mshtml=;winemenubuilder.exe=d
export WINEDEBUG ?= -all

# CMake's own makefiles call make again; their "Entering directory" lines
# say nothing a user needs.
MAKEFLAGS += --no-print-directory

.PHONY: all configure demo test test-legs golden screenshot bench bench-scan \
        win32 aarch64 wine-ready test-sanitize fuzz dist install uninstall clean

# PREFIX and DESTDIR as the user wrote them, even with a $ in them. A
# newline would end the shell's command line, so make refuses it itself.
refuse_newline = $(if $(findstring $(newline),$(value $(1))),$(error $(1) holds \
  a newline (the record of the install cannot hold it): choose a folder \
  without one))
install_args = $(call refuse_newline,DESTDIR)$(call refuse_newline,PREFIX)\
               $(call sq,$(BUILD)) $(call sq,$(call in_checkout,$(INSTALLS))) \
               $(call sq,$(DESTDIR)) $(call sq,$(PREFIX))

FUZZ_SECONDS ?= 60
FUZZ_SEED ?= 1

configure:
	cmake -S . -B $(call sq,$(BUILD)) -DCMAKE_BUILD_TYPE=Release \
	  $(call sq,-DQUORVANDELISH_WIN32_EXE=$(WIN32_EXE)) \
	  $(call sq,-DQUORVANDELISH_AARCH64_TREE=$(AARCH64_TREE))

all: configure
	cmake --build $(call sq,$(BUILD)) -j $(JOBS)

# Carves a small sample archive, made by our own generator, as a player
# would. It builds only the program and the generator, not the tests.
demo: configure
	cmake --build $(call sq,$(BUILD)) -j $(JOBS) --target quorvandelish make_archive
	rm -rf $(call sq,$(BUILD)/demo) && mkdir -p $(call sq,$(BUILD)/demo)
	$(call sq,$(BUILD)/make_archive) 512K 1 $(call sq,$(BUILD)/demo/sfx.res)
	cd $(call sq,$(BUILD)/demo) && ../quorvandelish
	@echo $(call sq,The sounds are in $(BUILD)/demo/SFX:)
	@ls $(call sq,$(BUILD)/demo/SFX)

win32:
	cmake -S . -B $(call sq,$(BUILD_WIN32)) -DCMAKE_BUILD_TYPE=Release \
	  $(call sq,-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake)
	cmake --build $(call sq,$(BUILD_WIN32)) -j $(JOBS)

# The 64-bit ARM build, with its unit tests and the interposer its
# programs load in the end-to-end cases.
aarch64:
	cmake -S . -B $(call sq,$(BUILD_AARCH64)) -DCMAKE_BUILD_TYPE=Release \
	  $(call sq,-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake)
	cmake --build $(call sq,$(BUILD_AARCH64)) -j $(JOBS)

# Wine makes its prefix on its first start, which takes a while: once, here.
# Its server then stays up between the cases instead of starting for each.
# Wine's server keeps its folder in TMPDIR, and leaves it there: the folder
# beside the prefix, as every test on that prefix takes it. The prefix is
# the shell's, as exported: a make below this one takes the environment's
# value for make text, and would read a $ in it.
wine-ready: win32
	mkdir -p "$$WINEPREFIX.tmp"
	@TMPDIR="$$WINEPREFIX.tmp" wineserver -p60 2>/dev/null || true
	TMPDIR="$$WINEPREFIX.tmp" wineboot --init >/dev/null 2>&1

# The legs asked for must be known ones, and at least one: an empty or
# misspelt TEST_LEGS would otherwise run no test and pass. Refused before
# anything is built.
ifneq ($(filter test test-legs,$(MAKECMDGOALS)),)
ifeq ($(strip $(TEST_LEGS)),)
$(error TEST_LEGS is empty: name one or more of the legs $(KNOWN_LEGS))
endif
ifneq ($(filter-out $(KNOWN_LEGS),$(TEST_LEGS)),)
$(error TEST_LEGS names no such leg: $(filter-out $(KNOWN_LEGS),$(TEST_LEGS)) (the legs: $(KNOWN_LEGS)))
endif
endif

test:
	tools/needs.sh build $(TEST_LEGS)
	tools/home_unchanged.sh $(MAKE) --no-print-directory test-legs
	@du -sch -- $(call sq,$(BUILD)) $(call sq,$(BUILD_WIN32)) \
	  $(call sq,$(BUILD_AARCH64)) 2>/dev/null | \
	  sed -n '$$s/\ttotal$$/ left in the build folders; make clean gives it back./p'

# The labels of each leg's tests (tests/tests.cmake gives every test one);
# ctest runs those of the legs chosen.
leg_labels_tests := unit e2e docs build
leg_labels_win32 := wine
leg_labels_console := console
leg_labels_release := release
leg_labels_arm64 := arm64
empty :=
space := $(empty) $(empty)
chosen_labels := $(strip $(foreach leg,$(TEST_LEGS),$(leg_labels_$(leg))))
CTEST_LABELS := -L '^($(subst $(space),|,$(chosen_labels)))$$'

# The Windows build, where it can be made, and Wine's prefix, where it can
# run; the rest is ctest's to skip.
windows_first := $(if $(WANT_WIN32),$(if $(HAVE_WIN32),wine-ready,$(if $(HAVE_CROSS),win32)))
aarch64_first := $(if $(filter arm64,$(TEST_LEGS)),$(if $(HAVE_AARCH64),aarch64))

# Each ctest run ends with the tests it skipped, one line each with the
# reason the test gave, whether the run passed or not.
run_ctest = ctest --test-dir $(call sq,$(1)) --output-on-failure $(2) \
  --output-junit Testing/ctest-run.xml; \
  status=$$?; tools/skipped_tests.sh $(call sq,$(1)); exit $$status

test-legs: $(windows_first) $(aarch64_first) all
ifneq ($(and $(filter win32,$(TEST_LEGS)),$(HAVE_WIN32)),)
	$(call run_ctest,$(BUILD_WIN32),-L '^unit$$')
endif
ifneq ($(aarch64_first),)
	$(call run_ctest,$(BUILD_AARCH64),-L '^unit$$')
endif
	$(call run_ctest,$(BUILD),$(CTEST_LABELS))

# After a change meant to alter what the tool prints: the end-to-end cases
# write what the Linux build printed as their expected outputs.
golden: all
	QUORVANDELISH_UPDATE_GOLDEN=1 ctest --test-dir $(call sq,$(BUILD)) \
	  --output-on-failure -R '^e2e_native[.]'

# After a change of what the console window shows: the console leg remakes
# the README's screenshot, docs/double-click.png, and the window's text
# it was taken of, docs/double-click.txt, where all its other checks pass.
screenshot:
	tools/needs.sh build win32 console
	$(MAKE) --no-print-directory wine-ready all
	QUORVANDELISH_UPDATE_SCREENSHOT=1 ctest --test-dir $(call sq,$(BUILD)) \
	  --output-on-failure -R '^console$$'

# The tool and the tests leg's groups, built with AddressSanitizer and
# UBSan: that tree has no Windows or ARM build for the other legs to run.
test-sanitize:
	tools/needs.sh build tests
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUORVANDELISH_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	$(call run_ctest,build-sanitize,-L '^($(subst $(space),|,$(leg_labels_tests)))$$')

# The scanner against its byte-at-a-time model on arbitrary input. New finds
# go to build-fuzz/corpus, and the inputs that fail to build-fuzz/crashes;
# the committed seeds are only read.
fuzz:
	tools/needs.sh build fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DQUORVANDELISH_FUZZ=ON \
	  -DQUORVANDELISH_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target scanner_fuzz
	mkdir -p build-fuzz/corpus build-fuzz/crashes
	build-fuzz/scanner_fuzz -max_total_time=$(FUZZ_SECONDS) -seed=$(FUZZ_SEED) \
	  -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/ \
	  build-fuzz/corpus tests/fuzz/corpus

# The release files, both programs built in release mode and packed by
# CPack, in $(DIST), with the checksums of exactly those this run made
# (those of the last run are removed first). Rebuilt from the same commit,
# anywhere, they come out byte for byte the same. A release that lacks one
# of its files ends with a failure, naming the file and why.
# A version without its CHANGELOG entry is refused before anything is
# built or packed.
dist:
	cmake -DSOURCE_DIR=$(call sq,$(CURDIR)) -P cmake/changelog_entry.cmake
	cmake -DDIR=$(call sq,$(DIST_DIR)) -DMODE=start -P cmake/checksums.cmake
ifeq ($(HAVE_CROSS),yes)
	cmake -S . -B $(call sq,$(DIST)/win32) -DCMAKE_BUILD_TYPE=Release \
	  $(call sq,-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake) \
	  -DQUORVANDELISH_TESTS=OFF $(call sq,-DQUORVANDELISH_DIST_DIR=$(DIST_DIR))
	cmake --build $(call sq,$(DIST)/win32) -j $(JOBS) --target dist
else
	@echo "Skipping the Windows release: i686-w64-mingw32-g++-win32 is not installed."
	cmake -DDIR=$(call sq,$(DIST_DIR)) -DMODE=skip \
	  '-DSKIPPED=Windows zip: i686-w64-mingw32-g++-win32 is not installed (tools/needs.sh win32)' \
	  -P cmake/checksums.cmake
endif
	cmake -S . -B $(call sq,$(DIST)/linux) -DCMAKE_BUILD_TYPE=Release \
	  -DQUORVANDELISH_TESTS=OFF $(call sq,-DQUORVANDELISH_DIST_DIR=$(DIST_DIR))
	cmake --build $(call sq,$(DIST)/linux) -j $(JOBS) --target dist
ifeq ($(HAVE_AARCH64_CROSS),yes)
	cmake -S . -B $(call sq,$(DIST)/aarch64) -DCMAKE_BUILD_TYPE=Release \
	  $(call sq,-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake) \
	  -DQUORVANDELISH_TESTS=OFF $(call sq,-DQUORVANDELISH_DIST_DIR=$(DIST_DIR))
	cmake --build $(call sq,$(DIST)/aarch64) -j $(JOBS) --target dist
else
	@echo "Skipping the 64-bit ARM release: aarch64-linux-gnu-g++ is not installed."
	cmake -DDIR=$(call sq,$(DIST_DIR)) -DMODE=skip \
	  '-DSKIPPED=Linux tarball for aarch64: aarch64-linux-gnu-g++ is not installed (tools/needs.sh arm64)' \
	  -P cmake/checksums.cmake
	cmake -DDIR=$(call sq,$(DIST_DIR)) -DMODE=skip \
	  '-DSKIPPED=Debian package for arm64: aarch64-linux-gnu-g++ is not installed (tools/needs.sh arm64)' \
	  -P cmake/checksums.cmake
endif
	cmake -DDIR=$(call sq,$(DIST_DIR)) -P cmake/checksums.cmake

# Builds only what it installs: the program and its manual page (the
# guides are made when CMake runs). What it wrote is recorded for
# `make uninstall`, which takes back exactly that, under the same DESTDIR
# and PREFIX, even after `make clean`.
# A DESTDIR or PREFIX it cannot take is refused before anything is built.
install:
	tools/install.sh check $(install_args)
	$(MAKE) --no-print-directory configure
	cmake --build $(call sq,$(BUILD)) -j $(JOBS) --target quorvandelish manual
	tools/install.sh install $(install_args)

uninstall:
	tools/install.sh uninstall $(install_args)

# Whole runs against cp and foremost, then the scan alone in each build;
# the Windows build's under Wine, where it is installed.
bench:
	tools/needs.sh build bench
	$(MAKE) all $(if $(HAVE_WIN32),wine-ready,$(if $(HAVE_CROSS),win32)) \
	  $(if $(HAVE_AARCH64),aarch64)
	$(call sq,$(BUILD)/bench) $(call sq,$(call in_checkout,$(BUILD))/quorvandelish) \
	  $(call sq,$(BUILD)/make_archive) $(call sq,$(BUILD)/bench-data)
	tools/scan_bench.sh $(call sq,$(BUILD)) $(call sq,$(BUILD_WIN32)) \
	  $(call sq,$(BUILD_AARCH64)) $(call sq,$(AARCH64_EMULATOR))

bench-scan:
	$(MAKE) all $(if $(HAVE_WIN32),wine-ready,$(if $(HAVE_CROSS),win32)) \
	  $(if $(HAVE_AARCH64),aarch64)
	tools/scan_bench.sh $(call sq,$(BUILD)) $(call sq,$(BUILD_WIN32)) \
	  $(call sq,$(BUILD_AARCH64)) $(call sq,$(AARCH64_EMULATOR))

# The builds only: the record of what `make install` put in place stays, so
# that `make uninstall` can still take it back.
clean:
	rm -rf $(call sq,$(BUILD)) $(call sq,$(BUILD_WIN32)) \
	  $(call sq,$(BUILD_AARCH64)) $(call sq,$(DIST)) build-sanitize build-fuzz
