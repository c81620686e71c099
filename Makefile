# The two commands of the card: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test build deps assets windows preview fuzz clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# The card on the X11 desktop when the display in DISPLAY opens; without a
# desktop, the preview film of the card instead.
run: build
	@if [ -n "$$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; then \
	  echo "make run: belvo3 on the display $$DISPLAY"; \
	  build/src/belvo3; \
	else \
	  echo "make run: no desktop here (DISPLAY does not open); making the preview film instead"; \
	  scripts/install-deps preview; \
	  scripts/preview; \
	fi

# A film of the whole card with its sound, an animated image and two stills.
preview: build
	@scripts/install-deps preview
	@scripts/preview

test: build
	ctest --preset default -j $(JOBS)

# Regenerates the committed assets in res/.
assets: build
	build/tools/assetgen/assetgen res

windows: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS (default ten minutes) each, six at a time.
FUZZ_SECONDS ?= 600
fuzz: deps
	scripts/fuzz $(FUZZ_SECONDS) 6

clean:
	rm -rf build build-asan build-windows build-fuzz
