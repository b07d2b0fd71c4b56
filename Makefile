# Thin wrapper over CMake. `make` builds into build/, `make demo` runs the main job on
# the bundled sample, `make test` builds and runs every test. CMAKE_ARGS (e.g.
# -DWARNINGS_AS_ERRORS=ON) go to the configure step, also of a build tree already there.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 8 ] && n=8; echo $$n)

.PHONY: all deps build demo test bench install clean

all: build

deps:
	@tools/deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

build: deps $(BUILD)/CMakeCache.txt
	$(if $(CMAKE_ARGS),cmake -S . -B $(BUILD) $(CMAKE_ARGS))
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
