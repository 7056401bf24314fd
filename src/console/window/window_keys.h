#pragma once
// The window's keyboard as the game's key strings: one CP437 byte, or a NUL
// and a PC scan code for an extended key. Pure, tested without a display;
// SDL's key codes are mapped onto WindowKey where events are read.

#include <string>
#include <string_view>

#include "console/machine.h"

namespace vx::window {

// The keys that come as key presses rather than as typed text.
enum class WindowKey { kUp, kDown, kLeft, kRight, kEnter, kBackspace, kEscape, kF11, kOther };

struct KeyPress {
  std::string key;                // the game's key string, "" for none
  bool toggle_full_screen = false;  // Alt+Enter and F11
};

// A key pressed, with Alt held or not. Cursor keys are extended keys,
// Enter 13, Backspace 8 and Escape 27, at once; Alt+Enter and F11 switch
// full screen and give the game no key. Everything else reaches the game
// as typed text, or not at all.
KeyPress key_press(WindowKey key, bool alt);

// Typed text (UTF-8, as the system composed it) appended to `keys`, one key
// per character in its CP437 code. Characters CP437 lacks are dropped, and
// so are those whose codes are below 32: those bytes are the control keys
// (8 is Backspace, 13 Enter, 27 Escape), which come as key presses.
// Malformed UTF-8 is dropped a byte at a time.
void append_typed_text(std::string_view utf8, KeyQueue& keys);

}  // namespace vx::window
