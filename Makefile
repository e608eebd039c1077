# make run   installs what is missing, builds, and runs the sample game full screen
#            (make run RUN_FLAGS=-window in a window; RUN_FLAGS="-window -f" with the intro film)
# make test  installs what is missing, builds, and runs every test
# make bench builds and runs the benchmarks

BUILD ?= build
FUZZ_BUILD ?= build-fuzz
BUILD_TYPE ?= RelWithDebInfo
# CI builds treat warnings as errors.
WERROR := $(if $(CI),ON,OFF)

.PHONY: all deps configure build fuzz test run bench clean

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

test: build fuzz
	cd $(BUILD) && ctest --output-on-failure -j2
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j2

# The sample game (sample/), built into $(BUILD)/sample from its packs, run on
# a copy so that logs and screenshots stay out of the built tree. Full screen
# by default; RUN_FLAGS=-window for a window, -f for the intro film first.
RUN_FLAGS ?=
run: build
	rm -rf $(BUILD)/sample-run && cp -r $(BUILD)/sample $(BUILD)/sample-run
	cd $(BUILD)/sample-run && $(CURDIR)/$(BUILD)/bin/KRE_Edit $(RUN_FLAGS)

bench: build
	$(BUILD)/bin/kre-bench

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
