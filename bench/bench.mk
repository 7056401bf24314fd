# Benchmarks, soak, fuzzing and kill tests; included by the Makefile.
#   make bench     figures of the release build and the browser build, each beside its goal
#                  (the engine, the terminal, the sound through PulseAudio and the
#                  disk driver, the export and its refusals of damaged recordings,
#                  the window, the page), and the Windows program's under wine beside
#                  the Linux program's
#   make soak      10,000 random games through TestConsole under the sanitizers
#   make fuzz      libFuzzer on the high-score reader, the journal of a save in
#                  place, the line input rules, recordings replayed through
#                  the whole game and recordings exported as pictures
#   make killtest  the kill and bad-environment tests of the real program, the
#                  save kill loop (SAVE_KILLS kills per save path) and the peak
#                  memory of the optimised program under floods of input
BENCH_PLAY_SECONDS ?= 60
BENCH_ENGINE_SECONDS ?= 3
BENCH_WINDOW_SECONDS ?= 10
BENCH_WEB_IDLE_SECONDS ?= 10
BENCH_EXPORT_MUTANTS ?= 3000
BENCH_JOBS ?= 6
VX_SOAK_GAMES ?= 10000
FUZZ_SECONDS ?= 60
SAVE_KILLS ?= 1000
FUZZ_TARGETS := fuzz_high_scores fuzz_line_input fuzz_save_journal fuzz_recording fuzz_export
# The end-to-end tests in pytest, as the build runs them (tests/CMakeLists.txt).
E2E_PYTEST := /usr/bin/python3 -m pytest -q -p no:cacheprovider --timeout=120 -rfE

.PHONY: bench soak fuzz killtest

bench: deps
	@cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)/bench -j $(JOBS) --target virxanel terminal_bench engine_bench window_pad_player pad_wake_bench >/dev/null
	@$(BUILD)/bench/bench/engine_bench $(BENCH_ENGINE_SECONDS)
	@$(BUILD)/bench/bench/terminal_bench $(BUILD)/bench/virxanel $(BENCH_PLAY_SECONDS) --no-header
	@cmake --build $(BUILD)/bench -j $(JOBS) --target render_screen_tool slow_audio_shim >/dev/null
	@/usr/bin/python3 bench/sound_bench.py $(BUILD)/bench
	@bash bench/export_bench.sh $(BUILD)/bench/virxanel
	@/usr/bin/python3 bench/export_mutants.py $(BUILD)/bench/virxanel $(BENCH_EXPORT_MUTANTS) $(BENCH_JOBS)
	@/usr/bin/python3 bench/window_bench.py $(BUILD)/bench/virxanel $(BENCH_WINDOW_SECONDS)
	@$(MAKE) windows >/dev/null && /usr/bin/python3 bench/windows_bench.py $(BUILD)/windows $(BUILD)/bench \
	  $(BENCH_WINDOW_SECONDS)
	@$(MAKE) web >/dev/null && /usr/bin/python3 bench/web_bench.py $(WEB_OUT) $(BENCH_WEB_IDLE_SECONDS)

soak: deps
	@cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/test -j $(JOBS) --target soak_tests
	@VX_SOAK_GAMES=$(VX_SOAK_GAMES) $(BUILD)/test/tests/soak_tests

# libFuzzer needs clang; the harnesses build in a project of their own.
fuzz:
	@bash scripts/deps.sh --extra clang libclang-rt-14-dev
	@cmake -S fuzz -B $(BUILD)/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)/fuzz -j $(JOBS) >/dev/null
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD)/fuzz/work/$$t $(BUILD)/fuzz/artifacts/$$t; \
	  echo "== $$t for $(FUZZ_SECONDS) s"; \
	  dict=""; [ -f fuzz/$$t.dict ] && dict="-dict=fuzz/$$t.dict"; \
	  $(BUILD)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 $$dict \
	    -artifact_prefix=$(BUILD)/fuzz/artifacts/$$t/ $(BUILD)/fuzz/work/$$t fuzz/corpus/$$t 2>&1 \
	    | grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::new_units_added|==[0-9]+==ERROR|SUMMARY|Done)' || true; \
	  if ls $(BUILD)/fuzz/artifacts/$$t/* >/dev/null 2>&1; then echo "$$t found problems:"; ls $(BUILD)/fuzz/artifacts/$$t; exit 1; fi; \
	done; echo "fuzz: no crash, leak or hang found"

# The save kill loop starts a saver and a checker for every kill: the
# optimised build's start in a few milliseconds (make test runs a short loop
# under the sanitizers).
killtest: deps
	@cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/test -j $(JOBS) --target virxanel
	@cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=ON -DVX_WERROR=ON >/dev/null
	@cmake --build $(BUILD)/release -j $(JOBS) --target save_kill_tool virxanel
	@$(E2E_PYTEST) tests/e2e/test_kill.py --build $(BUILD)/test
	@VX_SAVE_KILLS=$(SAVE_KILLS) $(E2E_PYTEST) tests/e2e/test_save_kill.py --build $(BUILD)/release
	@$(E2E_PYTEST) -n 4 --dist loadgroup tests/e2e/test_bad_env.py --build $(BUILD)/test
	@$(E2E_PYTEST) tests/e2e/memory_peaks.py --build $(BUILD)/release
