// The SDL audio output on SDL's disk driver: it opens only for a tone, rests
// (closed, with nothing of it awake) once the tones have died away, and
// opens again for the next one, which sounds whole however long the opening
// takes, the lateness coming out of the next silence; a tone queued while it
// closes opens it again. The capture of the disk driver keeps every
// opening's sound. slow_audio_shim.cpp, linked in, makes the opening or the
// closing slow, as a sound server that answers late.

#include "machines/sdl/sdl_audio.h"

#include "console/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "temp_folder.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A handler that runs late in the program's exit, after the destructors of
// the static objects made since the program started, as a machine's own
// goodbye can: while it lingers, a sound output left running goes on
// rendering. Registered before anything else, so that it runs last; it
// lingers only in the process that asks it to.
std::atomic<bool> g_linger_at_exit{false};
void linger_at_exit() {
  if (g_linger_at_exit) std::this_thread::sleep_for(300ms);
}
const bool g_linger_registered = std::atexit(linger_at_exit) == 0;

constexpr double kSamplesPerTick = 65536.0 * 48000 / 1193182.0;
// The rest the tests wait for, far shorter than the game's.
constexpr std::chrono::milliseconds kRest{150};

// An environment variable set for a scope (the shim reads its own at each
// call), and unset after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~ScopedEnv() { ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

void use_disk_audio(const std::string& file, const char* delay_ms) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", delay_ms, 1);
}

// A folder of its own for each test's capture.
class Capture {
 public:
  std::string file() const { return dir_.file("capture.raw"); }
  std::vector<std::int16_t> samples() const {
    std::ifstream in(file(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return out;
  }

 private:
  testing::TempFolder dir_;
};

// A tone of `ticks` that starts at `start` on a machine clock that reads `now`.
void queue_tone(SdlAudio& audio, double freq_hz, std::int64_t ticks, std::int64_t start = 0, std::int64_t now = 0) {
  audio.queue({freq_hz, ticks, start, start + ticks_to_ns(ticks)}, now);
}

// Polls `done` for up to two seconds.
template <class Done>
bool within_two_seconds(Done done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// The context switches of every thread of this process but the caller's,
// by name and id: each one a time the thread slept and was woken again.
std::map<std::string, long long> other_threads() {
  std::map<std::string, long long> out;
  const std::string self = std::to_string(::syscall(SYS_gettid));
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return out;
  while (dirent* e = ::readdir(dir)) {
    const std::string tid = e->d_name;
    if (tid == "." || tid == ".." || tid == self) continue;
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + tid + "/comm"), name);
    std::ifstream status("/proc/self/task/" + tid + "/status");
    long long switches = 0;
    for (std::string line; std::getline(status, line);)
      for (const std::string key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"})
        if (line.rfind(key, 0) == 0) switches += std::stoll(line.substr(key.size()));
    out[name + " " + tid] = switches;
  }
  ::closedir(dir);
  return out;
}

bool an_sdl_thread(const std::map<std::string, long long>& threads) {
  for (const auto& [name, switches] : threads)
    if (name.rfind("SDL", 0) == 0) return true;
  return false;
}

int loud_samples(const std::vector<std::int16_t>& samples) {
  int n = 0;
  for (std::int16_t s : samples) n += (s > 200 || s < -200) ? 1 : 0;
  return n;
}

// The stretches of sound, [first, last] sample louder than half the wave,
// that more than 100 quiet samples part.
std::vector<std::pair<std::size_t, std::size_t>> stretches(const std::vector<std::int16_t>& samples) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  constexpr int kHalf = 3276;  // half the synthesiser's level of 0.2
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] <= kHalf && samples[i] >= -kHalf) continue;
    if (out.empty() || i - out.back().second > 100) {
      out.push_back({i, i});
    } else {
      out.back().second = i;
    }
  }
  return out;
}

TEST(SdlAudio, OpensOnlyForAToneRestsWhenSilentAndOpensAgain) {
  Capture capture;
  use_disk_audio(capture.file(), "5");
  SdlAudio audio(kRest);
  audio.open();
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(audio.playing());
  EXPECT_EQ(audio.stats().attempts, 0) << "opened before any tone";
  EXPECT_FALSE(fs::exists(capture.file())) << "the capture was made before any tone";

  queue_tone(audio, 440, 2);  // about 110 ms
  if (!within_two_seconds([&] { return audio.playing(); })) GTEST_SKIP() << "no SDL disk audio driver here";
  EXPECT_TRUE(within_two_seconds([&] { return !audio.playing(); })) << "the output never rested";
  EXPECT_EQ(audio.stats().opens, 1);
  EXPECT_EQ(audio.stats().rests, 1);
  const std::int64_t rested_at = audio.rendered_samples();
  EXPECT_GE(rested_at, static_cast<std::int64_t>(2 * kSamplesPerTick)) << "the whole tone was rendered";

  // At rest nothing of the output wakes: no thread of SDL's is left, and
  // ours sleep without a time limit.
  const auto before = other_threads();
  std::this_thread::sleep_for(300ms);
  const auto after = other_threads();
  EXPECT_FALSE(an_sdl_thread(after));
  EXPECT_EQ(after, before) << "a thread woke while the output rested";
  EXPECT_EQ(audio.rendered_samples(), rested_at) << "the callback ran while at rest";

  queue_tone(audio, 880, 1);
  EXPECT_TRUE(within_two_seconds([&] { return audio.rendered_samples() > rested_at; })) << "not opened again";
  EXPECT_TRUE(within_two_seconds([&] { return !audio.playing(); }));
  EXPECT_EQ(audio.stats().opens, 2);
  audio.close();

  // Both openings' tones are in the capture, whole (less a sample or so
  // at each edge of the waves, where they cross zero).
  const int loud = loud_samples(capture.samples());
  EXPECT_GT(loud, static_cast<int>(3 * kSamplesPerTick) - 200);
  EXPECT_LT(loud, static_cast<int>(3 * kSamplesPerTick) + 100);
}

