# The two commands: `make run` and `make test`. Each installs what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

BUILD_PACKAGES = g++ cmake make libgtest-dev libbenchmark-dev

.PHONY: run test build bench deps clean

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bench/generate_bench --benchmark_repetitions=10 --benchmark_min_time=0.5 \
		--benchmark_report_aggregates_only=true

run: build
	@echo "The windows are not built yet: 'make test' runs the calendar page generator's tests."

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

deps:
	@scripts/ensure-packages $(BUILD_PACKAGES)

clean:
	rm -rf $(BUILD_DIR)
