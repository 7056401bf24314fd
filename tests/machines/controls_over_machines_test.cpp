// The rules of the controls (console/controls.h) as each machine takes its
// player's input: one table of what a player does, played on the window's
// input (SDL's controller events into WindowGamepads, and the keyboard's
// keys as the window hands them on) and on the page's (the browser's raw
// reports into PageInput: gamepads in the standard mapping, its own
// buttons, its keyboard's codes). Each case must give the same keys at the
// same moments on both. Neither needs a display or a browser: the window's
// events are built as SDL delivers them, the page's reports as the page
// script makes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "console/controls.h"
#include "console/keys.h"
#include "machines/web/page_input.h"
#include "machines/window/window_gamepads.h"

namespace vx {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// What a player does, on no machine in particular.
struct Step {
  enum What { kPad, kStick, kUnplug, kButton, kType, kAwait, kWait } what;
  int pad = 0;
  PadControl control = PadControl::kOther;  // of kPad
  bool down = true;                         // of kPad and kButton
  double x = 0;                             // of kStick: -1 to 1
  std::string key = {};                     // of kButton and kType
  Awaited awaited = Awaited::kPlay;         // of kAwait
  int ms = 0;                               // of kWait
};

Step pad(int number, PadControl control, bool down) { return {Step::kPad, number, control, down}; }
Step stick(int number, double x) { return {Step::kStick, number, PadControl::kOther, true, x}; }
Step unplug(int number) { return {Step::kUnplug, number}; }
Step button(std::string key, bool down) { return {Step::kButton, 0, PadControl::kOther, down, 0, std::move(key)}; }
Step type(std::string key) { return {Step::kType, 0, PadControl::kOther, true, 0, std::move(key)}; }
Step await(Awaited what) { return {Step::kAwait, 0, PadControl::kOther, true, 0, {}, what}; }
Step wait(int ms) { return {Step::kWait, 0, PadControl::kOther, true, 0, {}, Awaited::kPlay, ms}; }

// A key given, and when (whole milliseconds from the start).
struct Given {
  std::string key;
  std::int64_t ms;
  friend bool operator==(const Given&, const Given&) = default;
};
void PrintTo(const Given& g, std::ostream* out) {
  *out << (keys::is_extended(g.key) ? "scan " + std::to_string(int(g.key[1])) : "'" + g.key + "'") << "@" << g.ms;
}

// A machine's input, driven step by step; it sleeps as a machine does,
// waking exactly when a repeat is due.
class Input {
 public:
  virtual ~Input() = default;
  virtual bool has_own_buttons() const = 0;
  std::vector<Given> play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.what == Step::kWait) {
        const std::int64_t until = now_ + s.ms * kMs;
        for (std::int64_t due = next_repeat(); due <= until; due = next_repeat()) {
          now_ = due;
          repeat();
          collect();
        }
        now_ = until;
      } else {
        apply(s);
        collect();
      }
    }
    return given_;
  }

 protected:
  virtual void apply(const Step& step) = 0;
  virtual std::int64_t next_repeat() = 0;
  virtual void repeat() = 0;
  virtual void take(KeyQueue& keys) = 0;
  std::int64_t now_ = 0;
  KeyQueue keys_;

 private:
  void collect() {
    take(keys_);
    while (!keys_.empty()) given_.push_back({keys_.take_front(), now_ / kMs});
  }
  std::vector<Given> given_;
};

// The window: SDL's events for its controllers; the keyboard's keys as
// the window hands them on (WindowGamepads::typed).
class WindowInput final : public Input {
 public:
  bool has_own_buttons() const override { return false; }

 private:
  static Uint8 sdl_button(PadControl control) {
    switch (control) {
      case PadControl::kDpadUp: return SDL_CONTROLLER_BUTTON_DPAD_UP;
      case PadControl::kDpadDown: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
      case PadControl::kDpadLeft: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
      case PadControl::kDpadRight: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
      case PadControl::kSouth: return SDL_CONTROLLER_BUTTON_A;
      case PadControl::kEast: return SDL_CONTROLLER_BUTTON_B;
      case PadControl::kWest: return SDL_CONTROLLER_BUTTON_X;
      case PadControl::kNorth: return SDL_CONTROLLER_BUTTON_Y;
      case PadControl::kStart: return SDL_CONTROLLER_BUTTON_START;
      case PadControl::kBack: return SDL_CONTROLLER_BUTTON_BACK;
      default: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    }
  }
  void apply(const Step& s) override {
    SDL_Event event{};
    switch (s.what) {
      case Step::kPad:
        event.type = s.down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        event.cbutton.which = s.pad;
        event.cbutton.button = sdl_button(s.control);
        break;
      case Step::kStick:
        event.type = SDL_CONTROLLERAXISMOTION;
        event.caxis.which = s.pad;
        event.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        event.caxis.value = static_cast<Sint16>(std::max(-32768L, std::lround(s.x * 32767)));
        break;
      case Step::kUnplug:
        event.type = SDL_CONTROLLERDEVICEREMOVED;
        event.cdevice.which = s.pad;
        break;
      case Step::kType: pads_.typed(s.key, keys_); return;
      case Step::kAwait: pads_.awaiting(s.awaited); return;
      default: return;
    }
    ASSERT_GE(pads_.handle(event, now_, keys_), 0) << "the window took a controller's event for another";
  }
  std::int64_t next_repeat() override { return pads_.next_repeat(); }
  void repeat() override { pads_.repeat(now_, keys_); }
  void take(KeyQueue&) override {}  // its keys go straight to the queue

