#include "machines/web/key_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "console/keys.h"

namespace vx::web {
namespace {

TEST(KeyCodes, GivesTheGameItsKeys) {
  const struct {
    int code;
    std::string key;
  } cases[] = {
      {-72, keys::kUp},       {-75, keys::kLeft},  {-77, keys::kRight}, {-80, keys::kDown},
      {13, keys::kEnter},     {8, keys::kBackspace}, {27, keys::kEscape}, {' ', keys::kSpace},
      {'n', "n"},             {'Y', "Y"},          {'7', "7"},          {'~', "~"},
      {0xE9, "\x82"},         // e with acute accent
      {0xC4, "\x8E"},         // A with diaeresis
      {0x2591, "\xB0"},       // light shade
      {0x3C0, "\xE3"},        // pi
  };
  for (const auto& c : cases) EXPECT_EQ(key_for_code(c.code), c.key) << "code " << c.code;
}

TEST(KeyCodes, DropsWhatTheGameCannotRead) {
  // Characters outside code page 437, control codes the page never means,
  // scan codes of keys the game has no use for, and the graphic characters
  // that code page 437 keeps below 32: typed, those would read as Enter,
  // Backspace or Escape.
  for (const int code : {0x20AC, 0x1F600, 0, 1, 9, 10, 31, -71, -81, -1, 0x25D8, 0x263A, 0x2190}) {
    EXPECT_EQ(key_for_code(code), "") << "code " << code;
  }
}

}  // namespace
}  // namespace vx::web
