#pragma once
// The signals that the terminal console answers, and the emergency restore
// of the terminal when a signal ends the program.
//
// Requests to end (SIGINT, SIGTERM, SIGHUP), to suspend (SIGTSTP), resumes
// (SIGCONT) and resizes (SIGWINCH) are only noted by their handlers, which
// also make wake_fd() readable so that a sleeping wait wakes up; the console
// acts on them in its own time (take_events). A second request to end while
// the first is still unanswered, and every other signal that would end the
// program (a crash, SIGQUIT, and SIGALRM, SIGUSR1 and the like where their
// default action is in place), restore the terminal with async-signal-safe
// calls only (saved termios, the terminal's reset strings) and end the
// program at once. SIGPIPE and SIGXFSZ are ignored (unless someone else
// handles them), so that a write that cannot be made fails instead.

#include <string>
#include <string_view>

#include <termios.h>

namespace vx::term {

enum Event : unsigned {
  kTerminate = 1,
  kSuspend = 2,
  kContinue = 4,
  kResize = 8,
};

// Remembers the handlers in place now; restore_signal_handlers() puts them
// back. Call before the terminal library installs its own.
void save_signal_handlers();
// Installs ours (over whatever the terminal library installed) and opens the
// wake pipe. False with a reason when the pipe cannot be made.
bool install_signal_handlers(std::string& error);
void restore_signal_handlers();

// Readable after any of the noted signals; drain_wake() empties it.
int wake_fd();
void drain_wake();

// Cheap test whether take_events() would return anything.
bool events_pending();
// The events noted since the last call (an Event bit set).
unsigned take_events();
// The events noted since the last take_events(), left in place.
unsigned peek_events();
// The signal that asked the program to end (0 when none did).
int terminate_signal();
// Ask to end as if `sig` had arrived (used when the terminal hangs up).
void request_terminate(int sig);

// The signals noted above, for blocking them in threads that must not take
// them (the audio thread).
sigset_t noted_signals();

// What the crash handler restores: the modes of the terminal on `fd` and the
// bytes that reset its screen (leave the alternate screen, show the cursor,
// plain attributes).
void set_crash_restore(int fd, const termios& modes, std::string_view reset);
// Whether the terminal is in the program's modes now (the crash handler and
// a forced end restore it only then).
void set_terminal_active(bool active);
// Restore the terminal with async-signal-safe calls (when active).
void emergency_restore();

// Stop the process with the default action of SIGTSTP; returns on SIGCONT.
void stop_self();

}  // namespace vx::term
