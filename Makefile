# make run   installs what is missing, builds, and runs the demo
# make test  installs what is missing, builds, and runs every test
# make bench builds and runs the benchmarks

BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
# CI builds treat warnings as errors.
WERROR := $(if $(CI),ON,OFF)

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKRE_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j2

test: build
	cd $(BUILD) && ctest --output-on-failure -j2

run: build
	$(BUILD)/bin/gsys-run --data sample/demo demo.lua

bench: build
	$(BUILD)/bin/kre-bench

clean:
	rm -rf $(BUILD)
