/*
 * Runs a child on the far side of a pseudo-terminal and plays the terminal in front of it. The
 * constructor forks the child; from then on its output is read only while a caller is inside one
 * of the waits, which all go through wait_until. That loop polls, lets read_ready feed the bytes
 * to the screen, and closes a burst once the output has been silent long enough. The /proc readers
 * at the end stand apart from the loop and find nothing once the child has been reaped.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "machines/posix/posix_clock.h"

namespace vx::testing {

namespace {

std::int64_t now_ns() { return posix::monotonic_ns(); }

}  // namespace

PtySession::PtySession(const Options& options) : screen_(options.rows, options.cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  // Taken before the fork, so that times measured from it include the fork and the exec.
  spawn_ns_ = now_ns();
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  // Each path of the child here ends in _exit or exec: a plain exit would run the parent's exit
  // handlers and flush its copied stdio buffers a second time.
  if (pid_ == 0) {
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // Curses programs let these two variables override the window's size, so they must not leak in
    // from the caller.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    // Set last, so that a caller can replace the TERM and locale given above.
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    if (options.child) _exit(options.child());
    execl(options.program.c_str(), options.program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // read_ready drains the terminal until EAGAIN; on a blocking descriptor its last read would
  // hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (!exited_ && pid_ > 0) {
    // SIGKILL cannot be caught, so the blocking reap that follows comes to an end and leaves no
    // zombie.
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::reap(bool block) {
  // A pid may be waited for once only: after that the system can give it to another process.
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  if (waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) {
    exited_ = true;
    status_ = status;
  }
}

void PtySession::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      // The terminal's input buffer is full: wait up to 10 ms for room, then try the same bytes
      // again.
      if (errno == EAGAIN || errno == EINTR) {
        pollfd p{master_, POLLOUT, 0};
        poll(&p, 1, 10);
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtySession::resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::close_burst() {
  if (!in_burst_) return;
  // Compares the cells at the burst's start with those of now, so a cell changed and changed back
  // within one burst does not count.
  burst_.changed_cells = changed_cells(burst_before_, screen_.cells());
  burst_.changed_cell_bytes = changed_cell_bytes(screen_, burst_before_, burst_row_, burst_col_, burst_attr_);
  bursts_.push_back(burst_);
  in_burst_ = false;
}

void PtySession::read_ready(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  const int r = poll(&p, 1, timeout_ms);
  if (r <= 0) return;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      // EIO: every copy of the terminal's other side is closed.
      reap(false);
      // The terminal can hang up a moment before the exit status is ready. poll then returns at
      // once, and without this pause wait_until would spin.
      if (!exited_) {
        struct timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
      }
      return;
    }
    const std::int64_t t = now_ns();
    if (first_output_ns_ == 0) first_output_ns_ = t;
    if (!in_burst_) {
      in_burst_ = true;
      burst_ = Burst{};
      burst_.first_ns = t;
      // The cells, cursor and attribute must be saved before the chunk is fed: they are the state
      // from which the burst's cost is reckoned.
      burst_before_ = screen_.cells();
      burst_row_ = screen_.cursor_row();
      burst_col_ = screen_.cursor_col();
      burst_attr_ = screen_.current_attr();
    }
    const std::string_view chunk(buffer, static_cast<std::size_t>(n));
    screen_.feed(chunk);
    burst_.last_ns = t;
    burst_.bytes += chunk.size();
    total_bytes_ += chunk.size();
    if (on_chunk) on_chunk(t, chunk);
  }
}

bool PtySession::wait_until(const std::function<bool()>& done, int ms) {
  const std::int64_t deadline = now_ns() + static_cast<std::int64_t>(ms) * 1000000;
  for (;;) {
    if (done()) return true;
    const std::int64_t now = now_ns();
    if (now >= deadline) return false;
    if (in_burst_ && now >= burst_.last_ns + kBurstGapMs * 1000000LL) {
      // A closed burst may be what `done()` waits for: look again before
      // sleeping on to the next output or the deadline.
      close_burst();
      continue;
    }
    std::int64_t until = deadline;
    if (in_burst_) until = std::min<std::int64_t>(until, burst_.last_ns + kBurstGapMs * 1000000LL);
    // Rounded up to whole milliseconds: 2,300,000 ns left gives 3 ms. Rounded down, the last
    // fraction would become a timeout of 0 and a busy loop.
    const int timeout = static_cast<int>(std::max<std::int64_t>(0, (until - now + 999999) / 1000000));
    read_ready(exited_ ? 0 : timeout);
    if (!exited_) reap(false);
    if (exited_) {
      // Nothing more can come; read what is left and end.
      read_ready(0);
      close_burst();
      return done();
    }
  }
}

void PtySession::pump_for(int ms) {
  // The condition never holds, so only the deadline or the child's exit ends the wait.
  wait_until([] { return false; }, ms);
}

bool PtySession::wait_for_text(std::string_view text, int ms) {
  return wait_until([&] { return screen_.shows(text); }, ms);
}

bool PtySession::wait_exit(int ms) {
  return wait_until([&] { return exited_; }, ms);
}

std::int64_t PtySession::cpu_ns(bool main_thread_only) const {
  // The run time that the scheduler counts for each thread, in nanoseconds.
  std::int64_t total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      // On Linux the main thread's tid equals the pid.
      if (main_thread_only && std::to_string(pid_) != e->d_name) continue;
      std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
      std::int64_t run = 0;
      // The first field of schedstat is the time run. A thread that ended since the listing fails
      // to read and adds nothing.
      if (in >> run) total += run;
    }
    closedir(dir);
  }
  return total;
}

long PtySession::peak_rss_kib() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // Skips the 6 characters of the label; strtol passes over the blanks and stops before the
    // unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

std::vector<PtySession::ThreadSwitches> PtySession::context_switches() const {
  std::vector<ThreadSwitches> out;
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    ThreadSwitches t;
    t.tid = static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10));
    std::ifstream comm(tasks + "/" + e->d_name + "/comm");
    std::getline(comm, t.name);
    std::ifstream status(tasks + "/" + e->d_name + "/status");
    std::string line;
    bool seen = false;
    while (std::getline(status, line)) {
      for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        // The key must match at the start of the line: a search anywhere would also find the
        // voluntary key inside the nonvoluntary line.
        if (line.rfind(key, 0) == 0) {
          t.switches += std::strtoll(line.c_str() + std::strlen(key), nullptr, 10);
          seen = true;
        }
      }
    }
    // A thread that ended between the listing and the read has no counts.
    if (seen) out.push_back(t);
  }
  closedir(dir);
  return out;
}

}  // namespace vx::testing
