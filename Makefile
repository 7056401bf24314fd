# Front door of the build. `make play` builds the game and starts it here;
# `make test` builds everything with the sanitizers and runs every test;
# `make` alone builds the release program and tells where it is.
JOBS ?= $(shell nproc)
BUILD ?= build
PREFIX ?= /usr/local
DESTDIR ?=
# The builds below run make again through cmake: no directory lines from it.
MAKEFLAGS += --no-print-directory

# The package sets of scripts/deps.sh that each target needs. `make play`
# and `make` install only what the game needs to build; `make test` also
# what every test needs.
DEPS_PLAY := build
DEPS_TEST := build test window-test font web
DEPS_DEB := build package

.DEFAULT_GOAL := release
.PHONY: all play release test deps clean

all: release

# What the tests need (the benchmarks, soak and kill tests use it too).
deps:
	@bash scripts/deps.sh $(DEPS_TEST)

# Our own builds turn warnings into errors; a plain cmake configure does not.
define build_release
	@cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_WERROR=ON >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS) --target virxanel
endef

release:
	@bash scripts/deps.sh $(DEPS_PLAY)
	$(build_release)
	@echo "Built $(BUILD)/release/virxanel"

play:
	@bash scripts/deps.sh $(DEPS_PLAY)
	$(build_release)
	@$(BUILD)/release/virxanel

# The optimised build is made too, tests and all: the optimiser warns about
# things that a debug build does not see, in the tests as in the game, and
# warnings are errors. The tests run once, from the sanitizer build.
test: deps web
	@cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=ON -DVX_WERROR=ON >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS)
	@cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_WERROR=ON >/dev/null
	@cmake --build $(BUILD)/test -j $(JOBS)
	@cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# Installing, as Debian lays out games: $(PREFIX)/games/virxanel, the manual
# page in $(PREFIX)/share/man/man6 and the copyright and changelog in
# $(PREFIX)/share/doc/virxanel, all under $(DESTDIR) when it is set.
# Every file installed goes into $(INSTALL_RECORD), with its DESTDIR, and
# the folders the install made; `make uninstall` removes exactly those
# files, and those folders when nothing else is left in them. Neither installing nor
# packaging installs packages: they tell what is missing.
.PHONY: install uninstall deb
INSTALL_RECORD ?= $(BUILD)/release/installed_files.txt

install:
	@bash scripts/deps.sh --check $(DEPS_PLAY)
	$(build_release)
	@cmake --build $(BUILD)/release -j $(JOBS) --target virxanel_docs
	@bash scripts/install_record.sh before "$(abspath $(DESTDIR))$(abspath $(PREFIX))" $(BUILD)/release/folders_before.txt
	@DESTDIR="$(abspath $(DESTDIR))" cmake --install $(BUILD)/release --prefix "$(abspath $(PREFIX))"
	@bash scripts/install_record.sh add $(BUILD)/release/install_manifest.txt "$(abspath $(DESTDIR))" $(INSTALL_RECORD) \
	  $(BUILD)/release/folders_before.txt

uninstall:
	@bash scripts/install_record.sh remove $(INSTALL_RECORD)

# The Debian package, in $(BUILD)/: /usr/games/virxanel, its manual page,
# copyright and changelog.
deb:
	@bash scripts/deps.sh --check $(DEPS_DEB)
	$(build_release)
	@cmake --build $(BUILD)/release -j $(JOBS) --target virxanel_docs
	@rm -rf $(BUILD)/release/package
	@cd $(BUILD)/release && cpack -G DEB -B package >/dev/null
	@for f in $(BUILD)/release/package/*.deb; do mv -f "$$f" $(BUILD)/ && echo "$(BUILD)/$${f##*/}"; done

# The game in a browser tab. `make web` builds $(WEB_OUT)/: index.html,
# virxanel.js, virxanel.wasm and favicon.svg, all a static web server needs;
# `make play-web` serves it on http://127.0.0.1:$(WEB_PORT)/. emcc finds the
# acorn parser of node-acorn only through NODE_PATH. The configure is
# emcmake's, without its one line of chatter. Building needs only those two
# packages; the browser that tests the page comes with `make test`'s sets.
.PHONY: web play-web
WEB_OUT ?= $(BUILD)/web
WEB_PORT ?= 8080
WEB_JOBS ?= 6
WEB_FILES := index.html virxanel.js virxanel.wasm favicon.svg
WEB_ENV := NODE_PATH=/usr/share/nodejs

web:
	@bash scripts/deps.sh build --extra emscripten node-acorn
	@$(WEB_ENV) cmake -S . -B $(BUILD)/web-build -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_WERROR=ON \
	  -DCMAKE_TOOLCHAIN_FILE="$$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake" >/dev/null
	@$(WEB_ENV) cmake --build $(BUILD)/web-build -j $(WEB_JOBS)
	@rm -rf $(WEB_OUT) && mkdir -p $(WEB_OUT)
	@cd $(BUILD)/web-build/site && cp $(WEB_FILES) $(abspath $(WEB_OUT))/
	@echo "Built $(WEB_OUT)/"

play-web: web
	@echo "VIRXANEL is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops the server)"
	@/usr/bin/python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_OUT)

# Benchmarks, soak and fuzzing live in their own makefile.
-include bench/bench.mk
