#include "machines/window/window_machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <signal.h>

#include <SDL.h>

#include "console/exit_close.h"
#include "console/render/renderer.h"
#include "console/status_title.h"
#include "console/window/event_wait.h"
#include "console/window/latency_log.h"
#include "console/window/window_blit.h"
#include "console/window/window_keys.h"
#include "console/window/window_layout.h"
#include "machines/posix/native_machine.h"
#include "machines/posix/posix_clock.h"
#include "machines/sdl/sdl_audio.h"
#include "machines/window/display_loss.h"
#include "machines/window/screen_picture.h"
#include "machines/window/window_gamepads.h"

namespace vx {
namespace {

using posix::monotonic_ns;

window::WindowKey window_key(SDL_Keycode code) {
  using window::WindowKey;
  switch (code) {
    case SDLK_UP: return WindowKey::kUp;
    case SDLK_DOWN: return WindowKey::kDown;
    case SDLK_LEFT: return WindowKey::kLeft;
    case SDLK_RIGHT: return WindowKey::kRight;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return WindowKey::kEnter;
    case SDLK_BACKSPACE: return WindowKey::kBackspace;
    case SDLK_ESCAPE: return WindowKey::kEscape;
    case SDLK_F11: return WindowKey::kF11;
    default: return WindowKey::kOther;
  }
}

bool set(const char* value) { return value != nullptr && *value != '\0'; }

void lose_display();

class SdlWindow final : public posix::NativeMachine {
 public:
  explicit SdlWindow(PictureShape shape) : shape_(shape) {}
  ~SdlWindow() override { close(); }

  bool start(std::string& error) {
    // First, while no thread of SDL's runs yet: nothing opens before a tone.
    audio_.open();
    // Ctrl-C and a kill end the program as they always do; SDL would turn
    // them into a request to close the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A write to the display's socket once the server is gone must fail, so
    // that the program ends as a lost display does, not by SIGPIPE.
    ignore_broken_pipes();
    // The window's pixels go straight to the display server (X11's shared
    // memory images): SDL would otherwise stand an OpenGL texture between,
    // which costs more than the few cells a move changes.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A display is X11's or Wayland's, unless SDL_VIDEODRIVER names another
    // on purpose: SDL would otherwise settle for one that shows nothing.
    const bool chosen = set(std::getenv("SDL_VIDEODRIVER"));
    if (!chosen && !set(std::getenv("DISPLAY")) && !set(std::getenv("WAYLAND_DISPLAY"))) {
      error = "VIRXANEL cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set";
      return false;
    }
    window::survive_refused_requests();
    if (!open_video(chosen, error)) return false;
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::string(driver) == "x11")
      window::end_when_display_lost(lose_display);

    SDL_Rect usable{0, 0, window::kPictureWidth, window::kPictureHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const PictureSize opening = picture_size(window::opening_scale(usable.w, usable.h, shape_), shape_);
    window_ = SDL_CreateWindow(status_title("").c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               opening.width, opening.height, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) return fail(error, "cannot open a window: ");
    const PictureSize smallest = picture_size(1, shape_);
    SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
    // The window's own pixels, written by us: whole-number scales (rows of
    // two heights at 4:3), nothing smoothed, and only the parts that changed
    // sent on.
    if (SDL_GetWindowSurface(window_) == nullptr) return fail(error, "cannot draw in a window: ");
    pixels_.resize(render::kFrameBytes);
    shown_.resize(render::kFrameBytes);
    SDL_StartTextInput();
    // The sound output comes and goes with its rests: the events of its
    // devices would only wake the window.
    SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
    SDL_EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
    pads_.open();

    if (const char* path = std::getenv("VX_WINDOW_LATENCY_LOG"); path != nullptr && *path != '\0')
      latency_log_.start(std::fopen(path, "w"));

    opened();
    return true;
  }

