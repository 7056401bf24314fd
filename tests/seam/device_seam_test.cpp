// The seam's contract on the real machines that run here: the terminal on a
// pseudo-terminal of the test's own, followed by a VT screen model, and the
// window on an X server of its own (Xvfb, SDL's x11 video driver), typed at
// and resized by xdotool and looked at through Xlib. Both sound through
// SDL's disk driver, a stand-in for a sound card that writes what would be
// heard to a file: it shows the tone the machine plays, not what a sound
// server makes of it. Their files are real files in a folder of the test's
// own.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "console/render/renderer.h"
#include "machines/posix/descriptor.h"
#include "machines/posix/posix_clock.h"
#include "machines/terminal/cell_style.h"
#include "machines/terminal/terminal_machine.h"
#include "machines/window/window_machine.h"
#include "pty_session.h"
#include "seam_cases.h"
#include "seam_test.h"
#include "temp_folder.h"
#include "tone_lengths.h"
#include "x_pixels.h"

namespace vx::seam {
namespace {

constexpr int kSampleRate = 48000;

// The pitch of the last tone in what SDL's disk driver wrote to `path`,
// 16-bit samples at 48 kHz, waiting a moment for the samples to reach it.
double heard_in_capture(const std::string& path) {
  for (int tries = 0; tries < 40; ++tries) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    const auto tones = testing::measure_tones(samples, kSampleRate);
    if (!tones.empty()) return tones.back().freq_hz;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

// The rows of `view` as a terminal in a UTF-8 locale shows them.
std::vector<std::string> terminal_rows(const View& view) {
  std::vector<std::string> rows;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string line;
    for (int col = 1; col <= Screen::kCols; ++col)
      append_utf8(line, term::glyph_for(term::visible_cell(view.screen.cell(row, col)).ch, true).ch);
    rows.push_back(line);
  }
  return rows;
}

// --- the terminal on a pseudo-terminal ---
//
// The machine runs in a child whose terminal the pseudo-terminal is; the
// test, outside, types into it, resizes it and reads what it shows. The
// child asks for those through a pipe, one line a request:
//   key MS C      type C in MS milliseconds
//   resize MS     change the window's size in MS milliseconds
//   shown         answer, on the other pipe, the 25 rows on view
//   title         answer, on the other pipe, the terminal's title
//   result TEXT   the case's summary (Checks::summary)

using posix::write_all;

class PtyChildOutside final : public Outside {
 public:
  PtyChildOutside(Machine& machine, int requests, int answers, std::string folder)
      : machine_(machine), requests_(requests), answers_(answers), folder_(std::move(folder)) {}

  Machine& machine() override { return machine_; }
  void type_later(char key, int after_ms) override {
    write_all(requests_, "key " + std::to_string(after_ms) + " " + std::string(1, key) + "\n");
  }
  void pause(int ms) override { posix::sleep_ns(std::int64_t{ms} * 1'000'000); }
  bool lose_picture_later(int after_ms) override {
    return write_all(requests_, "resize " + std::to_string(after_ms) + "\n");
  }
  bool shows(const View& view, std::string& seen) override {
    if (!write_all(requests_, "shown\n")) return false;
    const std::vector<std::string> want = terminal_rows(view);
    seen.clear();
    bool same = true;
    for (int row = 1; row <= Screen::kRows; ++row) {
      const std::string line = read_line();
      if (line != want[static_cast<std::size_t>(row - 1)] && same) {
        seen = "row " + std::to_string(row) + " shows '" + line + "'";
        same = false;
      }
    }
    return same;
  }
  std::optional<std::string> beside_the_picture() override {
    if (!write_all(requests_, "title\n")) return std::nullopt;
    return read_line();
  }
  double heard_hz() override { return heard_in_capture(folder_ + "/sound.raw"); }
  std::string file_name() override { return folder_ + "/HIGHSCOR"; }

