#include "machines/windows_console/console_machine.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "console/status_title.h"
#include "machines/win32/native_machine.h"
#include "machines/win32/wave_out.h"
#include "machines/win32/wide_text.h"
#include "machines/windows_console/console_cells.h"

namespace vx {

namespace {

using win32::monotonic_ns;

constexpr int kRows = Screen::kRows;
constexpr int kCols = Screen::kCols;
// The most input records one look takes: a flood of input (a long paste)
// cannot hold the game up.
constexpr DWORD kMostRecords = 64;

// The exit status of a program ended by SIGINT (one ended by a hang-up:
// NativeMachine::kClosedStatus).
constexpr int kInterruptedStatus = 130;

// Set by the console's control handler, which runs on a thread of its own;
// the game's thread acts on it at its next wait.
std::atomic<int> g_end_status{0};
HANDLE g_end_event = nullptr;     // set with g_end_status
HANDLE g_closed_event = nullptr;  // the console has been given back

// What a crash must give back: the console's own screen buffer and its
// input's modes, set again from the exception filter.
HANDLE g_own_buffer = nullptr;
HANDLE g_input = nullptr;
DWORD g_input_mode = 0;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

BOOL WINAPI on_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: g_end_status = kInterruptedStatus; break;
    default: g_end_status = NativeMachine::kClosedStatus; break;
  }
  ::SetEvent(g_end_event);
  // Closing the console ends the process as soon as this returns: it waits
  // while the game's thread gives the console back and exits.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) ::WaitForSingleObject(g_closed_event, 4000);
  return TRUE;
}

