# The two commands: `make run` and `make test`. Each installs what is missing first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
PACKAGE_DIR ?= build-package
FUZZ_DIR ?= build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300
# Only `make test` opens pages in Chromium; it installs what that needs.
BROWSER_TESTS ?= OFF

BUILD_PACKAGES = g++ cmake make libgtest-dev qt6-base-dev qt6-base-dev-tools \
	libgl-dev fonts-comic-neue fonts-arphic-uming fonts-dejavu-core fonts-urw-base35 appstream \
	desktop-file-utils qt6-webengine-dev libqt6webenginecore6-bin fontconfig locales zlib1g-dev \
	pkg-config qt6-wayland libical-dev qt6-base-private-dev libwayland-dev wayland-protocols \
	libxcb1-dev libxcb-res0-dev
# The desktops' own tools that the wallpaper tests run for real: gsettings with Debian's
# schemas, xfconf on a session bus of the test's own, a headless sway with swaybg and grim, an X
# server with the clients that read what windows tell it, window managers with no desktop of
# their own (openbox, fluxbox) for the live page, and xdotool and xrandr to move its pointer and
# change its screens.
WALLPAPER_TEST_PACKAGES = libglib2.0-bin gsettings-desktop-schemas dbus-daemon xfconf \
	libxfconf-0-3 sway swaybg systemd e2fsprogs mount tzdata xvfb x11-utils grim openbox \
	fluxbox xdotool x11-xserver-utils imagemagick
TEST_PACKAGES = clang clang-format libclang-rt-14-dev chromium nodejs python3
PACKAGE_PACKAGES = dpkg-dev file
SCREENSHOT_PACKAGES = xvfb xauth imagemagick openbox xdotool pngquant
# What the companion's render is measured against.
BENCH_PACKAGES = chromium wkhtmltopdf cutycapt x11-xserver-utils

CTEST = ctest --output-on-failure -j $(JOBS) --test-dir

.PHONY: run test check format-check build sanitize-build fuzz-build fuzz package bench screenshot \
	deps test-deps clean

# Every suite, the generated pages in Chromium, the same suites again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a bounded run of each fuzz target.
test: BROWSER_TESTS = ON
test: test-deps format-check build sanitize-build fuzz-build
	$(CTEST) $(BUILD_DIR)
	$(CTEST) $(SANITIZE_DIR)
	$(CTEST) $(FUZZ_DIR)

# The unit and window suites alone, for the edit-and-test loop.
check: build
	$(CTEST) $(BUILD_DIR) -L "unit|window"

# The sources as clang-format writes them.
format-check:
	@command -v clang-format >/dev/null || scripts/ensure-packages clang-format
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

run: build
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
		echo "make run: no desktop to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"; \
		exit 1; \
	fi
	$(BUILD_DIR)/dayvane

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DDAYVANE_BROWSER_TESTS=$(BROWSER_TESTS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

sanitize-build: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAYVANE_SANITIZE=ON \
		-DDAYVANE_BUILD_BENCHMARKS=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

fuzz-build: deps test-deps
	CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAYVANE_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, on the corpus the bounded runs have grown.
fuzz: fuzz-build
	for target in integer_text:64 date_reader:64 ical_events:4096; do \
		length=$${target#*:}; target=$${target%:*}; \
		$(FUZZ_DIR)/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=$$length \
			-print_final_stats=1 $(FUZZ_DIR)/fuzz/corpus/$$target \
			fuzz/seeds/$$target || exit 1; \
	done

# A Debian package of the program alone, installing under /usr.
package: deps
	@scripts/ensure-packages $(PACKAGE_PACKAGES)
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DDAYVANE_BUILD_TESTS=OFF -DDAYVANE_BUILD_BENCHMARKS=OFF
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB
	@ls $(PACKAGE_DIR)/*.deb

# Generate against its floor and the in-place route against the replace in interleaved rounds,
# then the instructions one Generate runs (callgrind, repeatable on a busy machine), then the
# windows' start-up, then the companion's render beside other page-to-image programs (the
# QtWebKit ones need an X display).
bench: build
	$(BUILD_DIR)/bench/generate_bench 15
	@scripts/ensure-packages valgrind
	@for size in february-2015 31x600 31x100k; do \
		scripts/count-instructions $(BUILD_DIR)/bench/generate_bench $$size; \
	done
	@scripts/ensure-packages $(SCREENSHOT_PACKAGES) $(BENCH_PACKAGES)
	xvfb-run -a -s "-screen 0 1024x768x24" $(BUILD_DIR)/bench/click_bench 50
	XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/startup_bench 15
	xvfb-run -a -s "-screen 0 1920x1080x24" $(BUILD_DIR)/bench/wallpaper_bench 9
	$(BUILD_DIR)/bench/calendar_bench 9
	$(BUILD_DIR)/bench/screens_bench 9
	$(BUILD_DIR)/bench/live_bench 60 9

# The README's pictures: the main window, the alert box, the About box and the full Message
# page under a virtual X display, a background as set and the Dayvane Background window, and a
# generated page as Chromium renders it.
screenshot: BROWSER_TESTS = ON
screenshot: test-deps build
	@scripts/ensure-packages $(SCREENSHOT_PACKAGES)
	xvfb-run -a -s "-screen 0 1024x768x24" scripts/window-screenshots $(BUILD_DIR)/dayvane docs
	xvfb-run -a -s "-screen 0 1024x768x24" scripts/background-screenshots $(BUILD_DIR) docs
	node scripts/page-screenshot.mjs $(BUILD_DIR)/calendar/tests/make_pages docs/calendar-page.png

deps:
	@scripts/ensure-packages $(BUILD_PACKAGES)

test-deps:
	@scripts/ensure-packages $(TEST_PACKAGES) $(WALLPAPER_TEST_PACKAGES)
	@command -v npm >/dev/null || scripts/ensure-packages npm
	@[ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(PACKAGE_DIR) node_modules
