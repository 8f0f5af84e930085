# A thin layer over CMake; see README.md.

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all demo test bench clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Carves a small sample archive, made by our own generator, as a player would.
demo: all
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	$(BUILD)/make_archive 512K 1 $(BUILD)/demo/sfx.res
	cd $(BUILD)/demo && ../quorvandelish
	@echo "The sounds are in $(BUILD)/demo/SFX:"
	@ls $(BUILD)/demo/SFX

test: all
	ctest --test-dir $(BUILD) --output-on-failure

bench: all
	$(BUILD)/bench $(abspath $(BUILD))/quorvandelish $(BUILD)/make_archive $(BUILD)/bench-data

clean:
	rm -rf $(BUILD)