LONG WINAPI on_crash(EXCEPTION_POINTERS* info) {
  if (g_own_buffer != nullptr) ::SetConsoleActiveScreenBuffer(g_own_buffer);
  if (g_input != nullptr) ::SetConsoleMode(g_input, g_input_mode);
  return g_previous_filter != nullptr ? g_previous_filter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// Wine's console shows a console program in a Unix terminal; Windows' own
// console does not set this.
bool under_wine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class WindowsConsole final : public win32::NativeMachine {
 public:
  ~WindowsConsole() override { close(); }

  bool start(std::string& error) {
    input_ = ::GetStdHandle(STD_INPUT_HANDLE);
    own_buffer_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE || ::GetConsoleMode(input_, &input_mode_) == 0) {
      error = "VIRXANEL needs a console: its standard input is not one";
      return false;
    }
    DWORD output_mode = 0;
    if (own_buffer_ == nullptr || own_buffer_ == INVALID_HANDLE_VALUE ||
        ::GetConsoleMode(own_buffer_, &output_mode) == 0) {
      error = "VIRXANEL needs a console: its standard output is not one";
      return false;
    }
    buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer_ == INVALID_HANDLE_VALUE) {
      buffer_ = nullptr;
      error = "VIRXANEL cannot make a screen buffer in this console";
      return false;
    }
    under_wine_ = under_wine();
    g_end_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_closed_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    shape_buffer();
    title_.resize(1024);
    title_.resize(::GetConsoleTitleW(title_.data(), static_cast<DWORD>(title_.size())));
    ::SetConsoleTitleW(win32::wide(status_title("")).c_str());
    // Single keys, no echo, no mouse selection that would stop the game;
    // Ctrl-C and Ctrl-Break reach the control handler; a resize is told.
    ::SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    ::SetConsoleCtrlHandler(on_control, TRUE);
    ::SetConsoleActiveScreenBuffer(buffer_);
    g_own_buffer = own_buffer_;
    g_input = input_;
    g_input_mode = input_mode_;
    g_previous_filter = ::SetUnhandledExceptionFilter(on_crash);
    opened();
    audio_.open(opened_at());
    return true;
  }

  void close() override {
    if (!is_open()) return;
    closed();
    audio_.close();
    ::SetUnhandledExceptionFilter(g_previous_filter);
    g_own_buffer = nullptr;
    g_input = nullptr;
    ::SetConsoleActiveScreenBuffer(own_buffer_);
    if (under_wine_) clear(own_buffer_);
    ::CloseHandle(buffer_);
    buffer_ = nullptr;
    // Keys typed during the game are the game's: they do not reach the
    // program that runs next in the console.
    ::FlushConsoleInputBuffer(input_);
    ::SetConsoleMode(input_, input_mode_);
    ::SetConsoleTitleW(title_.c_str());
    ::SetConsoleCtrlHandler(on_control, FALSE);
    ::SetEvent(g_closed_event);
  }

  void sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) override {
    if (!is_open()) return sleep_closed(deadline);
    const bool lost_before = lost_;
    for (;;) {
      if (const int status = g_end_status.load(); status != 0) end_with(status);
      take_input(keys);
      if (wake_on_key && !keys.empty()) return;
      if (!lost_before && lost_) return;
      const std::int64_t now = now_ns();
      if (now >= deadline) return;
      const HANDLE waits[2] = {input_, g_end_event};
      ::WaitForMultipleObjects(2, waits, FALSE, win32::wait_ms(deadline, now, kNoDeadline));
    }
  }

  bool draws_blink() const override { return false; }
  bool picture_lost() const override { return lost_; }

  void present(const View& view) override {
    if (!is_open()) return;
    // Only the cells that changed go out: a span of each row.
    for (int row = 0; row < kRows; ++row) {
      const Row cells = wincon::console_row(view.screen, row + 1);
      Row& shown = shown_[static_cast<std::size_t>(row)];
      int first = kCols, last = -1;
      for (int col = 0; col < kCols; ++col) {
        const std::size_t i = static_cast<std::size_t>(col);
        if (lost_ || cells[i] != shown[i]) {
          first = std::min(first, col);
          last = col;
        }
      }
      if (last < 0) continue;
      if (!under_wine_) {
        write(cells, row, first, last);
      } else {
        for (const wincon::RowWrite& w : wincon::wine_row_writes(cells, first, last, wine_sent_)) {
          if (w.primed) {
            Row primer = cells;
            primer[static_cast<std::size_t>(w.first)].attributes = wincon::kPrimeAttributes;
            write(primer, row, w.first, w.first);
          }
          write(cells, row, w.first, w.last);
        }
      }
      shown = cells;
    }
    lost_ = false;
    show_cursor(view.cursor);
  }

  // The status line goes in the console's title, after the name; the
  // console's own title comes back when the machine closes.
  void show_status(std::string_view line) override {
    if (is_open()) ::SetConsoleTitleW(win32::wide(status_title(line)).c_str());
  }

  void sound(const Tone& tone) override { audio_.queue(tone); }

 private:
  // The buffer 80x25, its window the whole of it where the console lets
  // it, in the text-mode palette.
  void shape_buffer() {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (::GetConsoleScreenBufferInfoEx(buffer_, &info) != 0) {
      const std::array<std::uint32_t, 16> palette = wincon::console_palette();
      for (std::size_t i = 0; i < palette.size(); ++i) info.ColorTable[i] = palette[i];
      info.dwSize = COORD{kCols, kRows};
      // The window's right and bottom are taken one past the last cell.
      info.srWindow = SMALL_RECT{0, 0, kCols, kRows};
      info.wAttributes = 0x07;
      ::SetConsoleScreenBufferInfoEx(buffer_, &info);
    }
    const SMALL_RECT window{0, 0, kCols - 1, kRows - 1};
    ::SetConsoleScreenBufferSize(buffer_, COORD{kCols, kRows});
    ::SetConsoleWindowInfo(buffer_, TRUE, &window);
    cursor_shown_ = true;
    show_cursor(Cursor{});
  }

  using Row = std::array<wincon::ConsoleCell, kCols>;

  // Wine's console keeps one picture of the terminal for all its buffers:
  // the console's own buffer, made active again, still shows the game. It
  // is cleared, and its cursor put at the top, as a terminal is cleared.
  static void clear(HANDLE buffer) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(buffer, &info) == 0) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    ::FillConsoleOutputAttribute(buffer, 0x07, cells, COORD{0, 0}, &done);
    ::FillConsoleOutputCharacterW(buffer, L' ', cells, COORD{0, 0}, &done);
    ::SetConsoleCursorPosition(buffer, COORD{0, 0});
  }

  // Writes the cells `first`..`last` of `cells` to row `row` (0-based).
  void write(const Row& cells, int row, int first, int last) {
    std::array<CHAR_INFO, kCols> out{};
    for (int col = first; col <= last; ++col) {
      const wincon::ConsoleCell& c = cells[static_cast<std::size_t>(col)];
      out[static_cast<std::size_t>(col)].Char.UnicodeChar = static_cast<WCHAR>(c.ch);
      out[static_cast<std::size_t>(col)].Attributes = c.attributes;
    }
    SMALL_RECT area{static_cast<SHORT>(first), static_cast<SHORT>(row), static_cast<SHORT>(last),
                    static_cast<SHORT>(row)};
    ::WriteConsoleOutputW(buffer_, out.data(), COORD{kCols, 1}, COORD{static_cast<SHORT>(first), 0}, &area);
  }

  void show_cursor(const Cursor& cursor) {
    const bool visible = cursor.visible && cursor.row >= 1 && cursor.row <= kRows && cursor.col >= 1 &&
                         cursor.col <= kCols;
    if (visible)
      ::SetConsoleCursorPosition(buffer_, COORD{static_cast<SHORT>(cursor.col - 1), static_cast<SHORT>(cursor.row - 1)});
    if (visible == cursor_shown_) return;
    CONSOLE_CURSOR_INFO info{};
    info.dwSize = 25;
    info.bVisible = visible ? TRUE : FALSE;
    ::SetConsoleCursorInfo(buffer_, &info);
    cursor_shown_ = visible;
  }

  void take_input(KeyQueue& keys) {
    DWORD count = 0;
    if (::GetNumberOfConsoleInputEvents(input_, &count) == 0 || count == 0) return;
    std::array<INPUT_RECORD, kMostRecords> records{};
    DWORD read = 0;
    if (::ReadConsoleInputW(input_, records.data(), std::min<DWORD>(count, kMostRecords), &read) == 0) return;
    for (DWORD i = 0; i < read; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        // The console was resized: everything is drawn anew, in the size
        // the game needs.
        lost_ = true;
        continue;
      }
      if (record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      const std::string text =
          wincon::console_key(key.bKeyDown != 0, key.wVirtualKeyCode, static_cast<char16_t>(key.uChar.UnicodeChar));
      if (text.empty()) continue;
      // A key held down comes once per repeat.
      for (WORD n = 0; n < std::max<WORD>(key.wRepeatCount, 1); ++n) keys.push_back(text);
    }
  }

  [[noreturn]] void end_with(int status) {
    close();
    std::exit(status);
  }

  HANDLE input_ = nullptr;
  HANDLE own_buffer_ = nullptr;  // the console's screen buffer before ours
  HANDLE buffer_ = nullptr;      // ours
  DWORD input_mode_ = 0;
  std::wstring title_;
  bool under_wine_ = false;
  // The attribute of the last cell wine sent to the terminal; none at first.
  std::uint16_t wine_sent_ = 0;
  std::array<Row, kRows> shown_{};
  bool lost_ = true;
  bool cursor_shown_ = false;
  win32::WaveOutAudio audio_;
};

}  // namespace

std::unique_ptr<DeviceMachine> open_console_machine(std::string& error) {
  return open_machine<WindowsConsole>("the console", error);
}

}  // namespace vx
