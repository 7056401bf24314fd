// Test program for the real terminal: draws every glyph and colour pair the
// game uses through the terminal machine, shows the key codes it receives and
// ends on "q".
//
//   glyphs_tool [--pid FILE] [--bench FILE] [--crash] [--tones]
//
// --pid writes the process id to FILE (for signal tests). --bench measures
// a control pass, poll_key and a present, and writes the figures to FILE.
// --crash writes to a read-only page after the first key (for the crash
// restore test). --tones plays 440 Hz for 9 ticks, 880 Hz for 4.5 ticks
// (4) and 220 Hz for 0.1 tick (1), then waits a second and ends.

#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "console/console.h"
#include "machines/terminal/terminal_machine.h"

namespace {


void put(vx::Console& con, int row, int col, int fg, int bg, const std::string& text) {
  con.locate(row, col);
  con.set_color(fg, bg);
  con.print_text(text, false);
}

const char* kHex = "0123456789ABCDEF";

// "F4" / "B4": a letter and the colour number as one hex digit.
std::string label(char letter, int n) { return std::string{letter, kHex[n & 15]}; }

// The fixed texts of the screen: row, column, colours and text.
struct Text {
  int row, col, fg, bg;
  const char* text;
};
const Text kTexts[] = {
    {1, 1, 15, 0, "GLYPHS "},
    {1, 8, 15, 0, "\xB1\xBA\xBB\xBC\xC8\xC9\xCD\x18\x19\x1A\x1B"},
    {2, 1, 15, 0, "ACCENTS "},
    // é Ä Ö Ü ñ ß ç å É
    {2, 9, 15, 0, "\x82\x8E\x99\x9A\xA4\xE1\x87\x86\x90"},
    {3, 1, 14, 1, "\xC9\xCD\xCD\xBB"},
    {4, 1, 14, 1, "\xBA\xB1\xB1\xBA"},
    {5, 1, 14, 1, "\xC8\xCD\xCD\xBC"},
    // The rows of colours that draw() labels.
    {7, 1, 7, 0, "ON0 "},
    {8, 1, 7, 0, "ON1 "},
    {9, 1, 7, 0, "BLINK "},
    // Cells in their own background show as spaces; the well's empty cells.
    {10, 1, 0, 0, "\xB1\xB1\xB1\xB1"},
    {10, 5, 7, 0, "<EMPTY"},
    {12, 1, 7, 0, "KEY none"},
    {14, 1, 7, 0, "press q to quit"},
    {25, 1, 10, 0, "BOTTOM"},
    {25, 80, 10, 0, "#"},
};

void draw(vx::Console& con) {
  con.set_color(7, 0);
  con.clear_screen();
  for (const Text& t : kTexts) put(con, t.row, t.col, t.fg, t.bg, t.text);
  // Each foreground on black and on blue, labelled with its number in hex,
  // then the blinking forms.
  for (int fg = 0; fg < 16; ++fg) {
    put(con, 7, 5 + 3 * fg, fg, 0, label('F', fg));
    put(con, 8, 5 + 3 * fg, fg, 1, label('F', fg));
    put(con, 9, 7 + 3 * fg, fg + 16, 0, label('B', fg));
  }
}

std::string key_label(const std::string& key) {
  std::string out = "KEY ";
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(static_cast<unsigned char>(key[i]));
  }
  if (key.size() == 1) {
    out += " (1 byte)";
  } else {
    out += " (";
    out += std::to_string(key.size());
    out += " bytes)";
  }
  return out;
}

// CPU time of the game's thread (the audio thread not counted).
double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string bench(vx::Console& con) {
  char line[200];
  std::string report;

  constexpr int kPasses = 1200;  // two seconds of control loop
  double cpu = cpu_seconds();
  double wall = wall_seconds();
  for (int i = 0; i < kPasses; ++i) {
    con.wait_passes(1);
    (void)con.poll_key();
  }
  cpu = cpu_seconds() - cpu;
  wall = wall_seconds() - wall;
  std::snprintf(line, sizeof line,
                "control pass: %.2f us CPU per pass (%d passes in %.3f s, %.0f passes/s)\n",
                cpu / kPasses * 1e6, kPasses, wall, kPasses / wall);
  report += line;

  constexpr int kPolls = 200000;
  wall = wall_seconds();
  for (int i = 0; i < kPolls; ++i) (void)con.poll_key();
  wall = wall_seconds() - wall;
  std::snprintf(line, sizeof line, "poll_key with no key: %.3f us\n", wall / kPolls * 1e6);
  report += line;

  constexpr int kPresents = 300;
  wall = wall_seconds();
  for (int i = 0; i < kPresents; ++i) {
    con.locate(12, 30);
    con.set_color(i % 15 + 1, 0);
    con.print_text("\xB1\xB1", false);
    con.hold_frame();
  }
  wall = wall_seconds() - wall;
  std::snprintf(line, sizeof line, "present of 2 changed cells: %.1f us\n",
                wall / kPresents * 1e6);
  report += line;

  constexpr int kFull = 100;
  wall = wall_seconds();
  for (int i = 0; i < kFull; ++i) {
    for (int row = 1; row <= 25; ++row) {
      con.locate(row, 1);
      con.set_color((row + i) % 15 + 1, i % 2);
      con.print_text(std::string(row == 25 ? 79 : 80, static_cast<char>('A' + i % 26)), false);
    }
    con.hold_frame();
  }
  wall = wall_seconds() - wall;
  std::snprintf(line, sizeof line, "present of the whole screen: %.1f us\n", wall / kFull * 1e6);
  report += line;
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pid_file;
  std::string bench_file;
  bool crash = false;
  bool tones = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pid" && i + 1 < argc) {
      pid_file = argv[++i];
    } else if (arg == "--bench" && i + 1 < argc) {
      bench_file = argv[++i];
    } else if (arg == "--tones") {
      tones = true;
    } else if (arg == "--crash") {
      crash = true;
    } else {
      std::fprintf(stderr, "usage: glyphs_tool [--pid FILE] [--bench FILE] [--crash] [--tones]\n");
      return 2;
    }
  }

  std::string error;
  std::unique_ptr<vx::DeviceMachine> machine = vx::open_terminal_machine(error);
  if (!machine) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!pid_file.empty()) std::ofstream(pid_file) << getpid() << "\n";
  auto console = std::make_unique<vx::Console>(*machine);
  vx::Console* con = console.get();

  if (!bench_file.empty()) {
    draw(*con);
    const std::string report = bench(*con);
    machine->close();
    std::ofstream(bench_file) << report;
    return 0;
  }

  draw(*con);
  if (tones) {
    con->play_tone(440, 9);
    con->play_tone(880, 4.5);
    con->play_tone(220, 0.1);
    con->delay_seconds(1.5);
    machine->close();
    return 0;
  }
  int received = 0;
  for (;;) {
    con->wait_key();
    const std::string key = con->poll_key();
    if (key == "q") break;
    if (crash) {
      // A real fault: a store to a read-only page (the sanitizers would
      // stop a null pointer store before it faults).
      void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
    }
    con->locate(12, 1);
    con->set_color(7, 0);
    ++received;
    std::string text = key_label(key);
    text += " #";
    text += std::to_string(received);
    text += "          ";
    con->print_text(text, false);
  }
  machine->close();
  return 0;
}
