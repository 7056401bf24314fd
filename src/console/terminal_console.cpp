#include "console/terminal_console.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <poll.h>
#include <unistd.h>

#include "console/terminal_audio.h"
#include "console/terminal_display.h"
#include "console/terminal_pacing.h"
#include "console/terminal_signals.h"

namespace vx {

namespace {

std::int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Ready {
  bool input = false;
  bool hangup = false;
};

// Sleeps until a key arrives, a noted signal wakes us or `timeout_ns` passes
// (-1: no time limit).
Ready wait_io(std::int64_t timeout_ns) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {term::wake_fd(), POLLIN, 0}};
  timespec ts{};
  timespec* limit = nullptr;
  if (timeout_ns >= 0) {
    ts.tv_sec = static_cast<time_t>(timeout_ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(timeout_ns % 1'000'000'000);
    limit = &ts;
  }
  Ready ready;
  if (ppoll(fds, 2, limit, nullptr) > 0) {
    ready.input = (fds[0].revents & POLLIN) != 0;
    ready.hangup = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (fds[1].revents != 0) term::drain_wake();
  }
  return ready;
}

class RealTerminal;
RealTerminal* g_open = nullptr;
void close_at_exit();

class RealTerminal final : public TerminalConsole {
 public:
  RealTerminal() = default;
  RealTerminal(const RealTerminal&) = delete;
  RealTerminal& operator=(const RealTerminal&) = delete;
  ~RealTerminal() override { close(); }

  bool start(std::string& error) {
    if (g_open != nullptr) {
      error = "VIRXANEL has the terminal open already";
      return false;
    }
    // Ours go in before the terminal library starts: finding handlers in
    // place, it installs none of its own and never switches SIGTSTP off
    // while it updates the screen (a Ctrl-Z then would be lost).
    term::save_signal_handlers();
    if (!term::install_signal_handlers(error)) {
      term::restore_signal_handlers();
      error = "VIRXANEL " + error;
      return false;
    }
    if (!display_.open(error)) {
      term::restore_signal_handlers();
      return false;
    }
    term::set_crash_restore(STDOUT_FILENO, display_.saved_modes(), display_.reset_bytes());
    term::set_terminal_active(true);
    audio_.open();
    start_ns_ = monotonic_ns();
    g_open = this;
    static const bool registered = std::atexit(close_at_exit) == 0;
    (void)registered;
    open_ = true;
    return true;
  }

  void close() override {
    if (!open_) return;
    open_ = false;
    term::set_terminal_active(false);
    display_.close();
    term::restore_signal_handlers();
    audio_.close();
    if (g_open == this) g_open = nullptr;
  }

  void hold_frame() override {
    handle_events();
    if (display_.fits()) display_.present(screen_);
    presented_version_ = screen_.version();
    pacer_.hold(monotonic_ns());
  }

 protected:
  std::int64_t now_ns() override {
    const std::int64_t now = pause_depth_ > 0 ? paused_at_ : monotonic_ns();
    return now - start_ns_ - paused_ns_;
  }

  void wait_until(std::int64_t deadline, bool wake_on_key) override {
    if (!open_) {
      // Closed: nothing is shown or read any more; time still passes.
      const std::int64_t now = now_ns();
      const std::int64_t left = deadline == kNoDeadline ? 1'000'000'000 : deadline - now;
      if (left > 0) {
        const timespec ts{static_cast<time_t>(left / 1'000'000'000),
                          static_cast<long>(left % 1'000'000'000)};
        nanosleep(&ts, nullptr);
      }
      return;
    }
    for (;;) {
      handle_events();
      if (!display_.fits()) {
        sit_out_small_terminal();
        continue;
      }
      const auto decision = pacer_.at(monotonic_ns(), dirty());
      if (decision.present) present();
      const std::int64_t frame_wait = decision.due_in;
      if (wake_on_key && !keys_.empty()) break;
      const std::int64_t now = now_ns();
      if (now >= deadline) break;
      std::int64_t timeout = deadline == kNoDeadline ? -1 : deadline - now;
      if (frame_wait >= 0 && (timeout < 0 || frame_wait < timeout)) timeout = frame_wait;
      take_input(wait_io(timeout), true);
    }
    pacer_.wait_ended();
  }

  void pump_keys() override {
    if (!open_) return;
    handle_events();
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) > 0) {
      Ready ready;
      ready.input = (fd.revents & POLLIN) != 0;
      ready.hangup = (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
      take_input(ready, true);
      handle_events();
    }
  }

  void tone_queued(const Tone& tone) override { audio_.queue(tone.freq_hz, tone.ticks); }

  std::uint64_t clock_seed() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const auto ns = static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
                    static_cast<std::uint64_t>(ts.tv_nsec);
    return ns ^ (static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u);
  }

  // Ten passes share a wake-up: 60 a second instead of 600 while a piece
  // falls untouched. A key still wakes the game at once, and no drawing is
  // shown more often than 60 times a second anyway.
  int passes_per_wake() const override { return 10; }

 private:
  bool dirty() const { return screen_.version() != presented_version_ || display_.needs_redraw(); }

  void present() {
    display_.present(screen_);
    presented_version_ = screen_.version();
    pacer_.presented(monotonic_ns());
  }

  void take_input(const Ready& ready, bool keep) {
    if (ready.input) display_.read_keys(keys_, keep);
    // The terminal went away: end as if it had hung up on us.
    if (ready.hangup) term::request_terminate(SIGHUP);
  }

  void handle_events() {
    if (!term::events_pending()) return;
    const unsigned events = term::take_events();
    if ((events & term::kTerminate) != 0) end_by_signal(term::terminate_signal());
    if ((events & term::kSuspend) != 0) suspend();
    if ((events & (term::kContinue | term::kResize)) != 0) display_.resume();
  }

  [[noreturn]] void end_by_signal(int sig) {
    close();
    std::exit(128 + sig);
  }

  // Ctrl-Z: the terminal as it was while stopped, drawn whole on return.
  // Time stands still meanwhile.
  void suspend() {
    pause_clock();
    display_.suspend();
    term::set_terminal_active(false);
    // Giving the terminal back can itself be stopped (SIGTTOU) when the
    // shell took the terminal first; continued since, we must not stop again.
    if ((term::peek_events() & term::kContinue) == 0) term::stop_self();
    term::set_terminal_active(true);
    display_.resume();
    resume_clock();
  }

  // The terminal is too small for the screen: show what is needed and wait,
  // with time standing still, until it has grown. Keys typed blind meanwhile
  // are dropped.
  void sit_out_small_terminal() {
    pause_clock();
    while (open_ && !display_.fits()) {
      display_.present(screen_);
      take_input(wait_io(-1), false);
      handle_events();
    }
    resume_clock();
  }

  void pause_clock() {
    if (pause_depth_++ == 0) {
      paused_at_ = monotonic_ns();
      audio_.pause(true);
    }
  }

  void resume_clock() {
    if (--pause_depth_ == 0) {
      paused_ns_ += monotonic_ns() - paused_at_;
      audio_.pause(false);
    }
  }

  term::TerminalDisplay display_;
  term::TerminalAudio audio_;
  bool open_ = false;
  term::PresentPacer pacer_;
  std::uint64_t presented_version_ = ~std::uint64_t{0};
  std::int64_t start_ns_ = 0;
  std::int64_t paused_ns_ = 0;
  std::int64_t paused_at_ = 0;
  int pause_depth_ = 0;
};

void close_at_exit() {
  if (g_open != nullptr) g_open->close();
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::open(std::string& error) {
  auto console = std::make_unique<RealTerminal>();
  if (!console->start(error)) return nullptr;
  return console;
}

}  // namespace vx
