#pragma once
// The keys of the page as the game reads them. The page (page/) hands
// over one number per key: a code of console/shared_values.h's PageKey for
// a cursor key, Backspace, Enter and Escape, else the Unicode code point of
// the typed character. Pure, so it is tested without a browser.

#include <string>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/shared_values.h"

namespace vx::web {

// The key string for a code from the page; empty when the game has no such
// key (a character that code page 437 lacks, a control code).
inline std::string key_for_code(int code) {
  switch (static_cast<PageKey>(code)) {
    case PageKey::kUp: return keys::kUp;
    case PageKey::kLeft: return keys::kLeft;
    case PageKey::kRight: return keys::kRight;
    case PageKey::kDown: return keys::kDown;
    case PageKey::kBackspace: return keys::kBackspace;
    case PageKey::kEnter: return keys::kEnter;
    case PageKey::kEscape: return keys::kEscape;
    case PageKey::kSpace: return keys::kSpace;
  }
  if (code < 32) return {};
  const int cp = unicode_to_cp437(static_cast<char32_t>(code));
  if (cp < 32) return {};
  return std::string(1, static_cast<char>(cp));
}

}  // namespace vx::web
