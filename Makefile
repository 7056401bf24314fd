# Front door of the build. `make play` builds the game and starts it here;
# `make test` builds everything with the sanitizers and runs every test.
JOBS ?= $(shell nproc)
BUILD ?= build
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: play release test deps clean

deps:
	@bash scripts/deps.sh

release: deps
	@cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS) --target virxanel

play: release
	@$(BUILD)/release/virxanel

# The optimised build is made too: the optimiser warns about things that a
# debug build does not see, and warnings are errors.
test: deps release
	@cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/test -j $(JOBS)
	@cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# Installing, as Debian lays out games: $(PREFIX)/games/virxanel and the manual
# page in $(PREFIX)/share/man/man6, all under $(DESTDIR) when it is set.
# Every file installed goes into $(INSTALL_RECORD), with its DESTDIR, and
# `make uninstall` removes exactly those files.
.PHONY: install uninstall deb
INSTALL_RECORD ?= $(BUILD)/release/installed_files.txt

install: release
	@cmake --build $(BUILD)/release -j $(JOBS) --target virxanel_manpage
	@DESTDIR="$(abspath $(DESTDIR))" cmake --install $(BUILD)/release --prefix "$(abspath $(PREFIX))"
	@bash scripts/install_record.sh add $(BUILD)/release/install_manifest.txt "$(abspath $(DESTDIR))" $(INSTALL_RECORD)

uninstall:
	@bash scripts/install_record.sh remove $(INSTALL_RECORD)

# The Debian package, in $(BUILD)/: /usr/games/virxanel and its manual page.
deb: release
	@cmake --build $(BUILD)/release -j $(JOBS) --target virxanel_manpage
	@rm -rf $(BUILD)/release/package
	@cd $(BUILD)/release && cpack -G DEB -B package >/dev/null
	@for f in $(BUILD)/release/package/*.deb; do mv -f "$$f" $(BUILD)/ && echo "$(BUILD)/$${f##*/}"; done

# Benchmarks, soak and fuzzing live in their own makefile.
-include bench/bench.mk
