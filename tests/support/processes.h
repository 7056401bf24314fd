#pragma once
// Processes for the tests of what killed runs leave behind: the id of one
// that has ended, and one that runs until the test is over.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vx::testing {

// The id of a process that has run and ended (none runs by that id now,
// until the system hands it out again).
inline pid_t ended_process() {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A process that waits, doing nothing, until this goes out of scope.
class RunningProcess {
 public:
  RunningProcess() : pid_(::fork()) {
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  ~RunningProcess() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

}  // namespace vx::testing