  window::WindowGamepads pads_;
};

// The page: the reports of its script, a gamepad's whole state at a time.
class PageInputSide final : public Input {
 public:
  bool has_own_buttons() const override { return true; }

 private:
  static int standard_index(PadControl control) {
    for (int i = 0; i < web::kStandardButtons; ++i)
      if (web::standard_control(i) == control) return i;
    return 4;  // the left shoulder, which gives nothing
  }
  static int code_of(const std::string& key) {
    if (key == keys::kUp) return static_cast<int>(PageKey::kUp);
    if (key == keys::kLeft) return static_cast<int>(PageKey::kLeft);
    if (key == keys::kRight) return static_cast<int>(PageKey::kRight);
    if (key == keys::kDown) return static_cast<int>(PageKey::kDown);
    return static_cast<unsigned char>(key[0]);
  }
  void apply(const Step& s) override {
    auto& [pressed, x] = pads_[s.pad];
    switch (s.what) {
      case Step::kPad: {
        const std::uint32_t bit = std::uint32_t{1} << standard_index(s.control);
        pressed = s.down ? pressed | bit : pressed & ~bit;
        input_.pad(s.pad, pressed, x, now_);
        break;
      }
      case Step::kStick:
        x = s.x;
        input_.pad(s.pad, pressed, x, now_);
        break;
      case Step::kUnplug:
        pads_.erase(s.pad);
        input_.pad_gone(s.pad);
        break;
      case Step::kButton: input_.button(code_of(s.key), s.down, now_); break;
      case Step::kType: input_.key(code_of(s.key)); break;
      case Step::kAwait: input_.awaiting(s.awaited); break;
      case Step::kWait: break;
    }
  }
  std::int64_t next_repeat() override { return input_.next_repeat(); }
  void repeat() override { input_.repeat(now_); }
  void take(KeyQueue& keys) override { input_.take(keys); }

  web::PageInput input_;
  std::map<int, std::pair<std::uint32_t, double>> pads_;
};

const std::string kLeft = keys::kLeft, kRight = keys::kRight, kUp = keys::kUp;

// Left's repeats after a press at `from` ms, up to `until` ms: half a
// second, then every 1/11 s.
std::vector<Given> repeats_of(const std::string& key, std::int64_t from, std::int64_t until) {
  std::vector<Given> out;
  for (std::int64_t at = from * kMs + kRepeatDelayNs; at <= until * kMs; at += kRepeatPeriodNs)
    out.push_back({key, at / kMs});
  return out;
}
std::vector<Given> joined(std::vector<std::vector<Given>> parts) {
  std::vector<Given> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<Given> keys;
};

