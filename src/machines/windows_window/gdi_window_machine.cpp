/*
 * Shows rendered frames in a Win32 window and turns window messages into keys for the game.
 * start() makes the window and gives it this object's address, by which the window procedure finds
 * the object again. Posted messages are pumped in sleep_until(), which lends the caller's key
 * queue to the message handlers while it runs. present() renders into pixels_, compares that with
 * shown_, writes the changed areas into a memory bitmap and copies them to the window. A size
 * change sets redraw_, so that the next frame is drawn whole. close() also cleans up after a
 * start() that failed half way.
 */
#include "machines/windows_window/gdi_window_machine.h"

#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/render/renderer.h"
#include "console/status_title.h"
#include "console/window/latency_log.h"
#include "console/window/window_blit.h"
#include "console/window/window_keys.h"
#include "console/window/window_layout.h"
#include "machines/win32/native_machine.h"
#include "machines/win32/screen_picture.h"
#include "machines/win32/wave_out.h"
#include "machines/win32/wide_text.h"

namespace vx {
namespace {

using win32::monotonic_ns;

constexpr wchar_t kClassName[] = L"VIRXANEL";

// Only keys that act by themselves are named here; typed characters come separately, as WM_CHAR.
window::WindowKey window_key(WPARAM code) {
  using window::WindowKey;
  switch (code) {
    case VK_UP: return WindowKey::kUp;
    case VK_DOWN: return WindowKey::kDown;
    case VK_LEFT: return WindowKey::kLeft;
    case VK_RIGHT: return WindowKey::kRight;
    case VK_RETURN: return WindowKey::kEnter;
    case VK_BACK: return WindowKey::kBackspace;
    case VK_ESCAPE: return WindowKey::kEscape;
    case VK_F11: return WindowKey::kF11;
    default: return WindowKey::kOther;
  }
}

// The window's outer size for a client area of width x height.
SIZE outer_size(int width, int height, DWORD style) {
  // The call moves the edges outward from the client area, so left and top go negative and the
  // size is a difference. With borders of 8 and a caption of 31, 720x400 becomes (-8, -31, 728,
  // 408), which is 736x439.
  RECT r{0, 0, width, height};
  ::AdjustWindowRectEx(&r, style, FALSE, 0);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Creation, the smallest size and the return from full screen share this style, so that their
// frame sizes agree.
constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW;

// The window keeps a raw pointer to this object, so the object must stay at one address until
// close() clears that pointer.
class GdiWindow final : public win32::NativeMachine {
 public:
  explicit GdiWindow(PictureShape shape) : shape_(shape) {}
  ~GdiWindow() override { close(); }

  bool start(std::string& error) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // With CS_OWNDC the window keeps one device context for life, so dc_ is fetched once and goes
    // away with the window.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &GdiWindow::procedure;
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // No background brush: the bitmap covers the whole client area, and erasing first would
    // flicker.
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kClassName;
    // close() leaves the class registered, so a second window in the same process finds it there
    // already, which is no error.
    if (::RegisterClassExW(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return fail(error, "cannot open a window: ");

    // These values stand if the work area cannot be read.
    RECT work{0, 0, window::kPictureWidth, window::kPictureHeight};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const PictureSize opening =
        picture_size(window::opening_scale(work.right - work.left, work.bottom - work.top, shape_), shape_);
    const SIZE size = outer_size(opening.width, opening.height, kWindowedStyle);
    // Centred in the work area: 1920 wide with a window of 1456 gives an offset of 232. A window
    // larger than the work area would get a negative offset; it is held at 0 so that the top left
    // corner stays in reach.
    const int x = work.left + std::max<int>(0, (work.right - work.left - size.cx) / 2);
    const int y = work.top + std::max<int>(0, (work.bottom - work.top - size.cy) / 2);
    // `this` comes back in WM_NCCREATE, so handle() can run before window_ has been assigned.
    window_ = ::CreateWindowExW(0, kClassName, win32::wide(status_title("")).c_str(), kWindowedStyle, x, y, size.cx,
                                size.cy, nullptr, nullptr, instance, this);
    if (window_ == nullptr) return fail(error, "cannot open a window: ");
    dc_ = ::GetDC(window_);
    memory_ = ::CreateCompatibleDC(dc_);
    if (memory_ == nullptr) return fail(error, "cannot draw in a window: ");
    pixels_.resize(render::kFrameBytes);
    shown_.resize(render::kFrameBytes);
    hide_own_console();
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::SetForegroundWindow(window_);
    if (const wchar_t* path = ::_wgetenv(L"VX_WINDOW_LATENCY_LOG"); path != nullptr && *path != L'\0')
      latency_log_.start(::_wfopen(path, L"w"));
    opened();
    audio_.open(opened_at());
    return true;
  }

  void close() override {
    // start() can fail with the window made but opened() not yet reached; the window alone is then
    // reason enough to clean up.
    if (!is_open() && window_ == nullptr) return;
    closed();
    audio_.close();
    latency_log_.close();
    // Before the memory context goes, since the bitmap has to be selected out of it to be deleted.
    drop_canvas();
    if (memory_ != nullptr) ::DeleteDC(memory_);
    memory_ = nullptr;
    // The pointer is cleared first, so that the messages DestroyWindow sends go to the default
    // procedure and not to an object half closed.
    if (window_ != nullptr) {
      ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      ::DestroyWindow(window_);
    }
    window_ = nullptr;
    dc_ = nullptr;
    if (console_hidden_ != nullptr) ::ShowWindow(console_hidden_, SW_SHOW);
    console_hidden_ = nullptr;
  }

  void sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) override {
    if (!is_open()) return sleep_closed(deadline);
    // Only a picture lost during this sleep ends it early. Had the loss been there at the start,
    // ending for it would make each sleep return at once until the next present().
    const bool lost_before = redraw_;
    keys_ = &keys;
    for (;;) {
      MSG message;
      // The queue is emptied before the deadline is looked at, so even a sleep whose deadline has
      // passed handles the waiting messages.
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
      if (wake_on_key && !keys.empty()) break;
      if (!lost_before && redraw_) break;
      // The wait below also returns for messages already in the queue, and the loop then checks
      // everything anew, so waking too early does no harm.
      const std::int64_t now = now_ns();
      if (now >= deadline) break;
      ::MsgWaitForMultipleObjectsEx(0, nullptr, win32::wait_ms(deadline, now, kNoDeadline), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
    keys_ = nullptr;
  }

  bool draws_blink() const override { return true; }
  bool picture_lost() const override { return redraw_; }
  void present(const View& view) override {
    if (!is_open()) return;
    render::render_frame(view, pixels_);
    if (redraw_) {
      draw_whole(pixels_);
    } else {
      draw_areas(pixels_, window::changed_areas(shown_, pixels_));
    }
    // The new frame becomes the one to compare with next time, and the old buffer is used again
    // without a copy.
    std::swap(shown_, pixels_);
    shown_valid_ = true;
    redraw_ = false;
    latency_log_.present(monotonic_ns());
  }

  void show_status(std::string_view line) override {
    if (is_open()) ::SetWindowTextW(window_, win32::wide(status_title(line)).c_str());
  }

  void sound(const Tone& tone) override { audio_.queue(tone); }

 private:
  bool fail(std::string& error, const char* what) {
    // The error text is made before close(), whose own system calls could change the last error.
    error = std::string("VIRXANEL ") + what + win32::error_text(::GetLastError());
    close();
    return false;
  }

  // A console window that was made for this program alone would stand
  // empty beside the game's window.
  void hide_own_console() {
    const HWND console = ::GetConsoleWindow();
    // The call returns how many processes share the console, even when they do not fit the array.
    // A program started from a shell counts at least 2, itself and the shell, so that console
    // stays in view.
    DWORD processes[2];
    if (console != nullptr && ::IsWindowVisible(console) && ::GetConsoleProcessList(processes, 2) == 1) {
      ::ShowWindow(console, SW_HIDE);
      console_hidden_ = console;
    }
  }

  // The window's pixels, as on view: a bitmap of the client area's size,
  // made anew when the size changes, all black but for the picture.
  bool canvas_fits() {
    RECT client{};
    ::GetClientRect(window_, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    if (canvas_ != nullptr && client.right == canvas_width_ && client.bottom == canvas_height_) return true;
    drop_canvas();
    // A minimised window has an empty client area; there is no bitmap then and the callers draw
    // nothing.
    if (client.right <= 0 || client.bottom <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    canvas_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (canvas_ == nullptr) return false;
    bits_ = static_cast<std::uint32_t*>(bits);
    canvas_width_ = client.right;
    canvas_height_ = client.bottom;
    // The object selected before is kept, because drop_canvas() must put it back: GDI does not
    // delete a bitmap that is still selected.
    before_canvas_ = ::SelectObject(memory_, canvas_);
    return true;
  }

  void drop_canvas() {
    if (canvas_ == nullptr) return;
    ::SelectObject(memory_, before_canvas_);
    ::DeleteObject(canvas_);
    canvas_ = nullptr;
    bits_ = nullptr;
    canvas_width_ = canvas_height_ = 0;
  }

  // Good only after canvas_fits() returned true, and until the bitmap is dropped; before that
  // bits_ is null.
  window::Target target() const {
    // 0x00RRGGBB, as a 32-bit DIB holds a pixel: blue in the lowest byte.
    return {bits_, canvas_width_, canvas_height_, canvas_width_, {}};
  }

  window::Rect place() const { return window::picture_rect(canvas_width_, canvas_height_, shape_); }

  // Copies the rectangle `r` of the bitmap into the window.
  void show(const window::Rect& r) {
    // The bitmap matches the client area pixel for pixel, so source and destination have the same
    // coordinates.
    if (r.w > 0 && r.h > 0) ::BitBlt(dc_, r.x, r.y, r.w, r.h, memory_, r.x, r.y, SRCCOPY);
  }

  // The areas `areas` of `frame` (720x400 RGBA), drawn at the picture's place.
  void draw_areas(const std::vector<std::uint8_t>& frame, const std::vector<window::Rect>& areas) {
    if (areas.empty() || !canvas_fits()) return;
    // GDI may still be reading the bitmap for a copy it was asked for.
    ::GdiFlush();
    // All areas are written before the first copy is asked for, so the one flush above is enough;
    // copying in the same loop would let GDI read while the next area is written.
    for (const window::Rect& area : areas) window::blit_scaled(frame, area, place(), target());
    for (const window::Rect& area : areas) show(window::target_area(area, place(), canvas_width_, canvas_height_));
  }

  // The whole client area: the picture, and black around it.
  void draw_whole(const std::vector<std::uint8_t>& frame) {
    if (!canvas_fits()) return;
    ::GdiFlush();
    // Rows of 32-bit pixels need no padding, so width times height covers the bitmap without gaps.
    std::fill(bits_, bits_ + static_cast<std::size_t>(canvas_width_) * canvas_height_, 0u);
    window::blit_scaled(frame, window::Rect{0, 0, window::kPictureWidth, window::kPictureHeight}, place(), target());
    show({0, 0, canvas_width_, canvas_height_});
  }

  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that come before WM_NCCREATE, and again once close() has cleared it; those
    // get the default handling.
    auto* self = reinterpret_cast<GdiWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr) {
      LRESULT result = 0;
      if (self->handle(message, wparam, lparam, result)) return result;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  // True when the message was handled, with its result.
  bool handle(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
      case WM_CLOSE: end_by_closing();
      // Claims the background as erased, so Windows paints nothing under the picture.
      case WM_ERASEBKGND: result = 1; return true;
      case WM_PAINT: {
        // BeginPaint marks the area as painted, even when nothing is drawn below; without it
        // Windows would send WM_PAINT again and again.
        PAINTSTRUCT ps;
        ::BeginPaint(window_, &ps);
        // What is on view is drawn again at once, from the bitmap while it
        // fits the window, else anew; the Console draws it too.
        RECT client{};
        ::GetClientRect(window_, &client);
        if (canvas_ != nullptr && client.right == canvas_width_ && client.bottom == canvas_height_) {
          show({ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left, ps.rcPaint.bottom - ps.rcPaint.top});
        } else if (shown_valid_) {
          draw_whole(shown_);
        }
        ::EndPaint(window_, &ps);
        // Painting never clears a pending redraw, and before the first frame it asks for one, as
        // there was nothing to show.
        redraw_ = !shown_valid_ || redraw_;
        return true;
      }
      // Setting redraw_ also ends a sleep that began without it, so the caller can present at the
      // new size without waiting for the deadline.
      case WM_SIZE: redraw_ = true; ::InvalidateRect(window_, nullptr, FALSE); return true;
      case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // The window cannot be dragged smaller than the picture at scale 1 plus its frame.
        const PictureSize smallest = picture_size(1, shape_);
        const SIZE least = outer_size(smallest.width, smallest.height, kWindowedStyle);
        info->ptMinTrackSize = POINT{least.cx, least.cy};
        return true;
      }
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        // Bit 30 is set when the key was already down, so holding F11 or F12 acts once; other keys
        // do repeat.
        const bool repeat = (lparam & (1 << 30)) != 0;
        if (wparam == VK_F12) {
          if (!repeat) win32::save_screen_picture(shown_);
          return true;
        }
        // Bit 29 is set while Alt is held.
        const bool alt = (lparam & (1 << 29)) != 0;
        const window::KeyPress press = window::key_press(window_key(wparam), alt);
        if (press.toggle_full_screen) {
          if (!repeat) toggle_full_screen();
          return true;
        }
        if (!press.key.empty()) {
          take(press.key);
          return true;
        }
        // Alt+F4 and the rest of the system keys go on to Windows.
        return message == WM_KEYDOWN;
      }
      case WM_CHAR: type(static_cast<char16_t>(wparam)); return true;
      case WM_SYSCHAR: return wparam == VK_RETURN;  // Alt+Enter makes no beep
      default: return false;
    }
  }

  void take(const std::string& key) {
    // Outside sleep_until() there is no queue, and the key is dropped.
    if (keys_ == nullptr) return;
    keys_->push_back(key);
    log_key();
  }

  // A typed character, as a UTF-16 unit: a pair of surrogates makes one.
  void type(char16_t unit) {
    std::u16string text;
    // The first half of a pair waits for the second: U+1F600 comes as 0xD83D, then 0xDE00. A
    // second half alone is dropped, and an ordinary character makes a waiting first half
    // forgotten.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_surrogate_ = unit;
      return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high_surrogate_ == 0) return;
      text = {high_surrogate_, unit};
    } else {
      text = {unit};
    }
    high_surrogate_ = 0;
    if (keys_ == nullptr) return;
    // The text may add no key at all, and the latency log should then get no entry.
    const std::size_t before = keys_->size();
    window::append_typed_text(win32::narrow(std::wstring(text.begin(), text.end())), *keys_);
    if (keys_->size() != before) log_key();
  }

  void toggle_full_screen() {
    if (!full_screen_) {
      // Saved while the window still has its frame, so that leaving full screen brings back its
      // place, size and maximised state.
      placement_.length = sizeof placement_;
      ::GetWindowPlacement(window_, &placement_);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
      ::SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
      // The whole monitor, taskbar included; on a second monitor its left or top need not be 0.
      const RECT& r = monitor.rcMonitor;
      ::SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
      ::SetWindowLongPtrW(window_, GWL_STYLE, kWindowedStyle | WS_VISIBLE);
      ::SetWindowPlacement(window_, &placement_);
      ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    full_screen_ = !full_screen_;
    redraw_ = true;
  }

  void log_key() { latency_log_.key(monotonic_ns()); }

  PictureShape shape_;
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HDC memory_ = nullptr;          // holds the bitmap, for the copies from it
  HBITMAP canvas_ = nullptr;      // the window's pixels (canvas_fits)
  HGDIOBJ before_canvas_ = nullptr;
  // Memory that belongs to canvas_ and goes with it, never freed by itself.
  std::uint32_t* bits_ = nullptr;
  int canvas_width_ = 0;
  int canvas_height_ = 0;
  // Set only when this object hid the console, so close() shows no window that it had not hidden.
  HWND console_hidden_ = nullptr;
  std::vector<std::uint8_t> pixels_;  // the frame being drawn
  std::vector<std::uint8_t> shown_;   // the frame on view
  // False until the first present(); shown_ holds no real frame before that.
  bool shown_valid_ = false;
  // Starts true, so the first frame is drawn whole.
  bool redraw_ = true;
  bool full_screen_ = false;
  WINDOWPLACEMENT placement_{};
  KeyQueue* keys_ = nullptr;  // where keys go while the machine sleeps
  char16_t high_surrogate_ = 0;
  window::LatencyLog latency_log_;
  win32::WaveOutAudio audio_;
};

}  // namespace

std::unique_ptr<DeviceMachine> open_gdi_window_machine(std::string& error, PictureShape shape) {
  return open_machine<GdiWindow>("its window", error, shape);
}

}  // namespace vx
