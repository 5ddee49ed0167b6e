# Two commands set up a fresh Debian machine: `make run` and `make test`.
.PHONY: run test bench build clean deps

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

clean:
	rm -rf build
