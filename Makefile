# The two commands of the README. Both install what is missing first; the build folder is
# configured once (CMakePresets.json) and CMake re-runs itself when the source list changes.
# PRESET=ci builds with warnings as errors and without debug information (a quarter quicker from
# an empty compiler cache) in build-ci/ (.ci/run does).
PRESET ?= dev
BUILD := $(if $(filter ci,$(PRESET)),build-ci,build)
JOBS ?= $(shell nproc)
# `make test SANITIZE=1` also runs the Core and app tests under AddressSanitizer and UBSan, and
# the threaded tests under ThreadSanitizer (the media ones too: their movies are written in the
# test process, never by a forked ffmpeg, which Clang 14's ThreadSanitizer cannot follow): Clang
# builds of their own in build-asan/ and build-tsan/ (the asan and tsan presets). CI leaves them
# out: two more builds of the whole app do not fit its time on two cores from an empty compiler
# cache.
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
# compositor, where transparent windows look and behave differently.
test: build
	@failed=""; \
	scripts/test-env ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) \
	    || failed="$$failed\n  the tests (desktop with a compositor)"; \
	echo "--- The X11 tests again, without a compositor"; \
	scripts/test-env --no-compositor ctest --test-dir $(BUILD) --output-on-failure -L x11 \
	    || failed="$$failed\n  the X11 tests without a compositor"; \
	if [ "$(SANITIZE)" = 1 ]; then \
	    for preset in asan tsan; do \
	        echo "--- The $$preset build and its tests"; \
	        { cmake --preset $$preset >/dev/null && cmake --build --preset $$preset -j $(JOBS) \
	            && scripts/test-env ctest --preset $$preset -j $(JOBS); } \
	            || failed="$$failed\n  the tests under $$preset"; \
	    done; \
	fi; \
	if [ -n "$$failed" ]; then printf "make test: failures in$$failed\n" >&2; exit 1; fi

clean:
	rm -rf $(BUILD)
