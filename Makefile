# Two commands for a fresh Debian machine: `make run` and `make test`.
# Both first install whatever Debian packages are missing.

# Every build folder is a configure preset of CMakePresets.json, configured
# with `cmake --preset NAME` and built with `cmake --build --preset NAME`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The browser test files side by side, each with its browser: two for each
# core this make may use (taskset and containers included, as nproc counts).
# A test file mostly waits for its browser to show a frame or answer a
# command: thirteen of them two at a time on two cores kept the cores a
# third busy, and took twice as long as four at a time.
WEB_JOBS ?= $(shell echo $$((2 * $(JOBS))))
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 1800
FUZZ_JOBS ?= 1

.PHONY: all deps build run test lint bench fuzz measure-window web measure-web install clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake --preset default $(CMAKE_FLAGS)
	cmake --build --preset default -j $(JOBS)

run: build
	build/gaikaku

# The browser tests run their engines side by side. After the plain suite
# (the default compiler): the lint (a minute or more of clang-tidy, so not
# before the quicker checks), the suite again built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, the two compilers' replays
# compared, the kept fuzz corpora and a few seconds of fuzzing a target.
test: build web
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ctest --test-dir build-web --output-on-failure -j $(WEB_JOBS)
	JOBS=$(JOBS) sh scripts/lint.sh
	JOBS=$(JOBS) sh scripts/test-all.sh

# Formatting (.clang-format) of every tracked C++ file and clang-tidy
# (.clang-tidy) on every source the native and browser builds compile, then
# TypeScript's checker and Prettier on the JavaScript and ShellCheck on the
# shell scripts; fails on any difference or finding (scripts/lint.sh).
lint: deps
	JOBS=$(JOBS) sh scripts/lint.sh

# The benchmarks, pinned to the cores kept for measurements: the press, frame
# and class table figures, then --trace against the untraced replay on every
# kind of script, the example scripts and the kept corpora among them (all
# but the billion presses of one, eleven seconds a run, which the ten
# million ignored presses of the built-in kinds stand for).
BENCH_CPUS ?= 0-3
TRACE_BENCH_SCRIPTS = $(filter-out %/long-run-then-errors.keys,$(wildcard examples/*.keys \
	tests/data/script-fuzz-corpus/*.keys tests/data/picture-fuzz-corpus/*))
bench: deps
	cmake --preset bench $(CMAKE_FLAGS)
	cmake --build --preset bench -j $(JOBS)
	taskset -c $(BENCH_CPUS) build-bench/gaikaku_bench
	taskset -c $(BENCH_CPUS) build-bench/gaikaku_trace_bench build-bench/gaikaku-replay $(TRACE_BENCH_SCRIPTS)

# Fuzzes each target for FUZZ_SECONDS (half an hour) or until stopped; the
# corpora grow in build-fuzz/corpus-* from run to run.
fuzz: deps
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) sh scripts/fuzz.sh

# The window's start-up, memory, key-to-screen time, CPU a press and while
# waiting, each against a bare SDL window drawn the same way, on Xvfb.
measure-window: build
	JOBS=$(JOBS) sh scripts/measure-window.sh

# The lesson in the browser: build-web/gaikaku.html, one file that needs
# nothing else (Debian's Emscripten; scripts/build-web.sh).
web: deps
	JOBS=$(JOBS) sh scripts/build-web.sh

# The page's size, first frame and key press in Chromium, Firefox and WebKitGTK.
measure-web: web
	sh scripts/measure-web.sh

# `make install PREFIX=/some/where` puts the programs, the desktop entry, the
# icons and the browser page (share/gaikaku/gaikaku.html) under PREFIX
# (default /usr/local).
install: build web
	cmake --install build --prefix $(PREFIX)
	cmake --install build-web --prefix $(PREFIX)

# Every build folder: the binary folders of the presets.
clean:
	rm -rf $(shell sed -n 's|.*"binaryDir": *"$${sourceDir}/\([^"]*\)".*|\1|p' CMakePresets.json)
