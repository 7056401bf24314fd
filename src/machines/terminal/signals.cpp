#include "machines/terminal/signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define VX_HAVE_SANITIZER 1
#endif

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace vx::term {

namespace {

constexpr std::array<int, 6> kNoted = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
// Crashes: each gives the terminal back first and then takes its default
// action (the sanitizers' handlers included, which would not give it back).
constexpr std::array<int, 6> kCrash = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
// The other signals whose default action ends the program: alarms, limits
// and user signals that nothing here asked for. Where that default is still
// in place, they end it as a crash does, the terminal given back first.
constexpr std::array<int, 10> kEnding = {SIGTRAP, SIGSYS,  SIGXCPU,   SIGALRM, SIGUSR1,
                                         SIGUSR2, SIGPROF, SIGVTALRM, SIGIO,   SIGPWR};
// Ignored where their default is in place: a write to a pipe that nobody
// reads any more, or past the largest file the player may write, then fails
// with its error (EPIPE, EFBIG) and is handled as any failed write, instead
// of ending the program with the terminal in the game's modes.
constexpr std::array<int, 2> kIgnored = {SIGPIPE, SIGXFSZ};

std::atomic<unsigned> g_events{0};
std::atomic<int> g_terminate{0};
int g_pipe[2] = {-1, -1};

std::atomic<bool> g_active{false};
int g_fd = -1;
termios g_modes{};
// The reset bytes, in two buffers: a new set is written into the one not
// in use and then made current, so that a crash while they change (the
// title set during play) writes one set or the other whole.
struct ResetBytes {
  char bytes[256];
  std::size_t len = 0;
};
ResetBytes g_reset[2];
std::atomic<int> g_reset_current{0};

struct Saved {
  int sig;
  struct sigaction action;
};
std::array<Saved, kNoted.size() + kCrash.size() + kEnding.size() + kIgnored.size()> g_saved{};
bool g_have_saved = false;
bool g_installed = false;

void write_all(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    len -= static_cast<std::size_t>(n);
  }
}

void wake() {
  if (g_pipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  }
}

extern "C" void on_noted(int sig) {
  const int saved_errno = errno;
  switch (sig) {
    case SIGINT:
    case SIGTERM:
    case SIGHUP: {
      int none = 0;
      if (!g_terminate.compare_exchange_strong(none, sig)) {
        // Asked again while the first request is unanswered: the program is
        // not reaching a wait, so end it from here.
        emergency_restore();
        ::_exit(128 + sig);
      }
      g_events.fetch_or(kTerminate);
      break;
    }
    case SIGTSTP: g_events.fetch_or(kSuspend); break;
    case SIGCONT: g_events.fetch_or(kContinue); break;
    case SIGWINCH: g_events.fetch_or(kResize); break;
    default: break;
  }
  wake();
  errno = saved_errno;
}

extern "C" void on_fatal(int sig) {
  emergency_restore();
  // The handler was installed with SA_RESETHAND and SA_NODEFER: raising the
  // signal again now takes the default action (end, core dump).
  ::raise(sig);
}

}  // namespace

void save_signal_handlers() {
  std::size_t i = 0;
  const auto save = [&i](const auto& signals) {
    for (int sig : signals) {
      g_saved[i].sig = sig;
      sigaction(sig, nullptr, &g_saved[i].action);
      ++i;
    }
  };
  save(kNoted);
  save(kCrash);
  save(kEnding);
  save(kIgnored);
  g_have_saved = true;
}

bool install_signal_handlers(std::string& error) {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  if (!g_have_saved) save_signal_handlers();
  g_events = 0;
  g_terminate = 0;

  struct sigaction noted{};
  noted.sa_handler = on_noted;
  sigemptyset(&noted.sa_mask);
  for (int sig : kNoted) sigaddset(&noted.sa_mask, sig);
  noted.sa_flags = SA_RESTART;
  for (int sig : kNoted) sigaction(sig, &noted, nullptr);

  struct sigaction fatal{};
  fatal.sa_handler = on_fatal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  for (int sig : kCrash) sigaction(sig, &fatal, nullptr);
  // A signal that whoever started us ignores or handles stays so.
  const auto by_default = [](int sig) {
    struct sigaction now{};
    return sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
  };
  for (int sig : kEnding)
    if (by_default(sig)) sigaction(sig, &fatal, nullptr);

  struct sigaction ignored{};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  for (int sig : kIgnored)
    if (by_default(sig)) sigaction(sig, &ignored, nullptr);
#ifdef VX_HAVE_SANITIZER
  // A sanitizer that stops the program ends it without signal or exit
  // handlers: give the terminal back first.
  __sanitizer_set_death_callback(emergency_restore);
#endif
  g_installed = true;
  return true;
}

void restore_signal_handlers() {
  // Also when ours never went in: the terminal library may have put its
  // own in place, and they must not outlive it.
  if (g_have_saved) {
    for (const Saved& s : g_saved) sigaction(s.sig, &s.action, nullptr);
  }
  g_installed = false;
  g_have_saved = false;
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int wake_fd() { return g_pipe[0]; }

void drain_wake() {
  char buf[64];
  while (g_pipe[0] >= 0 && ::read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

bool events_pending() { return g_events.load(std::memory_order_relaxed) != 0; }

unsigned take_events() { return g_events.exchange(0); }

unsigned peek_events() { return g_events.load(); }

int terminate_signal() { return g_terminate.load(); }

void request_terminate(int sig) {
  int none = 0;
  g_terminate.compare_exchange_strong(none, sig);
  g_events.fetch_or(kTerminate);
}

sigset_t noted_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kNoted) sigaddset(&set, sig);
  return set;
}

void set_crash_restore(int fd, const termios& modes, std::string_view reset) {
  g_fd = fd;
  g_modes = modes;
  ResetBytes& next = g_reset[1 - g_reset_current.load()];
  next.len = reset.size() < sizeof next.bytes ? reset.size() : sizeof next.bytes;
  std::memcpy(next.bytes, reset.data(), next.len);
  g_reset_current.store(1 - g_reset_current.load());
}

void set_terminal_active(bool active) { g_active = active; }

void emergency_restore() {
  if (!g_active.exchange(false) || g_fd < 0) return;
  const ResetBytes& reset = g_reset[g_reset_current.load()];
  write_all(g_fd, reset.bytes, reset.len);
  ::tcsetattr(g_fd, TCSANOW, &g_modes);
}

void stop_self() {
  struct sigaction dfl{};
  struct sigaction mine{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);
  sigaction(SIGTSTP, &mine, nullptr);
}

}  // namespace vx::term
