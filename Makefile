# The two commands a developer needs: `make deps` once on a fresh Debian 12 machine,
# then `make test`. Everything else is CMake's.
BUILD ?= build
JOBS ?= $(shell nproc)

# make fuzz: each fuzz target for FUZZ_SECONDS (default three minutes), all at once.
FUZZ_SECONDS ?= 180

.PHONY: all deps configure test demo bench fuzz clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja

deps:
	sh scripts/install-deps.sh

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	cmake --build $(BUILD) --target demo

bench: all
	cmake --build $(BUILD) --target bench

fuzz: all
	sh tests/fuzz/run_all.sh $(BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
