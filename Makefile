# The two commands of the card: `make run` and `make test`.
JOBS ?= $(shell nproc)
# The sets of Debian packages each command needs (scripts/install-deps), and
# whether build/ has the tests: `make test` turns them on; the other commands
# keep what build/ has, and build a fresh tree without them.
SETS ?= run
TESTS ?= $(shell grep -qx 'BELVO_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null && echo ON || echo OFF)

.PHONY: run test build deps assets windows web web-build preview package card fuzz clean

deps:
	@scripts/install-deps $(SETS)

build: deps
	cmake --preset default -DBELVO_TESTS=$(TESTS) >/dev/null
	cmake --build --preset default -j $(JOBS)

# The card on the desktop: a Wayland compositor in WAYLAND_DISPLAY, or the
# X11 display in DISPLAY when it opens; without a desktop, the preview film
# of the card instead.
run: build
	@if [ -n "$$WAYLAND_DISPLAY" ] || { [ -n "$$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; }; then \
	  echo "make run: belvo3 on the desktop $${WAYLAND_DISPLAY:-$$DISPLAY}"; \
	  build/src/belvo3; \
	else \
	  echo "make run: no desktop here (DISPLAY does not open); making the preview film instead"; \
	  scripts/install-deps preview; \
	  scripts/preview; \
	fi

# A film of the whole card with its sound, an animated image and two stills.
preview: SETS = run preview
preview: build
	@scripts/preview

# Every test, the web build's among them (label web): the page and
# belvo3-sim.js are made first, and puppeteer-core put in tests/web.
test: SETS = run test windows web webtest
test: TESTS = ON
test: build web-build tests/web/node_modules/.package-lock.json
	ctest --preset default -j $(JOBS)

# The Debian package of the install tree: build/belvo3_VERSION_ARCH.deb and
# its debug symbols, build/belvo3-dbgsym_VERSION_ARCH.ddeb.
package: SETS = run package
package: build
	cd build && cpack -G DEB

# Regenerates the committed assets in res/.
assets: build
	build/tools/assetgen/assetgen res

windows: SETS = run windows
windows: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# The card compiled to WebAssembly: build-web/src/belvo3-sim.js (+ .wasm),
# the headless display under node, and the page build-web/belvo-card.html,
# one file for a browser. The libraries come from Debian's sources
# (scripts/web-deps); the resources are checked by the host build's assetcheck,
# and the tune's takes rendered by its taketool.
web: SETS = run web
web: deps web-build

# The web build's steps, for make web and make test.
web-build: deps
	scripts/web-deps
	cmake --preset default -DBELVO_TESTS=$(TESTS) >/dev/null
	cmake --build --preset default -j $(JOBS) --target assetcheck taketool
	cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)

# puppeteer-core for the page's tests (tests/web/package.json), again when
# the lock file is newer than what npm ci last put there.
tests/web/node_modules/.package-lock.json: tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund
	touch $@

# A card of one's own from the folder CARD: build-card/NAME/ (see README).
card: SETS = run windows preview web
card: build
	@[ -n "$(CARD)" ] || { echo "make card: say which folder, as in make card CARD=examples/cards/english" >&2; exit 2; }
	@JOBS=$(JOBS) scripts/make-card "$(CARD)"

# Every fuzz target for FUZZ_SECONDS (default ten minutes) each, six at a time.
FUZZ_SECONDS ?= 600
fuzz: SETS = run test
fuzz: deps
	scripts/fuzz $(FUZZ_SECONDS) 6

clean:
	rm -rf build build-asan build-tsan build-windows build-fuzz build-card build-web
