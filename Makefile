# A thin layer over CMake; see README.md.

BUILD ?= build
BUILD_WIN32 ?= build-win32
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# The Windows leg runs where the cross compiler and Wine are installed; the
# Windows release needs only the cross compiler.
HAVE_CROSS := $(shell command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 && \
                      echo yes)
HAVE_WIN32 := $(if $(HAVE_CROSS),$(shell command -v wine >/dev/null 2>&1 && \
                                         echo yes))
WIN32_EXE := $(if $(HAVE_WIN32),$(abspath $(BUILD_WIN32))/quorvandelish.exe)
# Wine keeps its own prefix in the build tree; it needs neither .NET nor a
# browser engine, so it is not asked to offer them.
export WINEPREFIX ?= $(abspath $(BUILD_WIN32))/wine-prefix
export WINEDLLOVERRIDES ?= mscoree,mshtml=
export WINEDEBUG ?= -all

.PHONY: all demo test bench win32 wine-ready test-sanitize fuzz dist install \
        clean

PREFIX ?= /usr/local
DIST ?= build-dist
DIST_WIN32_EXE := $(if $(HAVE_CROSS),$(abspath $(DIST))/win32/quorvandelish.exe)

FUZZ_SECONDS ?= 60
FUZZ_SEED ?= 1

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DQUORVANDELISH_WIN32_EXE=$(WIN32_EXE)
	cmake --build $(BUILD) -j $(JOBS)

# Carves a small sample archive, made by our own generator, as a player would.
demo: all
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	$(BUILD)/make_archive 512K 1 $(BUILD)/demo/sfx.res
	cd $(BUILD)/demo && ../quorvandelish
	@echo "The sounds are in $(BUILD)/demo/SFX:"
	@ls $(BUILD)/demo/SFX

win32:
	cmake -S . -B $(BUILD_WIN32) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-i686.cmake)
	cmake --build $(BUILD_WIN32) -j $(JOBS)

# Wine makes its prefix on its first start, which takes a while: once, here.
# Its server then stays up between the cases instead of starting for each.
wine-ready: win32
	@wineserver -p60 2>/dev/null || true
	wineboot --init >/dev/null 2>&1

ifeq ($(HAVE_WIN32),yes)
test: win32 wine-ready all
	ctest --test-dir $(BUILD_WIN32) --output-on-failure
	ctest --test-dir $(BUILD) --output-on-failure
else
test: all
	@echo "Skipping the Windows leg: i686-w64-mingw32-g++-posix or wine is not installed."
	ctest --test-dir $(BUILD) --output-on-failure
endif

# The tool and every test, built with AddressSanitizer and UBSan.
test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUORVANDELISH_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure

# The scanner against its byte-at-a-time model on arbitrary input. New finds
# go to build-fuzz/corpus; the committed seeds are only read.
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DQUORVANDELISH_FUZZ=ON \
	  -DQUORVANDELISH_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target scanner_fuzz
	mkdir -p build-fuzz/corpus
	build-fuzz/scanner_fuzz -max_total_time=$(FUZZ_SECONDS) -seed=$(FUZZ_SEED) \
	  -print_final_stats=1 build-fuzz/corpus tests/fuzz/corpus

# The release archives, both programs built in release mode, in $(DIST).
dist:
ifeq ($(HAVE_CROSS),yes)
	cmake -S . -B $(DIST)/win32 -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-i686.cmake) \
	  -DQUORVANDELISH_TESTS=OFF
	cmake --build $(DIST)/win32 -j $(JOBS) --target quorvandelish
endif
	cmake -S . -B $(DIST)/linux -DCMAKE_BUILD_TYPE=Release \
	  -DQUORVANDELISH_TESTS=OFF -DQUORVANDELISH_DIST_DIR=$(abspath $(DIST)) \
	  -DQUORVANDELISH_DIST_WIN32_EXE=$(DIST_WIN32_EXE)
	cmake --build $(DIST)/linux -j $(JOBS) --target dist

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: all
	$(BUILD)/bench $(abspath $(BUILD))/quorvandelish $(BUILD)/make_archive $(BUILD)/bench-data

clean:
	rm -rf $(BUILD) $(BUILD_WIN32) $(DIST) build-sanitize build-fuzz
