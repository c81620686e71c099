# The two commands of the card: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test build deps assets windows clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# The card on the X11 desktop when the display in DISPLAY opens; otherwise
# on the virtual screen, with a PNG shot of it resting on the bottom edge.
run: build
	@if [ -n "$$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; then \
	  echo "make run: belvo3 on the display $$DISPLAY"; \
	  build/src/belvo3; \
	else \
	  scripts/run-sim; \
	fi

test: build
	ctest --preset default -j $(JOBS)

# Regenerates the committed assets in res/.
assets: build
	build/tools/assetgen/assetgen res

windows: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

clean:
	rm -rf build build-asan build-windows
