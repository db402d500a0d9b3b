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

# The demo installer, then quorvel run on it: the report of what it installed and removed,
# and a picture of each page.
demo: all
	cmake --build $(BUILD) --target demo
	$(BUILD)/quorvel run $(BUILD)/demo/demo-setup.exe --screenshots $(BUILD)/demo/screenshots
	@echo "demo: the installer is $(BUILD)/demo/demo-setup.exe, its pages are in $(BUILD)/demo/screenshots/"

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
