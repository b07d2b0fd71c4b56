# Thin wrapper over CMake. `make` builds into build/, `make demo` runs the main job on
# the bundled sample, `make test` builds and runs every test.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 8 ] && n=8; echo $$n)

.PHONY: all deps build demo test bench install clean

all: build

deps:
	@tools/deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@tools/demo.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)

bench: build
	@tools/deps.sh time
	@bench/run.sh $(BUILD)

# Builds the four programs and installs them with their man pages; the dependency installer
# is not run here, only asked what is missing.
install: $(BUILD)/CMakeCache.txt
	@tools/deps.sh --check
	cmake --build $(BUILD) -j $(JOBS) --target torvo flicka remarq pcrun
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
