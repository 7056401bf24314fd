#pragma once
// The keys of the page as the game reads them. The page (shell.js) hands
// over one number per key: -(scan code) for a cursor key, 8, 13 or 27 for
// Backspace, Enter and Escape, else the Unicode code point of the typed
// character. Pure, so it is tested without a browser.

#include <string>

#include "console/cp437.h"

namespace vx::web {

// The key string for a code from the page; empty when the game has no such
// key (a character that code page 437 lacks, a control code).
inline std::string key_for_code(int code) {
  switch (code) {
    case -72: case -75: case -77: case -80:
      return std::string{'\0', static_cast<char>(-code)};
    case 8: case 13: case 27:
      return std::string(1, static_cast<char>(code));
    default:
      break;
  }
  if (code < 32) return {};
  const int cp = unicode_to_cp437(static_cast<char32_t>(code));
  if (cp < 32) return {};
  return std::string(1, static_cast<char>(cp));
}

}  // namespace vx::web
