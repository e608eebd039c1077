# make run   installs what is missing, builds, and runs the sample game full screen
#            (make run RUN_FLAGS=-window in a window; RUN_FLAGS="-window -f" with the intro film)
# make test  installs what is missing, builds, and runs every test
# make bench builds and runs the benchmarks
# make package builds the Debian package into build/package/
# make monkey drives the editor with random actions under the sanitizers
#            (MONKEY_ACTIONS=<count>, MONKEY_SEED=<seed> to replay a run)

BUILD ?= build
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
ASAN_BUILD ?= build-asan
SANITIZE := -fsanitize=address,undefined
FUZZ_TIME ?= 60
FUZZ_RUNS ?=
BUILD_TYPE ?= RelWithDebInfo
# CI builds treat warnings as errors.
WERROR := $(if $(CI),ON,OFF)

.PHONY: all deps configure build fuzz fuzz-long tsan asan test monkey run bench package clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKRE_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j2

# The file-format readers' fuzz targets: clang with sanitizers, a short run each.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DKRE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j2

# Every fuzz target for FUZZ_TIME seconds (or FUZZ_RUNS inputs) each, its
# corpus kept under build-fuzz/corpus/: make fuzz-long FUZZ_TIME=600
fuzz-long: fuzz build
	FUZZ_TIME=$(FUZZ_TIME) FUZZ_RUNS=$(FUZZ_RUNS) scripts/fuzz-long.sh $(FUZZ_BUILD) $(BUILD)/sample-tree

# The tests of the threaded code under ThreadSanitizer (music workers, mixer,
# the job thread, films), in a build folder of their own.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRE_TSAN=ON -DKRE_BUILD_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j2 --target test_sound_engine test_memory test_film

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build folder of its own; the engine's memory tracker steps aside there so
# that the sanitizer sees every block's real bounds.
ASAN_CONFIGURE = cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRE_BUILD_BENCH=OFF \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZE) -fno-omit-frame-pointer" "-DCMAKE_C_FLAGS=$(SANITIZE)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE)"
# Leaks of the libraries we call (Qt, fontconfig, SDL) are theirs: the
# engine's own are the tracker's report, so the leak checker stays off.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

asan: deps
	$(ASAN_CONFIGURE)
	cmake --build $(ASAN_BUILD) -j2

test: build fuzz tsan asan
	cd $(BUILD) && ctest --output-on-failure -j2
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j2
	cd $(TSAN_BUILD) && ctest --output-on-failure -L tsan
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j2

# The editor driven by MONKEY_ACTIONS random actions under the sanitizers,
# on a virtual display with a window manager; a failure prints its seed, and
# MONKEY_SEED=<seed> replays it. Builds only the program and the sample tree.
MONKEY_ACTIONS ?= 2000
MONKEY_SEED ?=
monkey: deps
	$(ASAN_CONFIGURE)
	cmake --build $(ASAN_BUILD) -j2 --target KRE_Edit sample_tree
	$(SANITIZER_ENV) xvfb-run -a -s "-screen 0 1280x1024x24" python3 tests/xvfb/monkey.py \
	  $(ASAN_BUILD)/bin/KRE_Edit $(ASAN_BUILD)/sample-tree $(ASAN_BUILD)/monkey $(MONKEY_ACTIONS) $(MONKEY_SEED)

# The sample game (sample/), built into $(BUILD)/sample from its packs, run on
# a copy so that logs and screenshots stay out of the built tree. Full screen
# by default; RUN_FLAGS=-window for a window, -f for the intro film first.
RUN_FLAGS ?=
run: build
	rm -rf $(BUILD)/sample-run && cp -r $(BUILD)/sample $(BUILD)/sample-run
	cd $(BUILD)/sample-run && $(CURDIR)/$(BUILD)/bin/KRE_Edit $(RUN_FLAGS)

bench: build
	$(BUILD)/bin/kre-bench

# A Debian package of the programs, desktop entry, metadata, icons and manual
# pages (CPack; dependencies from dpkg-shlibdeps).
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(ASAN_BUILD)