  void close() override {
    closed();
    latency_log_.close();
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
    staging_ = nullptr;
    pads_.close();
    // With the display gone, every call that reaches it would wait for good:
    // the window and SDL's video are left as they are, the process ends.
    if (!display_lost_) {
      if (window_ != nullptr) SDL_DestroyWindow(window_);
      if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    window_ = nullptr;
    video_ = false;
    // Last: closing the sound output shuts down what is left of SDL.
    audio_.close();
    if (pipes_ignored_) sigaction(SIGPIPE, &pipe_action_, nullptr);
    pipes_ignored_ = false;
  }

  // The connection to the display broke: nothing may be sent to it any more.
  void display_lost() { display_lost_ = true; }

  void sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) override {
    if (!is_open()) return sleep_closed(deadline);
    // A picture lost before the call is the Console's to show again when it
    // may; one lost meanwhile ends the sleep.
    const bool lost_before = redraw_;
    for (;;) {
      take_events(keys);
      take_pad_repeat(keys);
      if (wake_on_key && !keys.empty()) return;
      if (!lost_before && redraw_) return;
      const std::int64_t now = now_ns();
      if (now >= deadline) return;
      // A held control of a game controller wakes it when it repeats, and
      // SDL is asked about the controllers when that is due.
      const std::int64_t wake = std::min({deadline, pads_.next_repeat(), pads_.next_update()});
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, window::event_wait_ms(wake, now, kNoDeadline)) == 1) handle(event, keys);
    }
  }

  bool draws_blink() const override { return true; }
  bool picture_lost() const override { return redraw_; }
  void present(const View& view) override {
    if (is_open()) draw(view);
  }

  void show_status(std::string_view line) override {
    if (is_open() && !display_lost_) SDL_SetWindowTitle(window_, status_title(line).c_str());
  }

  void sound(const Tone& tone) override { audio_.queue(tone, now_ns()); }

  void awaiting(Awaited what) override { pads_.awaiting(what); }


