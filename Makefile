# make run   installs what is missing, builds, and runs the game in a window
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

# No game data tree comes with the sources yet: the tests' tiny game stands in.
# The program in a window, on a copy of the small start-up data tree (the
# sample game's tree takes its place once it exists).
run: build
	rm -rf $(BUILD)/startup && cp -r tests/data/startup $(BUILD)/startup
	cd $(BUILD)/startup && $(CURDIR)/$(BUILD)/bin/KRE_Edit -window

bench: build
	$(BUILD)/bin/kre-bench

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
