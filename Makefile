# The two commands of the README, and a few more. Every target installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

DEPS = ./scripts/install-deps.sh
CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
STANDALONE = "$(BUILD_DIR)/ZorvaneZaderav_artefacts/$(BUILD_TYPE)/Standalone/Zorvane Zaderav"

.PHONY: all build run test install package bench clean deps sanitizers fuzz soak fingerprints

all: build

deps:
	@$(DEPS)

$(BUILD_DIR)/build.ninja:
	@$(DEPS)
	$(CONFIGURE)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds and starts the standalone app (under a virtual display when there is no screen).
run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
		exec $(STANDALONE); \
	else \
		echo "No display found: starting under xvfb-run"; \
		exec xvfb-run -a $(STANDALONE); \
	fi

# Builds everything and runs every test: the plain build's suite (with the host battery, the real
# hosts and a short soak), then the sanitizer builds, which fuzz each target for a short time.
test: build
	./scripts/run-tests.sh $(BUILD_DIR)
	./scripts/check-sanitizers.sh

# The real-time, address and undefined-behaviour sanitizer builds and their checks alone.
sanitizers: deps
	./scripts/check-sanitizers.sh

# A longer fuzzing run: FUZZ_SECONDS per target (default ten minutes).
FUZZ_SECONDS ?= 600
fuzz: deps
	./scripts/fuzz.sh $(FUZZ_SECONDS)

# The full soak: SOAK_MINUTES of audio (default ten) across every preset.
SOAK_MINUTES ?= 10
soak: build
	$(BUILD_DIR)/tests/soak/zorvane_soak --minutes $(SOAK_MINUTES)

install: build
	cmake --install $(BUILD_DIR)

# The Debian package of the build, checked by lintian: $(BUILD_DIR)/zorvane-zaderav_<version>_<arch>.deb
package: build
	./scripts/make-package.sh $(BUILD_DIR)

bench: build
	$(BUILD_DIR)/tools/bench/zorvane-bench --json $(BUILD_DIR)/bench.json $(BENCH_ARGS)

# Measures every factory preset again into the file `make test` compares the sounds with. Only
# for a change that is meant to alter factory sounds: review the diff before committing it.
FINGERPRINTS = tests/presets/data/factory-fingerprints.json
fingerprints: build
	$(BUILD_DIR)/tools/render/zorvane-render --fingerprints $(FINGERPRINTS)

clean:
	rm -rf $(BUILD_DIR) build-rtsan build-asan
