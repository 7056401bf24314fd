// The figures of the real program in a pseudo-terminal: start-up, CPU while a
// piece falls, key-to-screen latency, bytes per fall step against the bytes
// the changed cells need, fall interval, tick rate, tone lengths and peak
// memory. Usage: terminal_bench VIRXANEL [PLAY_SECONDS] [--no-header]

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "figures.h"
#include "pty_session.h"
#include "machines/posix/posix_clock.h"
#include "tone_lengths.h"

namespace fs = std::filesystem;
using namespace vxbench;
using namespace vx::testing;

namespace {

constexpr double kTickHz = 1193182.0 / 65536.0;
constexpr char32_t kShade = U'\u2592';
// The cursor keys as xterm sends them in the keypad's application mode, which
// the game selects (ESC O D); ESC [ D is what it sends in normal mode.
const std::string kLeft = "\x1bOD";
const std::string kRight = "\x1bOC";
const std::string kUp = "\x1bOA";
const std::string kLeftNormal = "\x1b[D";

bool screen_has(const VtScreen& s, char32_t ch) {
  for (const VtCell& c : s.cells())
    if (c.ch == ch) return true;
  return false;
}

double ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

// Bursts that changed something on the screen, from index `from` on.
std::vector<PtySession::Burst> drawing_bursts(const PtySession& s, std::size_t from) {
  std::vector<PtySession::Burst> out;
  for (std::size_t i = from; i < s.bursts().size(); ++i)
    if (s.bursts()[i].changed_cells > 0) out.push_back(s.bursts()[i]);
  return out;
}

std::vector<std::int16_t> read_samples(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = start_table(argc, argv);
  if (args.empty()) {
    std::fprintf(stderr, "usage: %s VIRXANEL [PLAY_SECONDS] [--no-header]\n", argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(args[0]).string();
  const int play_seconds = args.size() > 1 ? std::atoi(args[1].c_str()) : 60;
  char tmpl[] = "/tmp/vx_bench_XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  const fs::path audio = dir / "audio.raw";

  // Start-up with the sound output this machine really has (no disk file):
  // the median of three runs, each to its first title cell.
  {
    std::vector<double> first_cell;
    for (int run = 0; run < 3; ++run) {
      PtySession::Options quick;
      quick.program = program;
      quick.directory = dir.string();
      PtySession q(quick);
      if (q.wait_until([&] { return screen_has(q.screen(), kShade); }, 5000)) {
        first_cell.push_back(ms(vx::posix::monotonic_ns() - q.spawn_ns()));
      }
    }
    if (!first_cell.empty()) {
      const double m = quantile(first_cell, 0.5);
      print_figure("Start-up to the first title cell, default sound (median of 3)", fixed(m, 1) + " ms", "<= 30 ms",
                   m <= 30);
    }
  }

  PtySession::Options options;
  options.program = program;
  options.directory = dir.string();
  // SDL's disk driver sleeps a whole number of milliseconds per buffer: 10
  // for the 10.67 ms of a 512-sample buffer would take the samples faster
  // than they play and starve the synthesizer between tones. 11 takes them
  // a little slower, so the tones come out back to back as they were queued.
  // The program notes how late the first tone of each opening of the sound
  // output began.
  const fs::path audio_log = dir / "audio.log";
  options.env = {{"SDL_AUDIODRIVER", "disk"},
                 {"SDL_DISKAUDIOFILE", audio.string()},
                 {"SDL_DISKAUDIODELAY", "11"},
                 {"VX_AUDIO_LOG", audio_log.string()}};
  PtySession s(options);

  // VX_BENCH_TRACE=FILE keeps every chunk of output, time-stamped, for a
  // look at what the program sends.
  std::FILE* trace = std::getenv("VX_BENCH_TRACE") ? std::fopen(std::getenv("VX_BENCH_TRACE"), "w") : nullptr;
  const auto keep = [&](std::int64_t t, std::string_view chunk) {
    if (!trace) return;
    std::fprintf(trace, "%.3f ms %zu bytes: ", ms(t - s.spawn_ns()), chunk.size());
    for (char c : chunk) {
      const auto b = static_cast<unsigned char>(c);
      if (b == 0x1b) std::fputs("\\e", trace);
      else if (b < 0x20 || b == 0x7f) std::fprintf(trace, "\\x%02x", b);
      else std::fputc(b, trace);
    }
    std::fputc('\n', trace);
  };
  std::int64_t first_glyph_ns = 0;
  s.on_chunk = [&](std::int64_t t, std::string_view chunk) {
    keep(t, chunk);
    if (first_glyph_ns == 0 && screen_has(s.screen(), kShade)) first_glyph_ns = t;
  };

  // --- 5a. start-up and 4b. the tick rate from the title's paced drawing ---
  if (!s.wait_until([&] { return first_glyph_ns != 0; }, 5000)) {
    print_failure("start-up to the first frame", "no title drawing within 5 s");
    std::fprintf(stderr, "%s", s.screen().dump().c_str());
    return 1;
  }
  const std::size_t title_from = 0;
  if (!s.wait_for_text("Adapted by", 120000)) {
    print_failure("title", "the title did not end within 120 s");
    return 1;
  }
  const std::vector<PtySession::Burst> title = drawing_bursts(s, title_from);
  if (!s.wait_for_text("Press any Key", 30000)) {
    print_failure("instructions", "not shown within 30 s");
    return 1;
  }
  s.on_chunk = keep;

  // With the disk driver SDL takes longer to open the sound output than a
  // machine without sound does; shown for comparison, judged above.
  print_note("  with SDL's disk audio: to the first byte", fixed(ms(s.first_output_ns() - s.spawn_ns()), 1) + " ms");
  print_note("  with SDL's disk audio: to the first title cell", fixed(ms(first_glyph_ns - s.spawn_ns()), 1) + " ms");

  // The title's falling pieces are paced by their one-tick tones: one
  // drawing per tick once the tone queue is full. Leave out the first few
  // (the queue filling) and the last (the credit).
  if (title.size() > 40) {
    const std::size_t a = 10, b = title.size() - 3;
    const double span_s = static_cast<double>(title[b].first_ns - title[a].first_ns) / 1e9;
    const double rate = static_cast<double>(b - a) / span_s;
    const double err = (rate - kTickHz) / kTickHz * 100;
    print_figure("Tick rate, from " + std::to_string(b - a) + " tone-paced title frames",
                 fixed(rate, 4) + " Hz (" + (err >= 0 ? "+" : "") + fixed(err, 2) + " %)", "18.2065 Hz +-1 %",
                 std::fabs(err) <= 1);
  } else {
    print_failure("Tick rate", "only " + std::to_string(title.size()) + " title frames seen");
  }

  // --- into a game at level 1, no junk, the well erased at each level ---
  s.send("1");
  if (!s.wait_for_text("Skill level", 5000)) {
    print_failure("options screen", "not shown");
    return 1;
  }
  s.pump_for(100);
  s.send("\r");
  s.pump_for(100);
  s.send("0\r");
  s.pump_for(100);
  s.send("y\r");
  if (!s.wait_for_text("Ready or Not", 5000)) {
    print_failure("options screen", "no Ready or Not");
    return 1;
  }
  s.send("\r");
  // The frame of the well: its top left corner at row 1, column 29.
  if (!s.wait_until([&] { return s.screen().cell(1, 29).ch == U'\u2554'; }, 5000)) {
    print_failure("game screen", "the well's frame did not appear");
    std::fprintf(stderr, "%s", s.screen().dump().c_str());
    return 1;
  }
  s.pump_for(300);
  // The figures of a piece falling untouched are those after the last tone
  // has died away: once the sound output has rested, no thread of SDL's is
  // left.
  const auto sdl_threads = [&] {
    for (const auto& t : s.context_switches())
      if (t.name.rfind("SDL", 0) == 0) return true;
    return false;
  };
  const std::int64_t rest_wait = vx::posix::monotonic_ns();
  if (!s.wait_until([&] { return !sdl_threads(); }, 5000))
    print_failure("Sound output at rest", "SDL's audio still runs 5 s into the game");
  print_note("  the sound output rested, after the game began", fixed(ms(vx::posix::monotonic_ns() - rest_wait) + 300, 0) + " ms");
  s.pump_for(200);

  // --- 1. CPU while a level-1 piece falls, 3. bytes per fall step, 4a. fall interval ---
  s.clear_bursts();
  const std::vector<PtySession::ThreadSwitches> switches0 = s.context_switches();
  const std::int64_t cpu0 = s.cpu_ns(), main0 = s.cpu_ns(true);
  const std::int64_t t0 = vx::posix::monotonic_ns();
  s.pump_for(10000);
  const std::int64_t cpu1 = s.cpu_ns(), main1 = s.cpu_ns(true);
  const std::int64_t t1 = vx::posix::monotonic_ns();
  const std::vector<PtySession::ThreadSwitches> switches1 = s.context_switches();
  const double share = static_cast<double>(cpu1 - cpu0) / static_cast<double>(t1 - t0) * 100;
  const double main_share = static_cast<double>(main1 - main0) / static_cast<double>(t1 - t0) * 100;
  print_figure("CPU share of one core, level-1 fall, no key, 10 s", fixed(share, 3) + " %", "<= 0.1 %", share <= 0.1);
  print_note("  of which the game's own thread", fixed(main_share, 3) + " %");

  // --- wake-ups in the same span: every context switch is a sleep or a
  // preemption that the thread must be woken from again ---
  {
    const double span_s = static_cast<double>(t1 - t0) / 1e9;
    long long main_wakes = 0, other_wakes = 0;
    std::string others;
    bool main_seen = false;
    for (const auto& after : switches1) {
      long long before = 0;  // a thread started within the span counts from 0
      for (const auto& b : switches0)
        if (b.tid == after.tid) before = b.switches;
      const long long n = after.switches - before;
      if (after.tid == s.pid()) {
        main_wakes = n;
        main_seen = true;
      } else {
        other_wakes += n;
        if (!others.empty()) others += ", ";
        others += after.name;
      }
    }
    if (main_seen) {
      const double rate = static_cast<double>(main_wakes + other_wakes) / span_s;
      print_figure("Wake-ups of the whole process, level-1 fall, no key, 10 s", fixed(rate, 1) + " a second",
                   "<= 3 a second", rate <= 3);
      print_note("  of the game's thread", fixed(static_cast<double>(main_wakes) / span_s, 1) + " a second");
      print_note("  of the other " + std::to_string(switches1.size() - 1) + " threads (" + others + ")",
                 fixed(static_cast<double>(other_wakes) / span_s, 1) + " a second");
    } else {
      print_failure("Wake-ups of the game's thread", "no context switch counts in /proc");
    }
  }

  const std::vector<PtySession::Burst> steps = drawing_bursts(s, 0);
  if (steps.size() >= 3) {
    std::vector<double> intervals, bytes, ideal;
    for (std::size_t i = 1; i < steps.size(); ++i)
      intervals.push_back(static_cast<double>(steps[i].first_ns - steps[i - 1].first_ns) / 1e9);
    for (const auto& b : steps) {
      bytes.push_back(static_cast<double>(b.bytes));
      ideal.push_back(static_cast<double>(b.changed_cell_bytes));
    }
    const double median = quantile(intervals, 0.5);
    double worst = 0;
    for (double v : intervals) worst = std::max(worst, std::fabs(v - 1.0));
    print_figure("Fall interval at level 1 (median of " + std::to_string(intervals.size()) + ")",
                 fixed(median * 1000, 1) + " ms (worst " + fixed(worst * 1000, 1) + " off)", "1000 ms +-1 %",
                 std::fabs(median - 1.0) <= 0.01 && worst <= 0.01);
    const double b = quantile(bytes, 0.5), c = quantile(ideal, 0.5);
    print_figure("Bytes per fall step / changed cells' bytes", fixed(b, 0) + " / " + fixed(c, 0) + " = " +
                     fixed(b / std::max(1.0, c), 2) + "x",
                 "<= 1.5x", b <= 1.5 * c);
  } else {
    print_failure("Fall interval", "only " + std::to_string(steps.size()) + " redraws in 10 s");
  }

  // --- 2. key-to-screen latency: cursor left and right by turns ---
  std::vector<double> latency;
  for (int k = 0; k < 50; ++k) {
    const std::size_t before = s.bursts().size();
    const std::int64_t written = vx::posix::monotonic_ns();
    s.send(k % 2 == 0 ? kLeft : kRight);
    const bool seen = s.wait_until(
        [&] {
          for (std::size_t i = before; i < s.bursts().size(); ++i)
            if (s.bursts()[i].changed_cells > 0) return true;
          return false;
        },
        1000);
    if (seen) {
      for (std::size_t i = before; i < s.bursts().size(); ++i) {
        if (s.bursts()[i].changed_cells > 0) {
          latency.push_back(ms(s.bursts()[i].last_ns - written));
          break;
        }
      }
    }
    const std::int64_t next = written + 100000000;
    s.pump_for(static_cast<int>(std::max<std::int64_t>(0, (next - vx::posix::monotonic_ns()) / 1000000)));
  }
  if (!latency.empty()) {
    const double median = quantile(latency, 0.5);
    print_figure("Key-to-screen latency, " + std::to_string(latency.size()) + " of 50 keys: median / p95",
                 fixed(median, 2) + " / " + fixed(quantile(latency, 0.95), 2) + " ms", "median <= 2 ms",
                 median <= 2 && latency.size() == 50);
  } else {
    print_failure("Key-to-screen latency", "no redraw after any key");
  }

  // --- the pass schedule: an interval is 600 passes at 600 a second, and a
  // key charges passes of it, so a left move (15 more) ends the interval
  // 25 ms early and a right move (25 more) 41.7 ms early. The screen shows
  // the fall step at the next frame of 60 a second, so one frame off is the
  // finest the terminal can tell. A fresh piece first, dropped from the top,
  // so that no landing comes in between. ---
  s.send(" ");
  s.pump_for(2000);
  {
    const auto next_drawing = [&](std::int64_t& at) {
      const std::size_t from = s.bursts().size();
      const bool seen = s.wait_until(
          [&] {
            for (std::size_t i = from; i < s.bursts().size(); ++i)
              if (s.bursts()[i].changed_cells > 0) return true;
            return false;
          },
          1500);
      if (!seen) return false;
      for (std::size_t i = from; i < s.bursts().size(); ++i)
        if (s.bursts()[i].changed_cells > 0) {
          at = s.bursts()[i].first_ns;
          break;
        }
      return true;
    };
    const double expected[2] = {(600.0 - 15) / 600 * 1000, (600.0 - 25) / 600 * 1000};
    std::vector<double> measured[2];
    double worst = 0;
    std::int64_t fall = 0;
    bool ok = next_drawing(fall);
    for (int k = 0; ok && k < 8; ++k) {
      s.pump_for(300);
      s.send(k % 2 == 0 ? kLeft : kRight);
      s.pump_for(100);  // the move's own drawing
      std::int64_t next = 0;
      ok = next_drawing(next);
      if (!ok) break;
      const double interval = ms(next - fall);
      measured[k % 2].push_back(interval);
      worst = std::max(worst, std::fabs(interval - expected[k % 2]));
      fall = next;
    }
    if (ok) {
      print_figure("Pass schedule: interval with a left / right move (" + std::to_string(measured[0].size()) +
                       " + " + std::to_string(measured[1].size()) + ")",
                   fixed(quantile(measured[0], 0.5), 1) + "/" + fixed(quantile(measured[1], 0.5), 1) +
                       " ms (worst " + fixed(worst, 1) + " off)",
                   "975/958 +-16.7 ms", worst <= 1000.0 / 60);
    } else {
      print_failure("Pass schedule", "no fall step within 1.5 s of a move");
    }
  }

  // --- 3b. a scripted stretch of play: bytes against the changed cells' bytes ---
  s.clear_bursts();
  const std::size_t bytes0 = s.total_bytes();
  std::mt19937 player(7);
  const std::int64_t play_start = vx::posix::monotonic_ns();
  const std::int64_t play_end = play_start + static_cast<std::int64_t>(play_seconds) * 1000000000LL;
  int keys = 0;
  while (vx::posix::monotonic_ns() < play_end && !s.screen().shows("GAME OVER") && !s.exited()) {
    const auto roll = player() % 100;
    // Mostly moves and turns; a drop about every 2 s at 7 keys a second.
    s.send(roll < 35 ? kLeft : roll < 70 ? kRight : roll < 93 ? kUp : " ");
    ++keys;
    s.pump_for(140);
  }
  s.pump_for(50);
  const double played_s = static_cast<double>(vx::posix::monotonic_ns() - play_start) / 1e9;
  std::size_t ideal_total = 0;
  for (const auto& b : s.bursts()) ideal_total += b.changed_cell_bytes;
  const std::size_t sent = s.total_bytes() - bytes0;
  print_figure("Bytes in " + fixed(played_s, 0) + " s of play (" + std::to_string(keys) + " keys) / changed",
               std::to_string(sent) + " / " + std::to_string(ideal_total) + " = " +
                   fixed(static_cast<double>(sent) / std::max<double>(1, static_cast<double>(ideal_total)), 2) + "x",
               "<= 1.5x", static_cast<double>(sent) <= 1.5 * static_cast<double>(ideal_total));

  // --- the end of the game: its sweep of tones, a name if it qualifies ---
  // A terminal that ignores the keypad's application mode sends ESC [ D for
  // cursor left; the game must not take it for Escape.
  if (!s.screen().shows("GAME OVER")) {
    s.send(kLeftNormal);
    const bool ended = s.wait_until([&] { return s.screen().shows("GAME OVER"); }, 3000);
    print_figure("Cursor left as ESC [ D (normal cursor mode)", ended ? "read as Escape: game ended" : "read as a key",
                 "not Escape", !ended);
    if (!ended) s.send("\x1b");
  }
  s.wait_until([&] { return s.screen().shows("ENTER NAME") || s.screen().shows("PLAY AGAIN"); }, 10000);
  if (s.screen().shows("ENTER NAME") && !s.screen().shows("PLAY AGAIN")) {
    s.pump_for(200);
    s.send("BENCH\r");
  }
  if (!s.wait_for_text("PLAY AGAIN", 10000)) {
    print_failure("game over", "no PLAY AGAIN panel");
    return 1;
  }
  s.pump_for(2000);  // let the falling sweep sound out into the audio file

  // --- 5b. peak memory of the whole run, one game played ---
  const long peak = s.peak_rss_kib();
  print_figure("Peak memory (VmHWM) after a whole game", fixed(static_cast<double>(peak) / 1024.0, 1) + " MiB",
               "<= 16 MiB", peak >= 0 && peak <= 16 * 1024);
  s.send("n");
  if (!s.wait_exit(5000)) print_failure("exit", "the program did not end after N");
  if (s.screen().unknown_sequences() > 0)
    print_note("Terminal sequences the bench emulator did not know", std::to_string(s.screen().unknown_sequences()));

  // --- 4c. tone lengths in the audio output ---
  const std::vector<std::int16_t> samples = read_samples(audio);
  const std::vector<MeasuredTone> tones = measure_tones(samples, 48000);
  const double tick_s = 1.0 / kTickHz;
  // One-tick tones (the title's, the landings', the sweep's) up to 3 kHz,
  // where a period spans enough samples for exact crossings.
  // Those that opened the sound output after a rest among them: they sound
  // whole too.
  std::vector<double> one_tick;
  for (const MeasuredTone& t : tones) {
    if (t.freq_hz > 3000 || t.length_s <= 0.5 * tick_s || t.length_s >= 1.5 * tick_s) continue;
    one_tick.push_back(t.length_s);
  }
  if (!one_tick.empty()) {
    // When the last edge of one tone falls half a period of the next before
    // that tone begins, the crossings cannot tell which of the two it belongs
    // to: the boundary moves by that half period, one tone comes out short
    // and its neighbour long by the same amount. Such a pair, whose two
    // errors cancel, is a limit of the method; it is counted, not charged.
    std::vector<double> off(one_tick.size());
    for (std::size_t i = 0; i < one_tick.size(); ++i) off[i] = (one_tick[i] - tick_s) / tick_s * 100;
    double worst = 0;
    int pairs = 0;
    for (std::size_t i = 0; i < off.size(); ++i) {
      if (i + 1 < off.size() && std::fabs(off[i]) > 1 && std::fabs(off[i] + off[i + 1]) < 0.05) {
        ++pairs;
        ++i;
        continue;
      }
      worst = std::max(worst, std::fabs(off[i]));
    }
    print_figure("One-tick tones in the audio output (" + std::to_string(one_tick.size()) + "): median",
                 fixed(quantile(one_tick, 0.5) * 1000, 3) + " ms (worst " + fixed(worst, 2) + " % off)",
                 "54.925 ms +-1 %", worst <= 1);
    if (pairs > 0)
      print_note("  tone pairs whose shared edge is ambiguous (errors cancel)", std::to_string(pairs));
  } else {
    print_failure("Tone lengths", "no tones found in " + std::to_string(samples.size()) + " samples");
  }
  // --- 4d. the first tone after a silence: how late each opening of the
  // sound output began it (whole; the next silence takes the lateness) ---
  {
    std::ifstream log(audio_log);
    std::vector<double> late;
    for (std::string word; log >> word;) {
      long long ns = 0;
      if (word == "late_ns" && log >> ns) late.push_back(ms(ns));
    }
    if (!late.empty()) {
      const double worst = *std::max_element(late.begin(), late.end());
      print_figure("First tone of each opening of the sound output (" + std::to_string(late.size()) + "): late by",
                   fixed(quantile(late, 0.5), 2) + " ms median, " + fixed(worst, 2) + " worst", "<= 54.9 ms",
                   worst <= 1000.0 / kTickHz);
    } else {
      print_failure("First tone after a silence", "no opening of the sound output noted");
    }
  }

  std::error_code ec;
  if (std::getenv("VX_BENCH_KEEP")) std::fprintf(stderr, "kept %s\n", dir.c_str());
  else fs::remove_all(dir, ec);
  return 0;
}