std::vector<Case> cases() {
  using P = PadControl;
  return {
      {"each control in play gives its key",
       {await(Awaited::kPlay), pad(0, P::kDpadLeft, true), pad(0, P::kDpadLeft, false), pad(0, P::kDpadRight, true),
        pad(0, P::kDpadRight, false), pad(0, P::kDpadUp, true), pad(0, P::kDpadUp, false), pad(0, P::kSouth, true),
        pad(0, P::kSouth, false), pad(0, P::kEast, true), pad(0, P::kEast, false), pad(0, P::kStart, true),
        pad(0, P::kStart, false), pad(0, P::kBack, true), pad(0, P::kBack, false), pad(0, P::kDpadDown, true),
        pad(0, P::kWest, true), pad(0, P::kNorth, true), pad(0, P::kOther, true)},
       {{kLeft, 0}, {kRight, 0}, {kUp, 0}, {kUp, 0}, {" ", 0}, {"\r", 0}, {"\x1b", 0}}},
      {"at the play-again question A is Y and B is N",
       {await(Awaited::kYesNo), pad(1, P::kSouth, true), pad(1, P::kSouth, false), pad(1, P::kEast, true),
        pad(1, P::kEast, false), pad(1, P::kStart, true)},
       {{"Y", 0}, {"N", 0}, {"\r", 0}}},
      {"so they are at the erase question's line, and rotate and drop again in play",
       {await(Awaited::kEraseAnswer), pad(0, P::kEast, true), pad(0, P::kEast, false), await(Awaited::kPlay),
        pad(0, P::kEast, true), pad(0, P::kSouth, true)},
       {{"N", 0}, {" ", 0}, {kUp, 0}}},
      {"the d-pad held repeats after half a second, then 11 a second",
       {await(Awaited::kPlay), pad(0, P::kDpadLeft, true), wait(1200), pad(0, P::kDpadLeft, false), wait(1000)},
       joined({{{kLeft, 0}}, repeats_of(kLeft, 0, 1200)})},
      {"B pressed while Left is held ends the repeat: the next piece does not slide",
       {await(Awaited::kPlay), pad(0, P::kDpadLeft, true), wait(700), pad(0, P::kEast, true), wait(1000)},
       joined({{{kLeft, 0}}, repeats_of(kLeft, 0, 700), {{" ", 700}}})},
      {"the space bar typed while Left is held ends it too",
       {await(Awaited::kPlay), pad(0, P::kDpadLeft, true), wait(600), type(" "), wait(1000)},
       joined({{{kLeft, 0}}, repeats_of(kLeft, 0, 600), {{" ", 600}}})},
      {"the end of play ends it",
       {await(Awaited::kPlay), pad(0, P::kDpadRight, true), wait(550), await(Awaited::kNothing), wait(1000)},
       joined({{{kRight, 0}}, repeats_of(kRight, 0, 550)})},
      {"the stick pressed past half its travel, wobbling about the mark, is one press",
       {await(Awaited::kPlay), stick(0, 0.52), stick(0, 0.45), stick(0, 0.55), stick(0, 0.48), stick(0, 0.51),
        wait(100), stick(0, 0.3), wait(1000)},
       {{kRight, 0}}},
      {"let go below two fifths, it presses again",
       {await(Awaited::kPlay), stick(2, -0.9), stick(2, -0.39), stick(2, -0.6), stick(2, 0)},
       {{kLeft, 0}, {kLeft, 0}}},
      {"flicked from one side to the other: a new way each",
       {await(Awaited::kPlay), stick(0, -1), stick(0, 1), wait(600)},
       joined({{{kLeft, 0}, {kRight, 0}}, repeats_of(kRight, 0, 600)})},
      {"unplugged while held, the controller's repeat ends",
       {await(Awaited::kPlay), pad(3, P::kDpadLeft, true), wait(520), unplug(3), wait(1000)},
       joined({{{kLeft, 0}}, repeats_of(kLeft, 0, 520)})},
      {"another controller takes the repeat over",
       {await(Awaited::kPlay), pad(0, P::kDpadLeft, true), wait(100), pad(1, P::kSouth, true), wait(600),
        pad(0, P::kDpadLeft, false), wait(100)},
       joined({{{kLeft, 0}, {kUp, 100}}, repeats_of(kUp, 100, 800)})},
      // The page's own buttons, and a controller with them.
      {"a button of the page held repeats as the d-pad does",
       {await(Awaited::kPlay), button(kLeft, true), wait(1200), button(kLeft, false), wait(1000)},
       joined({{{kLeft, 0}}, repeats_of(kLeft, 0, 1200)})},
      {"Drop tapped on the page while Left is held there ends its repeat",
       {await(Awaited::kPlay), button(kLeft, true), wait(650), button(" ", true), button(" ", false), wait(1000),
        button(kLeft, false)},
       joined({{{kLeft, 0}}, repeats_of(kLeft, 0, 650), {{" ", 650}}})},
      {"a controller pressed ends a button's repeat and repeats itself",
       {await(Awaited::kPlay), button(kRight, true), wait(100), pad(0, P::kDpadLeft, true), button(kRight, false),
        wait(700)},
       joined({{{kRight, 0}, {kLeft, 100}}, repeats_of(kLeft, 100, 800)})},
  };
}

TEST(ControlsOverMachines, EachMachineGivesTheSameKeysAtTheSameMoments) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<Input>> machines;
    machines.push_back(std::make_unique<WindowInput>());
    machines.push_back(std::make_unique<PageInputSide>());
    bool ran = false;
    for (auto& machine : machines) {
      const bool uses_buttons =
          std::any_of(c.steps.begin(), c.steps.end(), [](const Step& s) { return s.what == Step::kButton; });
      if (uses_buttons && !machine->has_own_buttons()) continue;
      SCOPED_TRACE(machine->has_own_buttons() ? "the page" : "the window");
      EXPECT_EQ(machine->play(c.steps), c.keys);
      ran = true;
    }
    EXPECT_TRUE(ran);
  }
}

