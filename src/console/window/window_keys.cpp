/*
 * Turns key presses and composed text into key strings. key_press() picks the string by a switch,
 * and append_typed_text() takes one character at a time off the text with take_utf8() until none
 * is left.
 */
#include "console/window/window_keys.h"

#include "console/cp437.h"
#include "console/keys.h"

namespace vx::window {

namespace {

// Decodes the character at the start of `s` and removes it; 0xFFFD (never a
// CP437 character) for a malformed or overlong sequence, of which one byte
// is removed.
char32_t take_utf8(std::string_view& s) {
  // Byte 0 is read without a check, so `s` must not be empty.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  int length = 0;
  char32_t u = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    s.remove_prefix(1);
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, u = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, u = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, u = lead & 0x07, least = 0x10000;
  }
  // A stray continuation byte leaves length at 0, and a sequence cut short by the end of the text
  // fails the size test.
  bool ok = length > 0 && s.size() >= static_cast<std::size_t>(length);
  for (int i = 1; ok && i < length; ++i) {
    ok = (byte(static_cast<std::size_t>(i)) & 0xC0) == 0x80;
    // Each continuation byte adds six bits: C3 A9 starts with u = 3 and gives 3 * 64 + 0x29 =
    // 0xE9.
    u = (u << 6) | (byte(static_cast<std::size_t>(i)) & 0x3F);
  }
  // C0 80 decodes to 0, below its least of 0x80, so it is refused as overlong; surrogates are
  // refused too.
  if (!ok || u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
    s.remove_prefix(1);
    return 0xFFFD;
  }
  s.remove_prefix(static_cast<std::size_t>(length));
  return u;
}

}  // namespace

KeyPress key_press(WindowKey key, bool alt) {
  switch (key) {
    case WindowKey::kUp: return {keys::kUp};
    case WindowKey::kDown: return {keys::kDown};
    case WindowKey::kLeft: return {keys::kLeft};
    case WindowKey::kRight: return {keys::kRight};
    case WindowKey::kEnter:
      if (alt) return {"", true};
      return {keys::kEnter};
    case WindowKey::kBackspace: return {keys::kBackspace};
    case WindowKey::kEscape: return {keys::kEscape};
    case WindowKey::kF11: return {"", true};
    case WindowKey::kOther: break;
  }
  return {};
}

void append_typed_text(std::string_view utf8, KeyQueue& keys) {
  while (!utf8.empty()) {
    // At least one byte goes each time, so the loop ends even on malformed text.
    const int code = unicode_to_cp437(take_utf8(utf8));
    if (code >= 32) keys.push_back(std::string(1, static_cast<char>(code)));
  }
}

}  // namespace vx::window
