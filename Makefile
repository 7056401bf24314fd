# Front door of the build. `make play` builds the game and starts it here;
# `make test` builds everything with the sanitizers and runs every test;
# `make check` builds and runs the unit tests alone, in seconds;
# `make` alone builds the release program and tells where it is; it
# installs nothing, and tells what is missing.
JOBS ?= $(shell nproc)
BUILD ?= build
PREFIX ?= /usr/local
DESTDIR ?=
# The builds below run make again through cmake: no directory lines from it.
MAKEFLAGS += --no-print-directory

# The package sets of scripts/deps.sh that each target needs. `make play`
# installs only what the game needs to build (`make` alone only checks for
# it); `make test` also what every test needs.
DEPS_PLAY := build
DEPS_CHECK := build --extra libgtest-dev nodejs
DEPS_TEST := build test window-test font web windows windows-test
DEPS_DEB := build package
DEPS_WINDOWS := windows

.DEFAULT_GOAL := release
.PHONY: all play release test check deps clean windows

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
	@bash scripts/deps.sh --check $(DEPS_PLAY)
	$(build_release)
	@echo "Built $(BUILD)/release/virxanel"

play:
	@bash scripts/deps.sh $(DEPS_PLAY)
	$(build_release)
	@$(BUILD)/release/virxanel

# `make test` and `make check` go by stages, each with its output in
# $(LOGS)/<stage>.log and one line on the screen: the stage, ok or FAILED,
# and its seconds. A failed stage shows its log in full.
LOGS = $(BUILD)/logs
define stage
mkdir -p $(LOGS); start=$$(date +%s); \
if ( $(2) ) >"$(LOGS)/$(1).log" 2>&1; then \
  printf '  %-18s ok (%s s)\n' '$(1)' $$(($$(date +%s) - start)); \
else \
  status=$$?; cat "$(LOGS)/$(1).log"; \
  printf '  %-18s FAILED after %s s (the log above: %s)\n' '$(1)' $$(($$(date +%s) - start)) "$(LOGS)/$(1).log"; \
  exit $$status; \
fi
endef

# A stage that runs tests of the build folder $(2) (ctest arguments $(3)):
# the failing tests' output in full and ctest's summary; passing tests are
# only counted. A test without a time limit of its own gets five minutes.
define test_stage
mkdir -p $(LOGS); start=$$(date +%s); log="$(LOGS)/$(1).log"; \
if (cd $(2) && ctest --output-on-failure --timeout 300 -j $(JOBS) $(3)) >"$$log" 2>&1; then status=0; else status=$$?; fi; \
if [ $$status -ne 0 ]; then \
  grep -vE '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$$' "$$log"; \
fi; \
printf '  %-18s %s (%s s): %s\n' '$(1)' $$([ $$status -eq 0 ] && echo ok || echo FAILED) $$(($$(date +%s) - start)) \
  "$$(grep -E '^[0-9]+% tests passed' "$$log" || echo "no summary, see $$log")"; \
if [ $$status -eq 0 ]; then sed -n 's/^\t */  not run: /p' "$$log"; fi; \
exit $$status
endef

# The Windows build, cross-built with mingw-w64: the program, its zip and its
# installer, and (VX_TESTS=ON) its tests, which run under wine beside the
# Linux program of the sanitizer build.
WINDOWS_CONFIGURE = cmake -S . -B $(BUILD)/windows -DCMAKE_TOOLCHAIN_FILE=packaging/windows/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVX_WERROR=ON -DVX_LINUX_BUILD=$(abspath $(BUILD)/test)

RELEASE_CONFIGURE = cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=ON -DVX_WERROR=ON
SANITIZER_CONFIGURE = cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_WERROR=ON

# The three builds go side by side and share $(JOBS) compiler slots (the
# cmake builds join this make's job server); then every test runs once,
# from the sanitizer build. The optimised build is made too, tests and all:
# the optimiser warns about things that a debug build does not see, in the
# tests as in the game, and warnings are errors.
test: deps
	@$(MAKE) -j $(JOBS) test-web test-release test-sanitizer test-windows
	@$(MAKE) -j 2 run-tests run-windows-tests

# The Linux tests and the Windows tests under wine run side by side: most
# of the end-to-end tests wait on a program, a display or a browser.
.PHONY: test-web test-release test-sanitizer test-windows run-tests run-windows-tests
run-tests:
	@$(call test_stage,tests,$(BUILD)/test,)
run-windows-tests:
	@$(call test_stage,windows-tests,$(BUILD)/windows,)
test-web:
	@$(call stage,build-web,$(MAKE) web)
test-release:
	@+$(call stage,build-release,$(RELEASE_CONFIGURE) && cmake --build $(BUILD)/release)
test-sanitizer:
	@+$(call stage,build-sanitizer,$(SANITIZER_CONFIGURE) && cmake --build $(BUILD)/test)
test-windows:
	@+$(call stage,build-windows,$(WINDOWS_CONFIGURE) -DVX_TESTS=ON && cmake --build $(BUILD)/windows)

# The Windows program: $(BUILD)/windows/virxanel.exe, 64-bit and linked
# statically (it needs no DLL but Windows' own), the zip of it with the
# README and the LICENSE, and the per-user installer.
windows:
	@bash scripts/deps.sh $(DEPS_WINDOWS)
	@$(WINDOWS_CONFIGURE) -DVX_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)/windows -j $(JOBS) --target windows_packages
	@echo "Built $(BUILD)/windows/virxanel.exe"
	@echo "      $(BUILD)/windows/virxanel-$$(sed -n 's/^project(virxanel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-win64.zip"
	@echo "      $(BUILD)/windows/virxanel-$$(sed -n 's/^project(virxanel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-setup.exe"

# The unit tests alone: what they need of the sanitizer build, then the
# tests labelled unit.
check:
	@bash scripts/deps.sh $(DEPS_CHECK)
	@$(call stage,build-unit,$(SANITIZER_CONFIGURE) && cmake --build $(BUILD)/test -j $(JOBS) --target unit_tests)
	@$(call test_stage,unit-tests,$(BUILD)/test,-L unit)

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
# virxanel.js, virxanel.wasm, favicon.svg, the icons, the manifest and the
# service worker, all a static web server needs, built for size;
# `make play-web` serves it on http://127.0.0.1:$(WEB_PORT)/. emcc finds the
# acorn parser of node-acorn only through NODE_PATH. The configure is
# emcmake's, without its one line of chatter. Building needs only those
# packages (and rsvg-convert for the icons); the browser that tests the page
# comes with `make test`'s sets.
.PHONY: web play-web
WEB_OUT ?= $(BUILD)/web
WEB_PORT ?= 8080
WEB_JOBS ?= 6
WEB_FILES := index.html virxanel.js virxanel.wasm favicon.svg manifest.webmanifest icon-192.png icon-512.png sw.js
WEB_ENV := NODE_PATH=/usr/share/nodejs

web:
	@bash scripts/deps.sh build --extra emscripten node-acorn librsvg2-bin
	@$(WEB_ENV) cmake -S . -B $(BUILD)/web-build -DCMAKE_BUILD_TYPE=MinSizeRel -DVX_TESTS=OFF -DVX_WERROR=ON \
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
