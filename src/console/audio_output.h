#pragma once
// What every audio output that sounds from a thread of its own shares,
// whatever its device (SDL on Linux, waveOut on Windows): the tones handed
// over and not started yet, when the last of them ends, how its openings
// and rests went, and the end of its thread, which waits a moment only for
// an opening that does not come back.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "console/pending_tones.h"
#include "console/tone_queue.h"

namespace vx {

// How an output's openings went.
struct AudioCounts {
  int attempts = 0;  // openings tried
  int opens = 0;     // openings that succeeded
  int rests = 0;     // closings after a silence
};

// What the game's thread and the output's own share: each output's state
// (its Output) is one, and lives as long as the longest of the two, so
// that a thread left to itself never outlives what it uses.
struct AudioOutput {
  // How long close() waits for an opening still under way.
  static constexpr std::chrono::milliseconds kOpenWait{300};

  explicit AudioOutput(std::int64_t rest_ns) : rest_after_ns(rest_ns) {}

  // How long the output stays open after the last tone has died away.
  const std::int64_t rest_after_ns;
  std::mutex mutex;                  // guards what the two threads share
  std::condition_variable wake;      // something for the output's thread to do
  std::condition_variable finished;  // the output's thread has ended
  bool stopping = false;             // close() has been called
  bool done = false;                 // the output's thread has ended
  // The tones handed over and not yet started by the synthesiser, on the
  // output's clock, and when the last of them ends.
  PendingTones pending;
  std::int64_t sounding_until_ns = 0;

  // Under the mutex: `tone`, on the clock that `now` reads, waits its turn.
  void take(const Tone& tone, std::int64_t now) {
    pending.add(tone, now);
    sounding_until_ns = std::max(sounding_until_ns, tone.end_ns);
  }

  // Under the mutex: how long the output stays open yet at `now`, once the
  // tones queued so far have died away (0 or less: it may rest).
  std::int64_t rest_left_ns(std::int64_t now) const { return sounding_until_ns + rest_after_ns - now; }

  // Under the mutex, the output's thread's last act: it has ended.
  void end() {
    done = true;
    finished.notify_all();
  }
};

// The game's side of an output's own thread: the state the two share (an
// Output, made from AudioOutput, whose run() is the thread's body) and the
// thread.
template <class Output>
class AudioThread {
 public:
  AudioThread() = default;
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  // Whether there is an output: from start() until stop().
  explicit operator bool() const { return out_ != nullptr; }
  Output* operator->() const { return out_.get(); }
  Output& operator*() const { return *out_; }

  // Shares `out` with a new thread, which runs out->run().
  void start(std::shared_ptr<Output> out) {
    out_ = std::move(out);
    thread_ = std::thread([shared = out_] { shared->run(); });
  }

  // Stops the thread: asks it to stop, and waits AudioOutput::kOpenWait at
  // most for it to end. When it has not ended by then, `leave_it` is asked,
  // under the mutex, whether it is left to itself (an opening that does not
  // come back, which the program must not wait on): it is then detached,
  // keeps its share of the output and ends on its own. Otherwise it is
  // waited for until it ends. Either way the output is given up here: it
  // comes back for what is left to do once the thread has ended, nullptr
  // when the thread was left to itself.
  template <class LeaveIt>
  std::shared_ptr<Output> stop(LeaveIt leave_it) {
    std::shared_ptr<Output> out = std::move(out_);
    if (!thread_.joinable()) return out;
    std::unique_lock<std::mutex> lock(out->mutex);
    out->stopping = true;
    out->wake.notify_all();
    if (!out->finished.wait_for(lock, AudioOutput::kOpenWait, [&out] { return out->done; }) && leave_it()) {
      lock.unlock();
      thread_.detach();
      return nullptr;
    }
    lock.unlock();
    thread_.join();
    return out;
  }

 private:
  std::shared_ptr<Output> out_;
  std::thread thread_;
};

}  // namespace vx
