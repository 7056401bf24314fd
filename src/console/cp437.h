#pragma once
// Code page 437, the character set of the text screen, and Unicode.

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// The Unicode character that shows a CP437 code (0 shows as a space).
char32_t cp437_to_unicode(std::uint8_t code);

// The CP437 code of a typed Unicode character, or -1 when CP437 lacks it.
int unicode_to_cp437(char32_t u);

void append_utf8(std::string& out, char32_t u);

// A CP437 text as UTF-8, for logs, dumps and files that people read.
std::string cp437_to_utf8(std::string_view text);

}  // namespace vx
