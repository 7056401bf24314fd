#include "machines/terminal/terminal_machine.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <poll.h>
#include <unistd.h>

#include "console/keys.h"
#include "machines/posix/native_machine.h"
#include "machines/posix/posix_clock.h"
#include "machines/sdl/sdl_audio.h"
#include "machines/terminal/terminal_display.h"
#include "machines/terminal/signals.h"

namespace vx {

namespace {

using posix::monotonic_ns;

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

class RealTerminal final : public posix::NativeMachine {
 public:
  ~RealTerminal() override { close(); }

  bool start(std::string& error) {
    // First, so that the sound output is ready by the title's first tone;
    // nothing opens before a tone.
    audio_.open();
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
    opened();
    return true;
  }

  void close() override {
    if (!is_open()) return;
    closed();
    term::set_terminal_active(false);
    display_.close();
    term::restore_signal_handlers();
    audio_.close();
  }

  std::int64_t now_ns() override {
    const std::int64_t now = pause_depth_ > 0 ? paused_at_ : monotonic_ns();
    return now - opened_at() - paused_ns_;
  }

  void sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) override {
    if (!is_open()) return sleep_closed(deadline);
    // The terminal resized or resumed meanwhile ends the sleep, so that the
    // Console draws it whole; a redraw it still owes from before does not.
    const bool lost_before = display_.needs_redraw();
    for (;;) {
      handle_events();
      if (!display_.fits()) {
        sit_out_small_terminal();
        continue;
      }
      if (wake_on_key && !keys.empty()) return;
      if (!lost_before && display_.needs_redraw()) return;
      const std::int64_t now = now_ns();
      if (now >= deadline) {
        // A look for keys without waiting still reads what has come.
        take_input(wait_io(0), keys);
        return;
      }
      take_input(wait_io(deadline == kNoDeadline ? -1 : deadline - now), keys);
    }
  }

  bool draws_blink() const override { return false; }
  bool picture_lost() const override { return display_.needs_redraw(); }
  void present(const View& view) override {
    if (is_open()) display_.present(view.screen);
  }

  void show_status(std::string_view line) override {
    if (!is_open()) return;
    display_.show_status(line);
    // A crash meanwhile gives the terminal its own title back too.
    term::set_crash_restore(STDOUT_FILENO, display_.saved_modes(), display_.reset_bytes());
  }

  void sound(const Tone& tone) override { audio_.queue(tone, now_ns()); }

 private:
  void take_input(const Ready& ready, KeyQueue& keys) {
    if (ready.input) display_.read_keys(keys, true);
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
  // are dropped, but Escape ends the program there as Ctrl-C does: the
  // message offers both ways out.
  void sit_out_small_terminal() {
    pause_clock();
    KeyQueue typed;
    while (is_open() && !display_.fits()) {
      display_.show_size_message();
      typed.clear();
      take_input(wait_io(-1), typed);
      while (!typed.empty())
        if (typed.take_front() == keys::kEscape) term::request_terminate(SIGINT);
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
  SdlAudio audio_;
  std::int64_t paused_ns_ = 0;
  std::int64_t paused_at_ = 0;
  int pause_depth_ = 0;
};

}  // namespace

std::unique_ptr<DeviceMachine> open_terminal_machine(std::string& error) {
  return open_machine<RealTerminal>("the terminal", error);
}

}  // namespace vx
