# The two commands of the README. Both install what is missing first; the build folder is
# configured once (CMakePresets.json) and CMake re-runs itself when the source list changes.
# PRESET=ci builds with warnings as errors and without debug information (a quarter quicker from
# an empty compiler cache) in build-ci/ (.ci/run does).
PRESET ?= dev
BUILD := $(if $(filter ci,$(PRESET)),build-ci,build)
JOBS ?= $(shell nproc)
# `make test` also builds everything with Clang, warnings as errors, AddressSanitizer, UBSan and
# the libFuzzer targets (the asan preset, in build-asan/), and runs the Core and app tests under
# the sanitizers (`ctest --preset asan-shards`: 16 shuffled processes per program, since under
# the sanitizers starting a process costs more than most tests; see tests/CMakeLists.txt) and
# each fuzz target over its checked-in corpus. `ctest --preset asan` still runs them one process
# per test, which tells a test that fails on its own from one that fails after another.
# `make test SANITIZE=1` adds the threaded tests of every label under ThreadSanitizer (the tsan
# preset, in build-tsan/); the media tests write their movies and the sound tests play their
# tones in the test process, never through a forked ffmpeg or pacat, which Clang 14's
# ThreadSanitizer cannot follow. It stays out of plain `make test`: from an empty compiler cache
# its build alone takes about 3,300 CPU-seconds, nearly half an hour of CI's two cores.
SANITIZE ?= 0

.PHONY: all deps build run test clean

all: build

deps:
	scripts/install-deps

$(BUILD)/build.ninja:
	cmake --preset $(PRESET)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/zevrin

# Every test in the private desktop, then the X11 tests once more on a desktop without a
# compositor, where transparent windows look and behave differently, then the Clang build and
# its sanitizer runs. The two desktops do not run side by side: each ctest finds a program's
# tests by running it when it is newer than its list, and two ctests at once would write the
# same lists together. Each part runs even when an earlier one failed; the end names every part
# that failed.
test: build
	@failed=""; \
	scripts/test-env ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) \
	    || failed="$$failed\n  the tests (desktop with a compositor)"; \
	echo "--- The X11 tests again, without a compositor"; \
	scripts/test-env --no-compositor ctest --test-dir $(BUILD) --output-on-failure -L x11 \
	    || failed="$$failed\n  the X11 tests without a compositor"; \
	echo "--- The Clang build: warnings are errors, AddressSanitizer and UBSan, fuzz targets"; \
	if cmake --preset asan >/dev/null && cmake --build --preset asan -j $(JOBS); then \
	    echo "--- The Core and app tests under AddressSanitizer and UBSan"; \
	    scripts/test-env ctest --preset asan-shards -j $(JOBS) \
	        || failed="$$failed\n  the Core and app tests under AddressSanitizer and UBSan"; \
	    echo "--- Each fuzz target over its corpus"; \
	    ctest --preset asan -j $(JOBS) -L fuzz \
	        || failed="$$failed\n  a fuzz target over its corpus (tests/fuzz/corpus)"; \
	else \
	    failed="$$failed\n  the Clang build (build-asan/, warnings are errors)"; \
	fi; \
	if [ "$(SANITIZE)" = 1 ]; then \
	    echo "--- The tsan build and the threaded tests under ThreadSanitizer"; \
	    { cmake --preset tsan >/dev/null && cmake --build --preset tsan -j $(JOBS) \
	        && scripts/test-env ctest --preset tsan -j $(JOBS); } \
	        || failed="$$failed\n  the threaded tests under ThreadSanitizer"; \
	fi; \
	if [ -n "$$failed" ]; then printf "make test: failures in$$failed\n" >&2; exit 1; fi

clean:
	rm -rf $(BUILD)
