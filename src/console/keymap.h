#pragma once
// The keys that a terminal or a console reports, as the game's key strings:
// one CP437 byte, or a NUL and a PC scan code for an extended key. Pure,
// tested without a terminal; each machine maps its own key codes (curses',
// the Windows console's virtual keys) onto SpecialKey where it reads them.

#include <string>

#include "console/cp437.h"
#include "console/keys.h"

namespace vx {

enum class SpecialKey {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kEnter, kBackspace,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
};

inline std::string key_for_special(SpecialKey key) {
  using keys::extended;
  switch (key) {
    case SpecialKey::kUp: return keys::kUp;
    case SpecialKey::kDown: return keys::kDown;
    case SpecialKey::kLeft: return keys::kLeft;
    case SpecialKey::kRight: return keys::kRight;
    case SpecialKey::kHome: return extended(keys::kHomeScan);
    case SpecialKey::kEnd: return extended(keys::kEndScan);
    case SpecialKey::kPageUp: return extended(keys::kPageUpScan);
    case SpecialKey::kPageDown: return extended(keys::kPageDownScan);
    case SpecialKey::kInsert: return extended(keys::kInsertScan);
    case SpecialKey::kDelete: return extended(keys::kDeleteScan);
    case SpecialKey::kEnter: return keys::kEnter;
    case SpecialKey::kBackspace: return keys::kBackspace;
    default: break;
  }
  return extended(static_cast<char>(keys::kF1Scan + static_cast<int>(key) - static_cast<int>(SpecialKey::kF1)));
}

// A typed character: Enter (CR or LF) is 13, Backspace (DEL or BS) 8, Escape
// 27 and Tab 9; a character that code page 437 has is its code; anything else
// (other control characters, characters CP437 lacks) gives "" and is ignored.
inline std::string key_for_char(char32_t ch) {
  switch (ch) {
    case U'\r': case U'\n': return keys::kEnter;
    case 0x7F: case U'\b': return keys::kBackspace;
    case 0x1B: return keys::kEscape;
    case U'\t': return "\t";
    default: break;
  }
  if (ch < 0x20) return {};
  const int code = unicode_to_cp437(ch);
  if (code <= 0) return {};
  return std::string(1, static_cast<char>(code));
}

}  // namespace vx
