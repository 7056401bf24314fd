#pragma once
// The keys the terminal reports, as the game's key strings: one CP437 byte,
// or a NUL and a PC scan code for an extended key. Pure, tested without a
// terminal; the curses key codes are mapped onto SpecialKey where the
// keyboard is read.

#include <string>

#include "console/cp437.h"

namespace vx::term {

enum class SpecialKey {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kEnter, kBackspace,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
};

inline std::string key_for_special(SpecialKey key) {
  const auto scan = [](int code) { return std::string{'\0', static_cast<char>(code)}; };
  switch (key) {
    case SpecialKey::kUp: return scan(72);
    case SpecialKey::kDown: return scan(80);
    case SpecialKey::kLeft: return scan(75);
    case SpecialKey::kRight: return scan(77);
    case SpecialKey::kHome: return scan(71);
    case SpecialKey::kEnd: return scan(79);
    case SpecialKey::kPageUp: return scan(73);
    case SpecialKey::kPageDown: return scan(81);
    case SpecialKey::kInsert: return scan(82);
    case SpecialKey::kDelete: return scan(83);
    case SpecialKey::kEnter: return "\r";
    case SpecialKey::kBackspace: return "\b";
    default: break;
  }
  // F1..F10 are scan codes 59..68.
  return scan(59 + static_cast<int>(key) - static_cast<int>(SpecialKey::kF1));
}

// A typed character: Enter (CR or LF) is 13, Backspace (DEL or BS) 8, Escape
// 27 and Tab 9; a character that code page 437 has is its code; anything else
// (other control characters, characters CP437 lacks) gives "" and is ignored.
inline std::string key_for_char(char32_t ch) {
  switch (ch) {
    case U'\r': case U'\n': return "\r";
    case 0x7F: case U'\b': return "\b";
    case 0x1B: return "\x1b";
    case U'\t': return "\t";
    default: break;
  }
  if (ch < 0x20) return {};
  const int code = unicode_to_cp437(ch);
  if (code <= 0) return {};
  return std::string(1, static_cast<char>(code));
}

}  // namespace vx::term
