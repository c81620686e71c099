# The two commands of the card: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test build deps assets windows preview card clean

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

# A card of one's own from the folder CARD: build-card/NAME/ (see README).
card: build
	@[ -n "$(CARD)" ] || { echo "make card: say which folder, as in make card CARD=examples/cards/english" >&2; exit 2; }
	@scripts/install-deps preview
	@JOBS=$(JOBS) scripts/make-card "$(CARD)"

clean:
	rm -rf build build-asan build-windows build-card
