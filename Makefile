# Thin wrapper over CMake.  `make run` and `make test` install what is missing first.
BUILD      ?= build
TESTBUILD  ?= build-test
BENCHBUILD ?= build-bench
JOBS       ?= $(shell nproc)

.PHONY: all deps build run test bench examples clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd examples && ../$(BUILD)/quiztake

test: deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON -DQZ_TESTS=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=ON -DQZ_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	cd $(BENCHBUILD) && ./bench/qz_bench && ./bench/qz_figures && ./bench/qz_report_figures

# Remakes the sample question files and configuration from their readable source.
examples: build
	$(BUILD)/makesamples examples/source examples

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(BENCHBUILD)