// A run of tones whose place on the schedule has come 40 ms before it is
// queued, and an opening that takes as is, 40 ms or 150 ms more (a sound
// server): the first opening at start-up and a reopening after a rest alike
// play the run whole from the moment the device takes samples, and the tone
// that follows a gap of 300 ms begins at its own place: the lateness is
// taken out of the silence, and the sound is back on its schedule after it.
TEST(SdlAudio, TheToneThatOpensItSoundsWholeAndTheLatenessComesOutOfTheNextSilence) {
  for (const bool reopening : {false, true}) {
    for (const int slow_ms : {0, 40, 150}) {
      SCOPED_TRACE(std::string(reopening ? "a reopening after a rest" : "the first opening") + ", opening slow by " +
                   std::to_string(slow_ms) + " ms");
      Capture capture;
      // 11 ms a buffer of 10.67 ms: the device a little slower than the clock.
      use_disk_audio(capture.file(), "11");
      SdlAudio audio(kRest);
      audio.open();
      std::int64_t now = 5'000'000'000;
      if (reopening) {
        queue_tone(audio, 2000, 1, now, now);
        if (!within_two_seconds([&] { return audio.playing(); })) GTEST_SKIP() << "no SDL disk audio driver here";
        ASSERT_TRUE(within_two_seconds([&] { return !audio.playing(); })) << "it never rested";
        now += 10'000'000'000;
      }
      const ScopedEnv slow("VX_TEST_SLOW_OPEN_MS", std::to_string(slow_ms));
      const std::int64_t start = now - 40'000'000;
      const std::int64_t after_gap = start + ticks_to_ns(5) + 300'000'000;
      queue_tone(audio, 1000, 3, start, now);
      queue_tone(audio, 30000, 1, start + ticks_to_ns(3), now);  // its tick in silence
      queue_tone(audio, 1000, 1, start + ticks_to_ns(4), now);
      queue_tone(audio, 1000, 1, after_gap, now);
      if (!within_two_seconds([&] { return audio.playing(); })) GTEST_SKIP() << "no SDL disk audio driver here";
      ASSERT_TRUE(within_two_seconds([&] { return !audio.playing(); }));
      const SdlAudio::Stats stats = audio.stats();
      audio.close();

      EXPECT_GE(stats.last_late_ns, 40'000'000 + slow_ms * 1'000'000) << "not late by the opening";
      EXPECT_GE(stats.last_open_ns, slow_ms * 1'000'000);
      EXPECT_EQ(stats.given_up, 0);
      auto heard = stretches(capture.samples());
      if (reopening) {
        ASSERT_FALSE(heard.empty());
        heard.erase(heard.begin());  // the tone before the rest
      }
      ASSERT_EQ(heard.size(), 3u);
      const auto length = [&](std::size_t i) { return static_cast<double>(heard[i].second - heard[i].first + 1); };
      EXPECT_NEAR(length(0), 3 * kSamplesPerTick, 3) << "the tone that opened it was cut";
      EXPECT_NEAR(static_cast<double>(heard[1].first - heard[0].second - 1), kSamplesPerTick, 3);
      EXPECT_NEAR(length(1), kSamplesPerTick, 3);
      EXPECT_NEAR(length(2), kSamplesPerTick, 3);
      // The tone after the gap begins at its own place, within the buffer
      // that the callback was rendering then: the lateness of the run
      // (40 ms and more) was not kept after the silence.
      EXPECT_LT(stats.last_run_late_ns, 20'000'000) << "the lateness was kept after the silence";
    }
  }
}

