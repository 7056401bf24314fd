/*
 * Checks the table between code page 437 and Unicode in both directions, over the codes 1 to 255
 * and then for chosen glyphs, which must also come out as the right UTF-8.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(Cp437, EveryCodeHasItsOwnCharacterAndComesBack) {
  // Code 0 is left out because it reads as a blank, which belongs to code 32, so it cannot make
  // the round trip.
  for (int code = 1; code < 256; ++code) {
    const char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(code));
    EXPECT_EQ(unicode_to_cp437(u), code) << code;
  }
  EXPECT_EQ(cp437_to_unicode(0), U' ');
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);  // the euro sign is not in the set
  EXPECT_EQ(unicode_to_cp437(U'\r'), -1);
}

TEST(Cp437, TheGameGlyphsAndUtf8) {
  const struct {
    std::uint8_t code;
    char32_t u;
    const char* utf8;
  } cases[] = {{177, U'\u2592', "\u2592"}, {186, U'\u2551', "\u2551"}, {187, U'\u2557', "\u2557"},
               {188, U'\u255D', "\u255D"}, {200, U'\u255A', "\u255A"}, {201, U'\u2554', "\u2554"},
               {205, U'\u2550', "\u2550"}, {24, U'\u2191', "\u2191"},  {25, U'\u2193', "\u2193"},
               {26, U'\u2192', "\u2192"},  {27, U'\u2190', "\u2190"},  {'A', U'A', "A"},
               {130, U'\u00E9', "\u00E9"}};
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_to_unicode(c.code), c.u) << int{c.code};
    EXPECT_EQ(cp437_to_utf8(std::string(1, static_cast<char>(c.code))), c.utf8) << int{c.code};
  }
  std::string four;
  // No character of the set needs four bytes, so this one goes to append_utf8 directly.
  append_utf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace vx
