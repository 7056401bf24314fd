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

# The optimised build is made too: the optimiser warns about things that a
# debug build does not see, and warnings are errors.
test: deps
	$(build_release)
	@cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_WERROR=ON >/dev/null
	@cmake --build $(BUILD)/test -j $(JOBS)
	@cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# Installing, as Debian lays out games: $(PREFIX)/games/virxanel, the manual
# page in $(PREFIX)/share/man/man6 and the copyright and changelog in
# $(PREFIX)/share/doc/virxanel, all under $(DESTDIR) when it is set.
# Every file installed goes into $(INSTALL_RECORD), with its DESTDIR, and
# `make uninstall` removes exactly those files. Neither installing nor
# packaging installs packages: they tell what is missing.
.PHONY: install uninstall deb
INSTALL_RECORD ?= $(BUILD)/release/installed_files.txt

install:
	@bash scripts/deps.sh --check $(DEPS_PLAY)
	$(build_release)
	@cmake --build $(BUILD)/release -j $(JOBS) --target virxanel_docs
	@DESTDIR="$(abspath $(DESTDIR))" cmake --install $(BUILD)/release --prefix "$(abspath $(PREFIX))"
	@bash scripts/install_record.sh add $(BUILD)/release/install_manifest.txt "$(abspath $(DESTDIR))" $(INSTALL_RECORD)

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

# Benchmarks, soak and fuzzing live in their own makefile.
-include bench/bench.mk
