# Orvana: `make run` installs what is missing, builds and starts the application; `make test` installs, builds and
# runs every test; `make build` only builds.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

# The node that scripts/install-deps.sh installs into .node/ when the one on the PATH is older than the lock file
# accepts (see scripts/node-progetto.sh); the folder exists only then, so a machine with a new enough node keeps its own.
export PATH := $(CURDIR)/.node/node_modules/.bin:$(PATH)

.PHONY: all deps build web core run test test-core test-web test-e2e bench fuzz sync-casuale clean

all: build

deps:
	@scripts/install-deps.sh

# The web application first: the core's build packs ui/dist into the executable.
web:
	npm run build
	ORVANA_WEB_PROVA=$(abspath $(BUILD_DIR))/web-prova npm run build:prova -w @orvana/ui

# ccache, where the machine has it, keeps compiled objects between builds and between clones of the project: paths
# under the clone are hashed relative to it, so two clones share what they compile alike.
CCACHE := $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

core:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DORVANA_WERROR=ON \
	  $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE)) \
	  -DORVANA_WEB_DIST_PROVA=$(abspath $(BUILD_DIR))/web-prova
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: web core

run: deps build
	@scripts/avvia.sh $(BUILD_DIR)/orvana

test: deps build
	$(MAKE) --no-print-directory test-core test-web test-e2e

test-core:
	ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure

test-web:
	npm test

test-e2e:
	ORVANA_EXE_PROVA=$(abspath $(BUILD_DIR))/orvana-prova scripts/test-e2e.sh $(BUILD_DIR)/orvana

bench: build
	scripts/bench.sh $(BUILD_DIR)

# libFuzzer over the plan and spreadsheet readers, FUZZ_SECONDS each (default 600); `make test` only replays
# their saved corpora.
FUZZ_SECONDS ?= 600
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh

# The randomized synchronisation test over many seeds (`make test` plays three): SYNC_SEMI seeds from SYNC_SEME,
# SYNC_PASSI steps each, JOBS seeds at once; a failing seed is printed with the command that replays it.
SYNC_SEME ?= 1
SYNC_SEMI ?= 200
SYNC_PASSI ?= 300
sync-casuale: core
	ORVANA_SEME_SYNC=$(SYNC_SEME) ORVANA_SEMI_SYNC=$(SYNC_SEMI) ORVANA_PASSI_SYNC=$(SYNC_PASSI) \
	  ORVANA_PROCESSI_SYNC=$(JOBS) scripts/sync-casuale.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) ui/dist packages/engine/dist