 private:
  std::string read_line() {
    std::string line;
    char c = 0;
    while (::read(answers_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  Machine& machine_;
  int requests_;
  int answers_;
  std::string folder_;
};

// The child: the terminal machine, one case, its summary.
int run_in_terminal(const Case& c, int requests, int answers, const std::string& folder) {
  std::string error;
  std::unique_ptr<DeviceMachine> machine = open_terminal_machine(error);
  if (machine == nullptr) {
    write_all(requests, "result the terminal machine did not open: " + error + "\n");
    return 1;
  }
  PtyChildOutside outside(*machine, requests, answers, folder);
  Checks checks;
  c.run(outside, checks);
  machine->close();
  write_all(requests, "result " + checks.summary() + "\n");
  return 0;
}

class TerminalSeam : public ::testing::TestWithParam<std::string> {};

TEST_P(TerminalSeam, KeepsTheContract) {
  const Case& c = *find_case(GetParam());
  const testing::TempFolder folder;
  int requests[2], answers[2];
  ASSERT_EQ(::pipe(requests), 0);
  ASSERT_EQ(::pipe(answers), 0);
  testing::PtySession::Options options;
  options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", folder.file("sound.raw")}};
  options.child = [&] {
    ::close(requests[0]);
    ::close(answers[1]);
    return run_in_terminal(c, requests[1], answers[0], folder.path().string());
  };
  testing::PtySession terminal(options);
  // The title the terminal had before the program: what it gets back.
  terminal.screen().set_title("the terminal's own title");
  ::close(requests[1]);
  ::close(answers[0]);
  ::fcntl(requests[0], F_SETFL, ::fcntl(requests[0], F_GETFL) | O_NONBLOCK);

  struct Due {
    std::int64_t at;
    std::string what;  // a key to type, or "" for a resize
  };
  std::vector<Due> due;
  std::string pending, summary;
  const std::int64_t give_up = posix::monotonic_ns() + 40'000'000'000;
  bool resized = false;
  while (summary.empty() && posix::monotonic_ns() < give_up) {
    terminal.pump_for(5);
    char buffer[512];
    for (ssize_t n; (n = ::read(requests[0], buffer, sizeof buffer)) > 0;) pending.append(buffer, std::size_t(n));
    for (std::size_t end; summary.empty() && (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      const std::int64_t now = posix::monotonic_ns();
      if (line.rfind("key ", 0) == 0) {
        const std::size_t space = line.find(' ', 4);
        due.push_back({now + std::stoll(line.substr(4, space - 4)) * 1'000'000, line.substr(space + 1)});
      } else if (line.rfind("resize ", 0) == 0) {
        due.push_back({now + std::stoll(line.substr(7)) * 1'000'000, ""});
      } else if (line == "shown" || line == "title") {
        // Whatever the child wrote before it asked, read to its end.
        for (std::size_t before = 0; before != terminal.total_bytes();) {
          before = terminal.total_bytes();
          terminal.pump_for(100);
        }
        std::string answer = terminal.screen().title() + "\n";
        if (line == "shown") {
          answer.clear();
          for (int row = 1; row <= Screen::kRows; ++row) answer += terminal.screen().row_utf8(row) + "\n";
        }
        ASSERT_TRUE(write_all(answers[1], answer));
      } else if (line.rfind("result ", 0) == 0) {
        summary = line.substr(7);
      }
    }
    for (auto it = due.begin(); it != due.end();) {
      if (it->at > posix::monotonic_ns()) {
        ++it;
        continue;
      }
      if (!it->what.empty()) {
        terminal.send(it->what);
      } else {
        // Larger by a row and a column: the game stays where it was.
        terminal.resize(resized ? 25 : 26, resized ? 80 : 81);
        resized = !resized;
      }
      it = due.erase(it);
    }
    if (terminal.exited() && pending.find('\n') == std::string::npos) break;
  }
  ::close(requests[0]);
  ::close(answers[1]);
  ASSERT_FALSE(summary.empty()) << "the child ended without a result\n" << terminal.screen().dump();
  terminal.wait_exit(5000);
  expect_summary(summary);
}

INSTANTIATE_TEST_SUITE_P(OnAPseudoTerminal, TerminalSeam, ::testing::ValuesIn(case_names()), case_label);

// --- the window on an X server of its own ---

// Runs `command` through the shell, its output (the first line) returned.
std::string shell_line(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, p) != nullptr) out = buffer;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Runs `command` through the shell, quietly: whether it succeeded.
bool run_quietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Xvfb on a free display, for as long as it lives; DISPLAY points at it.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int null_fd = ::open("/dev/null", O_WRONLY);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // -displayfd writes the display's number once the server is ready.
    std::string number;
    char c = 0;
    pollfd ready{fds[0], POLLIN, 0};
    while (::poll(&ready, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

class WindowOutside final : public Outside {
 public:
  WindowOutside(Machine& machine, std::string folder) : machine_(machine), folder_(std::move(folder)) {
    window_ = shell_line("xdotool search --name '^VIRXANEL$' 2>/dev/null | head -1");
    focused_ = !window_.empty() && run_quietly("xdotool windowfocus --sync " + window_);
  }
  ~WindowOutside() override {
    for (std::thread& t : later_) t.join();
    if (pad_ != nullptr) {
      const SDL_JoystickID id = SDL_JoystickInstanceID(pad_);
      SDL_JoystickClose(pad_);
      for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }
  bool ready() const { return focused_ && pixels_.connected(); }
  // How many commands of type_later and lose_picture_later failed, once
  // all of them have run.
  int failed_commands() {
    for (std::thread& t : later_) t.join();
    later_.clear();
    return failed_;
  }

  Machine& machine() override { return machine_; }
  void type_later(char key, int after_ms) override {
    later(after_ms, "xdotool key --clearmodifiers " + std::string(1, key));
  }
  void pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  bool lose_picture_later(int after_ms) override {
    later(after_ms, "xdotool windowsize " + window_ + " 800 450");
    return true;
  }
  bool shows(const View& view, std::string& seen) override {
    const std::vector<std::uint8_t> want = render::render_frame(view.screen, view.cursor, view.phase);
    // The picture reaches the server a moment after present().
    for (int tries = 0; tries < 40; ++tries) {
      seen = differences(want);
      if (seen.empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::optional<std::string> beside_the_picture() override {
    return shell_line("xdotool getwindowname " + window_ + " 2>/dev/null");
  }
  double heard_hz() override { return heard_in_capture(folder_ + "/sound.raw"); }
  std::string file_name() override { return folder_ + "/HIGHSCOR"; }

  // SDL's virtual game controller, played from this process: its changes
  // wait in SDL's queue for the window's next look.
  bool plug_pad() override {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    pad_ = SDL_JoystickOpen(index);
    return pad_ != nullptr;
  }
  void press_pad_later(PadControl control, int) override {
    const auto button = control == PadControl::kSouth  ? SDL_CONTROLLER_BUTTON_A
                        : control == PadControl::kEast ? SDL_CONTROLLER_BUTTON_B
                                                       : SDL_CONTROLLER_BUTTON_START;
    for (const Uint8 state : {Uint8{1}, Uint8{0}}) {
      SDL_JoystickSetVirtualButton(pad_, button, state);
      SDL_JoystickUpdate();
    }
  }

 private:
  void later(int after_ms, std::string command) {
    later_.emplace_back([this, after_ms, command = std::move(command)] {
      std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
      if (!run_quietly(command)) ++failed_;
    });
  }

  // The pixels of the window's corner that differ from `want` (720x400
  // RGBA), told in words; "" when there are none.
  std::string differences(const std::vector<std::uint8_t>& want) {
    std::vector<std::uint32_t> shown;
    if (!pixels_.read(std::stoul(window_), render::kFrameWidth, render::kFrameHeight, shown))
      return "the window's pixels could not be read";
    long differ = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
      differ += shown[i] != (std::uint32_t{want[4 * i]} << 16 | std::uint32_t{want[4 * i + 1]} << 8 | want[4 * i + 2]);
    return differ == 0 ? "" : std::to_string(differ) + " pixels differ from the renderer's picture";
  }

  Machine& machine_;
  std::string folder_;
  std::string window_;
  bool focused_ = false;
  XPixels pixels_;
  SDL_Joystick* pad_ = nullptr;
  std::vector<std::thread> later_;
  std::atomic<int> failed_{0};
};

class WindowSeam : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowSeam, KeepsTheContract) {
  const PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  const testing::TempFolder folder;
  ::setenv("DISPLAY", display.name().c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", folder.file("sound.raw").c_str(), 1);
  // No window manager gives the window the focus here: SDL passes a
  // controller's events on to a program without it only when told.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  std::string error;
  std::unique_ptr<DeviceMachine> machine = open_window_machine(error);
  ASSERT_NE(machine, nullptr) << error;
  {
    WindowOutside outside(*machine, folder.path().string());
    ASSERT_TRUE(outside.ready()) << "no window titled VIRXANEL to focus on " << display.name();
    expect_contract(*find_case(GetParam()), outside);
    EXPECT_EQ(outside.failed_commands(), 0) << "xdotool could not type or resize";
  }
  machine->close();
}

INSTANTIATE_TEST_SUITE_P(InAWindow, WindowSeam, ::testing::ValuesIn(case_names()), case_label);

}  // namespace
}  // namespace vx::seam
