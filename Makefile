# The set-up commands: `make run`, `make test` and `make package`. Everything else is a step of
# those.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test win-test bench run package fuzz clean

all: build

deps:
	@scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DTAMVELO_BUILD_UI=ON -DTAMVELO_BUILD_BENCH=ON -DTAMVELO_SANITIZE=OFF $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The store, the ledger, the import and export and their tests cross-built for Windows into
# build-win/ and run under Wine (scripts/win-test.sh; docs/windows.md).
win-test:
	@JOBS=2 scripts/win-test.sh

bench: build
	@scripts/bench.sh $(BUILD)

run: build
	@scripts/run.sh $(BUILD)

# The Debian package $(BUILD)/tamvelo_<version>_amd64.deb, to install with
# `sudo apt install ./$(BUILD)/tamvelo_<version>_amd64.deb`.
package: build
	@cd $(BUILD) && cpack -G DEB

# Runs each fuzz target for FUZZ_SECONDS (default 60) and keeps every crasher as a regression.
fuzz:
	@scripts/fuzz.sh

clean:
	rm -rf $(BUILD)