 private:
  // SIGPIPE ignored, where nobody else handles or ignores it already.
  void ignore_broken_pipes() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, nullptr, &pipe_action_) != 0) return;
    if ((pipe_action_.sa_flags & SA_SIGINFO) != 0 || pipe_action_.sa_handler != SIG_DFL) return;
    pipes_ignored_ = sigaction(SIGPIPE, &ignore, nullptr) == 0;
  }

  // SDL's video on an X11 or Wayland display (or on the driver that
  // SDL_VIDEODRIVER names). When SDL opens neither while DISPLAY is set,
  // the X server may have been resetting (display_loss.h): the window then
  // holds a connection of its own, waiting a moment for the server, and
  // tries once more while it holds it. The error tells why the X display
  // could not be opened.
  bool open_video(bool chosen, std::string& error) {
    window::DisplayHold hold;
    for (;;) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        video_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        const std::string name = driver != nullptr ? driver : "";
        if (chosen || name == "x11" || name == "wayland") return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_ = false;
        SDL_SetError("no X11 or Wayland display can be opened");
      }
      std::string why;
      if (!set(std::getenv("DISPLAY")) || hold.held() || !hold.take(why)) {
        const std::string said = SDL_GetError();
        error = "VIRXANEL cannot open a window: " + said + (why.empty() ? "" : " (" + why + ")");
        close();
        return false;
      }
    }
  }

  bool fail(std::string& error, const char* what) {
    error = std::string("VIRXANEL ") + what + SDL_GetError();
    close();
    return false;
  }

  void draw(const View& view) {
    render::render_frame(view, pixels_);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface != nullptr) {
      // Pixels of another depth than 32 bits go through a surface of ours.
      SDL_Surface* canvas = surface;
      if (surface->format->BytesPerPixel != 4) {
        if (staging_ == nullptr || staging_->w != surface->w || staging_->h != surface->h) {
          if (staging_ != nullptr) SDL_FreeSurface(staging_);
          staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
        }
        canvas = staging_;
      }
      if (canvas != nullptr) paint(surface, canvas);
    }
    std::swap(shown_, pixels_);
    redraw_ = false;
    latency_log_.present(monotonic_ns());
  }

  // Puts the new frame (pixels_) on `canvas`: all of it after the window
  // lost its picture, else only what differs from the frame shown (shown_).
  void paint(SDL_Surface* surface, SDL_Surface* canvas) {
    const window::Rect place = window::picture_rect(canvas->w, canvas->h, shape_);
    std::vector<window::Rect> areas;
    if (redraw_) {
      SDL_FillRect(canvas, nullptr, SDL_MapRGB(canvas->format, 0, 0, 0));
      areas.push_back({0, 0, window::kPictureWidth, window::kPictureHeight});
    } else {
      areas = window::changed_areas(shown_, pixels_);
    }
    if (areas.empty()) return;
    if (SDL_MUSTLOCK(canvas) && SDL_LockSurface(canvas) != 0) return;
    const SDL_PixelFormat& format = *canvas->format;
    const window::Target target{static_cast<std::uint32_t*>(canvas->pixels), canvas->w, canvas->h, canvas->pitch / 4,
                                {format.Rshift, format.Gshift, format.Bshift, format.Amask}};
    std::vector<SDL_Rect> rects;
    for (const window::Rect& area : areas) {
      window::blit_scaled(pixels_, area, place, target);
      const window::Rect out = window::target_area(area, place, canvas->w, canvas->h);
      if (out.w > 0) rects.push_back({out.x, out.y, out.w, out.h});
    }
    if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
    if (canvas != surface)
      for (SDL_Rect& r : rects) SDL_BlitSurface(canvas, &r, surface, &r);
    if (redraw_) {
      SDL_UpdateWindowSurface(window_);
    } else if (!rects.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
  }

  void take_events(KeyQueue& keys) {
    pads_.update(now_ns());
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) handle(event, keys);
  }

  void handle(const SDL_Event& event, KeyQueue& keys) {
    switch (event.type) {
      case SDL_QUIT: end_by_closing();
      case SDL_KEYDOWN: {
        if (event.key.keysym.sym == SDLK_F12) {
          if (event.key.repeat == 0) save_picture();
          break;
        }
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        const window::KeyPress press = window::key_press(window_key(event.key.keysym.sym), alt);
        if (press.toggle_full_screen) {
          if (event.key.repeat == 0) toggle_full_screen();
        } else if (!press.key.empty()) {
          pads_.typed(press.key, keys);
          log_key();
        }
        break;
      }
      case SDL_TEXTINPUT: {
        // Each character typed is a key pressed: it ends a controller's repeat.
        KeyQueue typed;
        window::append_typed_text(event.text.text, typed);
        if (typed.empty()) break;
        while (!typed.empty()) pads_.typed(typed.take_front(), keys);
        log_key();
        break;
      }
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: redraw_ = true; break;
          default: break;
        }
        break;
      default: take_pad_event(event, keys); break;
    }
  }

  // The game controllers' events, and the repeat of a held control.
  void take_pad_event(const SDL_Event& event, KeyQueue& keys) {
    if (pads_.handle(event, now_ns(), keys) > 0) log_key();
  }
  void take_pad_repeat(KeyQueue& keys) {
    if (pads_.repeat(now_ns(), keys) > 0) log_key();
  }

  void toggle_full_screen() {
    full_screen_ = !full_screen_;
    SDL_SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    redraw_ = true;
  }

  // F12: the screen on view saved as a picture in the current folder.
  void save_picture() { window::save_screen_picture(shown_); }

  void log_key() { latency_log_.key(monotonic_ns()); }

  PictureShape shape_;
  SdlAudio audio_;
  window::WindowGamepads pads_;
  bool video_ = false;
  bool display_lost_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* staging_ = nullptr;
  std::vector<std::uint8_t> pixels_;  // the frame being drawn
  std::vector<std::uint8_t> shown_;   // the frame on view
  bool redraw_ = true;
  bool full_screen_ = false;
  window::LatencyLog latency_log_;
  bool pipes_ignored_ = false;
  struct sigaction pipe_action_ {};  // SIGPIPE's action before ours
};

// The display went away: the window is closed at once, without it, so that
// the sound is stopped and standard error is the program's again before the
// end is told.
void lose_display() {
  auto* window = dynamic_cast<SdlWindow*>(closed_at_exit());
  if (window == nullptr) return;
  window->display_lost();
  window->close();
}

}  // namespace

std::unique_ptr<DeviceMachine> open_window_machine(std::string& error, PictureShape shape) {
  return open_machine<SdlWindow>("its window", error, shape);
}

}  // namespace vx
