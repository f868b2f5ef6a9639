# Quirovana: `make run` and `make test` do all of the set-up on a fresh Debian 12 machine.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := build-asan
GEN := -G Ninja

.PHONY: all deps build run test unit-test bench clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Release -DQUIROVANA_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@echo "The desktop window is not built yet; running the core tests instead."
	$(MAKE) unit-test

unit-test: deps
	cmake -S . -B $(TEST_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DQUIROVANA_SANITIZE=ON -DQUIROVANA_BUILD_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

test: unit-test

bench: deps
	cmake -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DQUIROVANA_BUILD_TESTS=OFF -DQUIROVANA_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.5 || exit 1; done

clean:
	rm -rf $(BUILD) $(TEST_BUILD) build-bench
