# Two commands set up a fresh Debian machine: `make run` and `make test`.
.PHONY: run test bench build clean deps fuzz

deps:
	@scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release

run: build
	build/release/app/brevora $(ARGS)

test: deps
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev

bench: deps
	cmake --preset release -DBREVORA_BENCH=ON
	cmake --build --preset release
	build/release/bench/brevora_bench

# Every fuzzer for FUZZ_SECONDS seconds (default ten minutes each), e.g. `make fuzz FUZZ_SECONDS=60`.
FUZZ_SECONDS ?= 600
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) cmake --build --preset fuzz --target fuzz-long

clean:
	rm -rf build
