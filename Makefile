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

test: deps
	@cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/test -j $(JOBS)
	@cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
