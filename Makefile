# The two commands a developer needs: `make deps` once on a fresh Debian 12 machine,
# then `make test`. Everything else is CMake's.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

# make fuzz: each fuzz target for FUZZ_SECONDS (default three minutes), all at once.
FUZZ_SECONDS ?= 180

.PHONY: all deps configure test demo bench fuzz install package clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja

deps:
	sh scripts/install-deps.sh

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The demo installer, then quorvel run on it: its report, and a screenshot of every page in
# build/demo/screenshots.
demo: all
	cmake --build $(BUILD) --target demo
	$(BUILD)/quorvel run $(BUILD)/demo/demo-setup.exe --screenshots $(BUILD)/demo/screenshots
	@if [ -n "$${DISPLAY:-}" ]; then \
	    echo "To click through the wizard yourself: $(BUILD)/quorvel run --show $(BUILD)/demo/demo-setup.exe"; fi

bench: all
	cmake --build $(BUILD) --target bench

# The tool (its stub inside), the docs and the demo project under $(PREFIX).
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the same, in $(BUILD)/package/.
package: all
	cd $(BUILD) && cpack -G DEB

fuzz: all
	sh tests/fuzz/run_all.sh $(BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
