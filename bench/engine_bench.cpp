// The engine alone, in virtual time: whole games a second replayed through
// TestConsole from the options screen to PLAY AGAIN N, and the lengths of the
// tones that the synthesizer renders. Usage: engine_bench [SECONDS] [--no-header]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pieces/load_shapes.h"
#include "app/main_loop.h"
#include "console/keys.h"
#include "console/square_synth.h"
#include "figures.h"
#include "game/shape_table.h"
#include "test_console.h"
#include "tone_lengths.h"

using namespace vxbench;
using namespace vx::testing;

namespace {

// A player that drops pieces quickly: for each new piece it picks a column
// and a number of turns at random, presses cursor up that many times and
// cursor left or right until the piece stands in that column (one key every
// ten looks, a look being a pass of the control loop), then drops it with
// the space bar.
class QuickPlayer : public vx::TestConsole {
 public:
  QuickPlayer(std::uint64_t seed) : TestConsole(seed), rng_(static_cast<std::uint32_t>(seed)) {}
  const vx::Game* game = nullptr;
  long polls = 0;
  long pieces = 0;

  // Looks at every pass, as the in-memory machine offers a probe.
  bool has_probe() const override { return true; }
  void probe() override {
    ++polls;
    if (game != nullptr && in_play() && polls % 10 == 0) push_key(next_key());
  }

 private:
  std::string next_key() {
    const vx::GameState& s = game->state;
    // Every landing scores: a new score means a new piece.
    if (s.score != last_score_ || pieces == 0) {
      last_score_ = s.score;
      ++pieces;
      turns_ = static_cast<int>(rng_() % 4);
      target_ = 34 + static_cast<int>(rng_() % 10);
    }
    if (turns_ > 0) {
      --turns_;
      return vx::keys::kUp;
    }
    const int right_most = 44 - game->shapes.width(s.piece_kind, s.piece_orient);
    const int target = std::min(target_, right_most);
    if (s.piece_col < target) return vx::keys::kRight;
    if (s.piece_col > target) return vx::keys::kLeft;
    return vx::keys::kSpace;
  }
  // The well's frame is up and the game-over panel is not.
  bool in_play() const { return cell(1, 29).ch == 0xC9 && cell(12, 36).ch != 'G'; }

  std::mt19937 rng_;
  int turns_ = 0;
  int target_ = 34;
  std::int32_t last_score_ = 0;
};

struct GameFigures {
  double virtual_seconds = 0;
  long polls = 0;
  long pieces = 0;
};

GameFigures play_one(std::uint64_t seed) {
  QuickPlayer con(seed);
  vx::Game game(con);
  con.game = &game;
  vx::load_shapes(game.shapes);
  // A table that no score can enter, so the game never writes a file.
  for (auto& e : game.high_scores.entries) e.score = 2000000000;
  con.type("1\r0\ry\r\r");
  con.when_waiting("n");
  con.stop_at_tick(18LL * 3600 * 4);
  vx::run_main_loop(game);
  if (std::getenv("VX_BENCH_DUMP")) std::fprintf(stderr, "%s\n", con.dump().c_str());
  return {static_cast<double>(con.now()) / 1e9, con.polls, con.pieces};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = start_table(argc, argv);
  const double seconds = !args.empty() ? std::atof(args[0].c_str()) : 3.0;

  // --- 6. whole games a second ---
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  long games = 0, polls = 0, pieces = 0;
  double virtual_total = 0;
  while (std::chrono::duration<double>(clock::now() - start).count() < seconds) {
    const GameFigures g = play_one(static_cast<std::uint64_t>(games + 1));
    ++games;
    polls += g.polls;
    pieces += g.pieces;
    virtual_total += g.virtual_seconds;
  }
  const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
  const double rate = static_cast<double>(games) / elapsed;
  print_figure("Engine: whole games a second, one core (" + std::to_string(games) + " games)",
               fixed(rate, 0) + " games/s", ">= 1000 games/s", rate >= 1000);
  print_note("Engine: mean game in virtual time, quick-drop player, level 1",
             fixed(virtual_total / static_cast<double>(games), 1) + " s, " +
                 std::to_string(pieces / games) + " pieces, " + std::to_string(polls / games) + " polls");

  // --- 4c. tone lengths of the synthesizer's own output: the game-over sweep ---
  constexpr int kRate = 48000;
  vx::SquareSynth synth(kRate);
  for (int f = 1000; f >= 400; f -= 25) synth.queue(f, 1);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(kRate * 2));
  synth.render(samples.data(), samples.size());
  const std::vector<MeasuredTone> tones = measure_tones(samples, kRate);
  const double tick_s = 65536.0 / 1193182.0;
  double worst = 0, sum = 0;
  int measured = 0;
  for (const MeasuredTone& t : tones) {
    if (t.length_s <= 0) continue;
    worst = std::max(worst, std::fabs(t.length_s - tick_s) / tick_s * 100);
    sum += t.length_s;
    ++measured;
  }
  if (measured > 0) {
    print_figure("Synthesizer: sweep tones of one tick (" + std::to_string(measured) + " of 25): mean",
                 fixed(sum / measured * 1000, 3) + " ms (worst " + fixed(worst, 2) + " % off)", "54.925 ms +-1 %",
                 worst <= 1 && measured >= 23);
  } else {
    print_failure("Synthesizer tone lengths", "no tones found");
  }
  return 0;
}
