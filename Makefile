# A thin layer over CMake; see README.md. Every path is quoted where a
# command takes it, so that a checkout may stand in a folder whose name has
# a space or a letter outside ASCII.

BUILD ?= build
BUILD_WIN32 ?= build-win32
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# The Windows leg runs where the cross compiler and Wine are installed; the
# Windows release needs only the cross compiler.
HAVE_CROSS := $(shell command -v i686-w64-mingw32-g++-win32 >/dev/null 2>&1 && \
                      echo yes)
HAVE_WIN32 := $(if $(HAVE_CROSS),$(shell command -v wine >/dev/null 2>&1 && \
                                         echo yes))
# The legs `make test` runs, and only those; tools/needs.sh holds the
# Debian packages of each, and installs those missing where it can. Once
# they are there, a fresh make sees the cross compiler and Wine. The
# console leg runs the Windows build, so it builds that too.
TEST_LEGS ?= tests win32 console release
WANT_WIN32 := $(filter win32 console,$(TEST_LEGS))
# Always named, so that its tests are always there: ctest reports them
# skipped, with the reason, where the Windows build or Wine is missing.
# BUILD, BUILD_WIN32 and DIST are taken as folders inside the checkout
# unless they start with a /. Make's own abspath would split a path with a
# space in two.
in_checkout = $(if $(filter /%,$(1)),$(1),$(CURDIR)/$(1))
WIN32_EXE := $(call in_checkout,$(BUILD_WIN32))/quorvandelish.exe
DIST_DIR = $(call in_checkout,$(DIST))
# Wine keeps its own prefix in the build tree; it needs neither .NET nor a
# browser engine, so it is not asked to offer them.
export WINEPREFIX ?= $(call in_checkout,$(BUILD_WIN32))/wine-prefix
export WINEDLLOVERRIDES ?= mscoree,mshtml=
export WINEDEBUG ?= -all

# CMake's own makefiles call make again; their "Entering directory" lines
# say nothing a user needs.
MAKEFLAGS += --no-print-directory

.PHONY: all configure demo test test-legs golden screenshot bench bench-scan \
        win32 wine-ready test-sanitize fuzz dist install uninstall clean

PREFIX ?= /usr/local
DIST ?= build-dist

FUZZ_SECONDS ?= 60
FUZZ_SEED ?= 1

configure:
	cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=Release \
	  "-DQUORVANDELISH_WIN32_EXE=$(WIN32_EXE)"

all: configure
	cmake --build "$(BUILD)" -j $(JOBS)

# Carves a small sample archive, made by our own generator, as a player
# would. It builds only the program and the generator, not the tests.
demo: configure
	cmake --build "$(BUILD)" -j $(JOBS) --target quorvandelish make_archive
	rm -rf "$(BUILD)/demo" && mkdir -p "$(BUILD)/demo"
	"$(BUILD)/make_archive" 512K 1 "$(BUILD)/demo/sfx.res"
	cd "$(BUILD)/demo" && ../quorvandelish
	@echo "The sounds are in $(BUILD)/demo/SFX:"
	@ls "$(BUILD)/demo/SFX"

win32:
	cmake -S . -B "$(BUILD_WIN32)" -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake"
	cmake --build "$(BUILD_WIN32)" -j $(JOBS)

# Wine makes its prefix on its first start, which takes a while: once, here.
# Its server then stays up between the cases instead of starting for each.
wine-ready: win32
	@wineserver -p60 2>/dev/null || true
	wineboot --init >/dev/null 2>&1

test:
	tools/needs.sh build $(TEST_LEGS)
	$(MAKE) --no-print-directory test-legs

# The labels of each leg's tests (tests/tests.cmake gives every test one);
# ctest runs those of the legs chosen.
leg_labels_tests := unit e2e docs build
leg_labels_win32 := wine
leg_labels_console := console
leg_labels_release := release
empty :=
space := $(empty) $(empty)
chosen_labels := $(strip $(foreach leg,$(TEST_LEGS),$(leg_labels_$(leg))))
CTEST_LABELS := -L '^($(subst $(space),|,$(chosen_labels)))$$'

# The Windows build, where it can be made, and Wine's prefix, where it can
# run; the rest is ctest's to skip.
windows_first := $(if $(WANT_WIN32),$(if $(HAVE_WIN32),wine-ready,$(if $(HAVE_CROSS),win32)))

