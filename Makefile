# The two commands: `make run` and `make test`. Each installs what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

BUILD_PACKAGES = g++ cmake make libgtest-dev libbenchmark-dev qt6-base-dev qt6-base-dev-tools \
	libgl-dev fonts-comic-neue fonts-arphic-uming fonts-dejavu-core
SCREENSHOT_PACKAGES = xvfb xauth imagemagick

.PHONY: run test build bench screenshot deps clean

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

run: build
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
		echo "make run: no desktop to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"; \
		exit 1; \
	fi
	$(BUILD_DIR)/dayvane

bench: build
	$(BUILD_DIR)/bench/generate_bench --benchmark_repetitions=10 --benchmark_min_time=0.5 \
		--benchmark_report_aggregates_only=true
	for run in 1 2 3 4 5; do \
		QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/startup_bench minimal; \
		QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/startup_bench main; \
	done

# The README's picture of the main window, taken under a virtual X display.
screenshot: build
	@scripts/ensure-packages $(SCREENSHOT_PACKAGES)
	xvfb-run -a -s "-screen 0 800x600x24" sh -c '$(BUILD_DIR)/dayvane & sleep 3; \
		import -window root -crop 642x510+79+45 docs/main-window.png; kill $$!'

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

deps:
	@scripts/ensure-packages $(BUILD_PACKAGES)

clean:
	rm -rf $(BUILD_DIR)
