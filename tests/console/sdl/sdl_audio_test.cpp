// The SDL audio output on SDL's disk driver: it runs only while a tone is
// due, so its callback rests through the silence.

#include "console/sdl/sdl_audio.h"

#include "console/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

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

void use_disk_audio(const char* delay_ms) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  ::setenv("SDL_DISKAUDIODELAY", delay_ms, 1);
}

// A tone of `ticks` queued now, at the start of the machine's clock.
void queue_tone(SdlAudio& audio, double freq_hz, std::int64_t ticks) {
  audio.queue({freq_hz, ticks, 0, ticks_to_ns(ticks)}, 0);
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

TEST(SdlAudio, TheDeviceRunsOnlyWhileAToneIsDue) {
  use_disk_audio("5");
  SdlAudio audio;
  audio.open();
  if (!within_two_seconds([&] { return audio.playing(); })) GTEST_SKIP() << "no SDL disk audio driver here";

  // Nothing queued yet: the device has not been started.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(audio.rendered_samples(), 0);

  queue_tone(audio, 440, 2);  // about 110 ms
  EXPECT_TRUE(within_two_seconds([&] { return audio.rendered_samples() > 0; })) << "a tone starts the device";
  // While the tone sounds it keeps running, and is looked at again later.
  EXPECT_GT(audio.rest_if_silent(), 0);
  EXPECT_TRUE(within_two_seconds([&] { return audio.rest_if_silent() < 0; })) << "the device never paused";
  const std::int64_t rested_at = audio.rendered_samples();
  EXPECT_GE(rested_at, std::int64_t{48000} * 2 * 65536 / 1193182) << "the whole tone was rendered";
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(audio.rendered_samples(), rested_at) << "the callback ran while paused";

  // The next tone starts it again.
  queue_tone(audio, 880, 1);
  EXPECT_TRUE(within_two_seconds([&] { return audio.rendered_samples() > rested_at; }));
  audio.close();
}

// A device whose opening never ends (here a FIFO that nobody reads, as a
// sound server that does not answer): close() gives up waiting for it, and
// the opening thread, left to itself, closes the device should it open.
TEST(SdlAudio, CloseDoesNotWaitForADeviceThatNeverOpens) {
  const std::filesystem::path fifo =
      std::filesystem::temp_directory_path() / ("vx-audio-" + std::to_string(::getpid()) + ".fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);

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
  std::filesystem::remove(fifo);
}

// std::exit from anywhere while a tone sounds, with the output never closed:
// what the callback renders from must outlast every destructor the exit
// runs. The sanitizers see a read of freed memory otherwise.
TEST(SdlAudioDeathTest, ExitWhileAToneSoundsLeavesTheCallbackItsData) {
  ASSERT_TRUE(g_linger_registered);
  EXPECT_EXIT(
      {
        use_disk_audio("1");
        auto* audio = new SdlAudio;  // left open, as std::exit leaves a machine
        audio->open();
        if (!within_two_seconds([&] { return audio->playing(); })) std::exit(3);
        queue_tone(*audio, 440, 90);  // about five seconds
        if (!within_two_seconds([&] { return audio->rendered_samples() > 0; })) std::exit(4);
        g_linger_at_exit = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vx