test-legs: $(windows_first) all
ifneq ($(and $(filter win32,$(TEST_LEGS)),$(HAVE_WIN32)),)
	ctest --test-dir "$(BUILD_WIN32)" --output-on-failure -L '^unit$$'
endif
	ctest --test-dir "$(BUILD)" --output-on-failure $(CTEST_LABELS)

# After a change meant to alter what the tool prints: the end-to-end cases
# write what the Linux build printed as their expected outputs.
golden: all
	QUORVANDELISH_UPDATE_GOLDEN=1 ctest --test-dir "$(BUILD)" \
	  --output-on-failure -R '^e2e_native[.]'

# After a change of what the console window shows: the console leg remakes
# the README's screenshot, docs/double-click.png, and the window's text
# it was taken of, docs/double-click.txt, where all its other checks pass.
screenshot:
	tools/needs.sh build win32 console
	$(MAKE) --no-print-directory wine-ready all
	QUORVANDELISH_UPDATE_SCREENSHOT=1 ctest --test-dir "$(BUILD)" \
	  --output-on-failure -R '^console$$'

# The tool and every test, built with AddressSanitizer and UBSan.
test-sanitize:
	tools/needs.sh build tests
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUORVANDELISH_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure

# The scanner against its byte-at-a-time model on arbitrary input. New finds
# go to build-fuzz/corpus; the committed seeds are only read.
fuzz:
	tools/needs.sh build fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DQUORVANDELISH_FUZZ=ON \
	  -DQUORVANDELISH_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target scanner_fuzz
	mkdir -p build-fuzz/corpus
	build-fuzz/scanner_fuzz -max_total_time=$(FUZZ_SECONDS) -seed=$(FUZZ_SEED) \
	  -print_final_stats=1 build-fuzz/corpus tests/fuzz/corpus

# The release files, both programs built in release mode and packed by
# CPack, in $(DIST), with the checksums of exactly those this run made
# (those of the last run are removed first). Rebuilt from the same commit,
# anywhere, they come out byte for byte the same.
# A version without its CHANGELOG entry is refused before anything is
# built or packed.
dist:
	cmake -DSOURCE_DIR="$(CURDIR)" -P cmake/changelog_entry.cmake
	cmake -DDIR="$(DIST_DIR)" -DMODE=start -P cmake/checksums.cmake
ifeq ($(HAVE_CROSS),yes)
	cmake -S . -B "$(DIST)/win32" -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake" \
	  -DQUORVANDELISH_TESTS=OFF "-DQUORVANDELISH_DIST_DIR=$(DIST_DIR)"
	cmake --build "$(DIST)/win32" -j $(JOBS) --target dist
else
	@echo "Skipping the Windows release: i686-w64-mingw32-g++-win32 is not installed."
endif
	cmake -S . -B "$(DIST)/linux" -DCMAKE_BUILD_TYPE=Release \
	  -DQUORVANDELISH_TESTS=OFF "-DQUORVANDELISH_DIST_DIR=$(DIST_DIR)"
	cmake --build "$(DIST)/linux" -j $(JOBS) --target dist
	cmake -DDIR="$(DIST_DIR)" -P cmake/checksums.cmake

install: all
	cmake --install "$(BUILD)" --prefix "$(PREFIX)"

# Removes what the last `make install` from this build put in place, as
# its install manifest lists it, and the program's own doc folder.
uninstall:
	cmake -DMANIFEST="$(BUILD)/install_manifest.txt" -P cmake/uninstall.cmake

# Whole runs against cp and foremost, then the scan alone in each build;
# the Windows build's under Wine, where it is installed.
bench:
	tools/needs.sh build bench
	$(MAKE) all $(if $(HAVE_WIN32),wine-ready,$(if $(HAVE_CROSS),win32))
	"$(BUILD)/bench" "$(call in_checkout,$(BUILD))/quorvandelish" "$(BUILD)/make_archive" \
	  "$(BUILD)/bench-data"
	tools/scan_bench.sh "$(BUILD)" "$(BUILD_WIN32)"

bench-scan:
	$(MAKE) all $(if $(HAVE_WIN32),wine-ready,$(if $(HAVE_CROSS),win32))
	tools/scan_bench.sh "$(BUILD)" "$(BUILD_WIN32)"

clean:
	rm -rf "$(BUILD)" "$(BUILD_WIN32)" "$(DIST)" build-sanitize build-fuzz
