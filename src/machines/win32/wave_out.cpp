#include "machines/win32/wave_out.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "console/square_synth.h"
#include "console/audio_output.h"
#include "machines/win32/win32_clock.h"

namespace vx::win32 {

namespace {

constexpr int kSampleRate = 48000;
// Buffers of 10 ms, eight of them queued: a tone starts within about 80 ms
// of its place, and a late wake of the thread has 70 ms to spare.
constexpr int kChunkSamples = 480;
constexpr int kChunks = 8;
// An opening starts with this many buffers of silence: a device that starts
// by stalling (wine's, over PulseAudio) stalls in them, not in a tone.
constexpr int kLeadChunks = 3;

}  // namespace

// The tones wait (`pending`) on the machine's clock.
struct WaveOutAudio::Output : AudioOutput {
  enum class State { kClosed, kOpen, kFailed };

  Output(std::int64_t rest_ns, std::int64_t origin) : AudioOutput(rest_ns), origin_ns(origin) {}

  const std::int64_t origin_ns;
  std::int64_t clock() const { return monotonic_ns() - origin_ns; }
  Stats stats;
  std::FILE* log = nullptr;

  // The worker's alone.
  State state = State::kClosed;
  HWAVEOUT device = nullptr;
  HANDLE done_event = nullptr;
  std::array<WAVEHDR, kChunks> headers{};
  std::array<std::vector<std::int16_t>, kChunks> buffers;
  std::unique_ptr<SquareSynth> synth;
  bool first_due_known = false;  // the opening's first tone is still to go
  int silent_chunks = 0;          // buffers of silence still to lead an opening

  void run();
  bool open_device();
  void close_device();
  void feed(std::unique_lock<std::mutex>& lock);
  void fill();
};

void WaveOutAudio::Output::run() {
  // The band-limited step is worked out once, before the first tone.
  { const SquareSynth first(kSampleRate); }
  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    if (state == State::kClosed && !pending.empty()) {
      first_due_known = true;
      lock.unlock();
      const bool ok = open_device();
      lock.lock();
      ++stats.attempts;
      if (!ok) {
        // No later tone tries again: without a device the game is silent.
        state = State::kFailed;
        stats.failed = true;
        pending.clear();
        continue;
      }
      ++stats.opens;
      state = State::kOpen;
      continue;
    }
    if (state == State::kOpen) {
      feed(lock);
      const bool quiet = pending.empty() && synth->idle() && rest_left_ns(clock()) <= 0;
      if (quiet) {
        lock.unlock();
        close_device();
        lock.lock();
        ++stats.rests;
        state = State::kClosed;
        continue;
      }
      lock.unlock();
      fill();
      // A buffer played out, or at the latest one buffer's time.
      ::WaitForSingleObject(done_event, kChunkSamples * 1000 / kSampleRate);
      lock.lock();
      continue;
    }
    wake.wait(lock);
  }
  if (state == State::kOpen) {
    lock.unlock();
    close_device();
    lock.lock();
  }
  if (log != nullptr) std::fclose(std::exchange(log, nullptr));
  end();
}

// The tones whose time has come go to the synthesiser, each whole
// (PendingTones): a late opening shortens the silence after, never a tone.
void WaveOutAudio::Output::feed(std::unique_lock<std::mutex>&) {
  if (silent_chunks > 0) return;
  const std::int64_t now = clock();
  for (const Tone& tone : pending.due(now)) {
    if (first_due_known) {
      first_due_known = false;
      if (log != nullptr) {
        const long long late = std::max<std::int64_t>(now - tone.start_ns, 0);
        std::fprintf(log, "opening late_ns %lld\n", late);
        std::fflush(log);
      }
    }
    synth->queue(tone.freq_hz, tone.ticks);
  }
}

bool WaveOutAudio::Output::open_device() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kSampleRate * 2;
  done_event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (done_event == nullptr) return false;
  if (::waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done_event), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR) {
    device = nullptr;
    ::CloseHandle(std::exchange(done_event, nullptr));
    return false;
  }
  synth = std::make_unique<SquareSynth>(kSampleRate);
  silent_chunks = kLeadChunks;
  for (int i = 0; i < kChunks; ++i) {
    buffers[i].assign(kChunkSamples, 0);
    headers[i] = WAVEHDR{};
    headers[i].lpData = reinterpret_cast<LPSTR>(buffers[i].data());
    headers[i].dwBufferLength = kChunkSamples * sizeof(std::int16_t);
    ::waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
    headers[i].dwFlags |= WHDR_DONE;  // free to fill
  }
  return true;
}

// Every buffer the device has played out gets the next samples.
void WaveOutAudio::Output::fill() {
  for (int i = 0; i < kChunks; ++i) {
    WAVEHDR& header = headers[i];
    if ((header.dwFlags & WHDR_DONE) == 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (silent_chunks > 0) {
        std::fill(buffers[i].begin(), buffers[i].end(), std::int16_t{0});
        --silent_chunks;
      } else {
        synth->render(buffers[i].data(), kChunkSamples);
      }
    }
    header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    ::waveOutWrite(device, &header, sizeof(WAVEHDR));
  }
}

void WaveOutAudio::Output::close_device() {
  ::waveOutReset(device);
  for (WAVEHDR& header : headers) ::waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR));
  ::waveOutClose(device);
  device = nullptr;
  ::CloseHandle(std::exchange(done_event, nullptr));
  std::lock_guard<std::mutex> lock(mutex);
  synth.reset();
}

void WaveOutAudio::open(std::int64_t origin_ns) {
  if (out_) return;
  auto out = std::make_shared<Output>(std::chrono::nanoseconds(rest_after_).count(), origin_ns);
  if (const wchar_t* path = ::_wgetenv(L"VX_AUDIO_LOG"); path != nullptr && *path != L'\0')
    out->log = ::_wfopen(path, L"w");
  out_.start(std::move(out));
}

void WaveOutAudio::close() {
  if (!out_) return;
  // An opening that does not come back: the thread keeps the output and
  // ends on its own; the program does not wait on it.
  out_.stop([] { return true; });
}

void WaveOutAudio::queue(const Tone& tone) {
  if (!out_) return;
  Output& out = *out_;
  std::lock_guard<std::mutex> lock(out.mutex);
  if (out.stats.failed || out.stopping) return;
  out.take(tone, out.clock());
  out.wake.notify_one();
}

WaveOutAudio::Stats WaveOutAudio::stats() {
  if (!out_) return {};
  std::lock_guard<std::mutex> lock(out_->mutex);
  return out_->stats;
}

}  // namespace vx::win32
