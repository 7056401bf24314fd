/*
 * Checks how terminal input becomes the key text the game reads: key_for_special takes keys that
 * have no character, key_for_char takes Unicode characters. Each test walks a table, and a failing
 * row prints its key or code as a number and lets the rest run.
 */
#include "console/keymap.h"

#include <gtest/gtest.h>

#include "console/keys.h"

namespace vx {
namespace {

TEST(TerminalKeys, ExtendedKeysAreNulAndScanCode) {
  const struct {
    SpecialKey key;
    // A std::string, because extended keys begin with a NUL, at which a C string would end.
    std::string text;
  } cases[] = {
      {SpecialKey::kUp, keys::kUp},          {SpecialKey::kLeft, keys::kLeft},
      {SpecialKey::kRight, keys::kRight},    {SpecialKey::kDown, keys::kDown},
      {SpecialKey::kHome, keys::extended(71)}, {SpecialKey::kPageUp, keys::extended(73)},
      {SpecialKey::kEnd, keys::extended(79)},  {SpecialKey::kPageDown, keys::extended(81)},
      {SpecialKey::kInsert, keys::extended(82)}, {SpecialKey::kDelete, keys::extended(83)},
      {SpecialKey::kF1, keys::extended(59)},   {SpecialKey::kF10, keys::extended(68)},
      {SpecialKey::kEnter, keys::kEnter},      {SpecialKey::kBackspace, keys::kBackspace},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_for_special(c.key), c.text) << static_cast<int>(c.key);
  }
}

// Several inputs share one key: line feed gives "\r" and 0x7F gives "\b". An empty text means the
// character is ignored, as for the euro sign, which CP437 lacks.
TEST(TerminalKeys, TypedCharactersBecomeCp437OrAreIgnored) {
  const struct {
    char32_t ch;
    std::string text;
  } cases[] = {
      {U'\r', "\r"},   {U'\n', "\r"},     {0x7F, "\b"},      {U'\b', "\b"},
      {0x1B, "\x1b"},  {U'\t', "\t"},     {U'a', "a"},       {U'K', "K"},
      {U' ', " "},     {U'é', "\x82"},    {U'Ä', "\x8e"},    {U'ß', "\xe1"},
      {U'▒', "\xb1"},  {U'€', ""},        {0x01, ""},        {0x00, ""},
      {0x1F600, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_for_char(c.ch), c.text) << static_cast<unsigned>(c.ch);
  }
}

}  // namespace
}  // namespace vx
