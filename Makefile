# The README's two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR := build
JOBS := $(shell nproc)
# `make fuzz FUZZ_SECONDS=N` runs each fuzz target for N seconds.
FUZZ_SECONDS ?= 60
# `make install PREFIX=P`; DESTDIR, when set, is put in front of every installed path.
PREFIX ?= /usr/local

.PHONY: all deps configure build run test install deb format fuzz

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@test -f $(BUILD_DIR)/build.ninja || cmake --preset dev

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	scripts/run-viewer.sh $(BUILD_DIR)/lumora-viewer

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(abspath $(PREFIX))"

# The Debian package: $(BUILD_DIR)/package/lumora-viewer_<version>_<arch>.deb
deb: build
	cmake --build $(BUILD_DIR) --target deb

format:
	scripts/format.sh -i

fuzz: deps
	tests/fuzz/run.sh $(FUZZ_SECONDS)