// A closing that takes 600 ms, as a sound server can: a tone queued while
// it closes opens it again once it has closed, and sounds whole.
TEST(SdlAudio, AToneQueuedWhileTheOutputClosesOpensItAgainAndSoundsWhole) {
  Capture capture;
  use_disk_audio(capture.file(), "11");
  const ScopedEnv slow("VX_TEST_SLOW_CLOSE_MS", "600");
  SdlAudio audio(kRest);
  audio.open();
  queue_tone(audio, 1000, 1);
  if (!within_two_seconds([&] { return audio.playing(); })) GTEST_SKIP() << "no SDL disk audio driver here";
  // The tone's tick, the rest after it, and well into the closing.
  std::this_thread::sleep_for(std::chrono::nanoseconds(ticks_to_ns(1)) + kRest + 300ms);
  EXPECT_EQ(audio.stats().rests, 0) << "closed already: the tone below does not come while it closes";
  const std::int64_t now = 10'000'000'000;
  queue_tone(audio, 2000, 2, now, now);
  ASSERT_TRUE(within_two_seconds([&] { return audio.stats().rests == 1; })) << "it never closed";
  ASSERT_TRUE(within_two_seconds([&] { return audio.stats().opens == 2; }))
      << "the tone did not open it again: " << audio.stats().attempts << " openings tried";
  ASSERT_TRUE(within_two_seconds([&] { return audio.stats().rests == 2; })) << "it never rested again";
  audio.close();
  const auto heard = stretches(capture.samples());
  ASSERT_EQ(heard.size(), 2u) << "a tone was lost";
  EXPECT_NEAR(static_cast<double>(heard[0].second - heard[0].first + 1), kSamplesPerTick, 3);
  EXPECT_NEAR(static_cast<double>(heard[1].second - heard[1].first + 1), 2 * kSamplesPerTick, 3)
      << "the tone queued while it closed was cut";
}

TEST(SdlAudio, APauseHoldsTheToneAndPutsOffTheRest) {
  Capture capture;
  use_disk_audio(capture.file(), "5");
  SdlAudio audio(kRest);
  audio.open();
  queue_tone(audio, 440, 10);  // about 550 ms
  if (!within_two_seconds([&] { return audio.rendered_samples() > 0; }))
    GTEST_SKIP() << "no SDL disk audio driver here";
  audio.pause(true);
  const std::int64_t held_at = audio.rendered_samples();
  std::this_thread::sleep_for(800ms);  // past the tone's end and the rest after it
  EXPECT_EQ(audio.rendered_samples(), held_at) << "the tone went on while held";
  EXPECT_TRUE(audio.playing()) << "rested while held";
  audio.pause(false);
  EXPECT_TRUE(within_two_seconds([&] { return !audio.playing(); }));
  audio.close();
  // All of it, however long it was held.
  EXPECT_NEAR(loud_samples(capture.samples()), 10 * kSamplesPerTick, 100) << "the tone was not played out";
}

TEST(SdlAudio, WithoutADeviceItTriesOnceAndStaysSilent) {
  ::setenv("SDL_AUDIODRIVER", "vx-no-such-driver", 1);
  SdlAudio audio(kRest);
  audio.open();
  queue_tone(audio, 440, 1);
  ASSERT_TRUE(within_two_seconds([&] { return audio.stats().attempts == 1; }));
  std::this_thread::sleep_for(50ms);
  queue_tone(audio, 440, 1, ticks_to_ns(5), ticks_to_ns(5));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(audio.stats().attempts, 1) << "tried again";
  EXPECT_EQ(audio.stats().opens, 0);
  EXPECT_FALSE(audio.playing());
  EXPECT_FALSE(an_sdl_thread(other_threads()));
  audio.close();
}

// A device whose opening never ends (here a FIFO that nobody reads, as a
// sound server that does not answer): close() gives up waiting for it, and
// the opening thread, left to itself, closes the device should it open.
TEST(SdlAudio, CloseDoesNotWaitForADeviceThatNeverOpens) {
  const testing::TempFolder dir;
  const fs::path fifo = dir.file("device.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  use_disk_audio(fifo.string(), "1");

  SdlAudio audio;
  audio.open();
  queue_tone(audio, 440, 2);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(audio.playing());
  auto closing = std::async(std::launch::async, [&] { audio.close(); });
  const bool closed = closing.wait_for(5s) == std::future_status::ready;

  // Now the device may open: read what it writes until it is closed again.
  auto reading = std::async(std::launch::async, [&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return false;
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
    return true;
  });
  EXPECT_TRUE(closed) << "close() waited for an opening that does not end";
  ASSERT_EQ(reading.wait_for(5s), std::future_status::ready) << "the device opened late was never closed";
  EXPECT_TRUE(reading.get());
  closing.wait();
  EXPECT_FALSE(audio.playing());
}

// std::exit from anywhere while a tone sounds, with the output never closed:
// what the callback renders from must outlast every destructor the exit
// runs. The sanitizers see a read of freed memory otherwise.
TEST(SdlAudioDeathTest, ExitWhileAToneSoundsLeavesTheCallbackItsData) {
  ASSERT_TRUE(g_linger_registered);
  EXPECT_EXIT(
      {
        use_disk_audio("/dev/null", "1");
        auto* audio = new SdlAudio;  // left open, as std::exit leaves a machine
        audio->open();
        queue_tone(*audio, 440, 90);  // about five seconds
        if (!within_two_seconds([&] { return audio->rendered_samples() > 0; })) std::exit(4);
        g_linger_at_exit = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vx