// What the page's gamepad reports hold that a window's events do not: a
// whole state at a time, and readings no stick gives.
TEST(ControlsOverMachines, ThePageTakesAGamepadsWholeStateAtATime) {
  const std::uint32_t left = 1u << 14, east = 1u << 1, shoulders = 0xF0u, high = 1u << 20;
  const struct {
    const char* name;
    std::vector<std::pair<std::uint32_t, double>> reports;
    std::vector<std::string> keys;
  } cases[] = {
      {"the same state again is no new press", {{left, 0}, {left, 0}, {left, 0.1}}, {kLeft}},
      {"two buttons in one report: both keys, by their places in the mapping", {{left | east, 0}}, {" ", kLeft}},
      {"shoulders, triggers and buttons past the mapping give nothing", {{shoulders | high, 0}}, {}},
      {"a reading past the stick's end is its end", {{0, 7.5}}, {kRight}},
      {"a reading that is no number is the stick at rest", {{0, -0.9}, {0, std::nan("")}, {0, -0.9}}, {kLeft, kLeft}},
  };
  for (const auto& c : cases) {
    web::PageInput input;
    input.awaiting(Awaited::kPlay);
    for (const auto& [pressed, x] : c.reports) input.pad(0, pressed, x, 0);
    KeyQueue keys;
    input.take(keys);
    std::vector<std::string> got;
    while (!keys.empty()) got.push_back(keys.take_front());
    EXPECT_EQ(got, c.keys) << c.name;
  }
}

// Whatever a gamepad reports, and in any order with the page's keys and
// buttons: only the game's keys come, a repeat only of the way or rotate
// pressed last, and nothing repeats once every pad is gone and every button
// let go.
TEST(ControlsOverMachines, ThePageKeepsTheRulesWhateverItIsHanded) {
  const std::vector<std::string> mapped = {kLeft, kRight, kUp, " ", "\r", "\x1b", "Y", "N", "7"};
  const double readings[] = {-1, -0.6, -0.45, -0.3, 0, 0.3, 0.45, 0.6, 1, 1e300, -1e300, std::nan(""),
                             std::numeric_limits<double>::infinity()};
  const int codes[] = {static_cast<int>(PageKey::kLeft), static_cast<int>(PageKey::kRight),
                       static_cast<int>(PageKey::kUp), ' ', '7', 0x20AC, -1, 0, 9};
  std::uint64_t state = 99;
  const auto next = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  for (int run = 0; run < 100; ++run) {
    web::PageInput input;
    std::int64_t now = 0;
    for (int step = 0; step < 300; ++step) {
      now += static_cast<std::int64_t>(next(200)) * kMs;
      const int pad = static_cast<int>(next(3));
      switch (next(6)) {
        case 0: input.pad(pad, static_cast<std::uint32_t>(state >> 7), readings[next(13)], now); break;
        case 1: input.pad_gone(pad); break;
        case 2: input.key(codes[next(9)]); break;
        case 3: input.button(codes[next(9)], next(2) == 0, now); break;
        case 4: input.awaiting(static_cast<Awaited>(next(8))); break;
        case 5: {
          const std::int64_t due = input.next_repeat();
          ASSERT_EQ(input.repeat(now), due <= now ? 1 : 0) << "run " << run << " step " << step;
          ASSERT_GT(input.next_repeat(), now) << "a repeat left due, run " << run;
          break;
        }
      }
      KeyQueue keys;
      input.take(keys);
      while (!keys.empty()) {
        const std::string key = keys.take_front();
        ASSERT_NE(std::find(mapped.begin(), mapped.end(), key), mapped.end()) << "run " << run << " step " << step;
      }
    }
    for (int pad = 0; pad < 3; ++pad) input.pad_gone(pad);
    for (const int code : codes) input.button(code, false, now);
    EXPECT_EQ(input.next_repeat(), Machine::kNoDeadline) << "run " << run;
  }
}

// The page keeps what its player gave until the game reads it, as many as
// the game's own queue holds.
TEST(ControlsOverMachines, ThePageKeepsAtMostAQueueOfKeys) {
  web::PageInput input;
  for (int i = 0; i < 40; ++i) input.key('a' + i % 26);
  KeyQueue keys;
  input.take(keys);
  ASSERT_EQ(keys.size(), KeyQueue::kCapacity);
  EXPECT_EQ(keys.front(), "a");
  EXPECT_FALSE(input.has_keys());
}

}  // namespace
}  // namespace vx
