# Halbrek Tidora: `make run` starts the newsreader, `make test` runs every test,
# `make install` installs it (PREFIX, default /usr/local; DESTDIR for a staging
# root) and `make package` builds its Debian package in the build directory.
# All of them install what the machine lacks first (scripts/install-deps.sh).

BUILD      ?= build
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# A grep pattern that picks the fuzz targets to run, e.g. FUZZ_FILTER=mdx_reader.
FUZZ_FILTER ?=
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

.PHONY: all deps configure build run test bench fuzz install package clean

all: build

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/tidora

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB

bench: build
	scripts/run-benchmarks.sh $(BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTIDORA_FUZZ=ON -DTIDORA_BUILD_UI=OFF -DTIDORA_BUILD_TESTS=OFF -DTIDORA_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) '$(FUZZ_FILTER)'

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
