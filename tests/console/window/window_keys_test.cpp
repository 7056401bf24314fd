#include "console/window/window_keys.h"

#include <gtest/gtest.h>

#include "console/keys.h"

namespace vx::window {
namespace {

TEST(WindowKeys, KeyPressesGiveTheGamesKeysOrSwitchFullScreen) {
  const struct {
    WindowKey key;
    bool alt;
    std::string expected;
    bool toggle;
  } cases[] = {
      {WindowKey::kUp, false, keys::kUp, false},
      {WindowKey::kDown, false, keys::kDown, false},
      {WindowKey::kLeft, false, keys::kLeft, false},
      {WindowKey::kRight, false, keys::kRight, false},
      {WindowKey::kLeft, true, keys::kLeft, false},
      {WindowKey::kEnter, false, "\r", false},
      {WindowKey::kBackspace, false, "\b", false},
      {WindowKey::kEscape, false, "\x1b", false},
      {WindowKey::kEnter, true, "", true},
      {WindowKey::kF11, false, "", true},
      {WindowKey::kF11, true, "", true},
      {WindowKey::kOther, false, "", false},
  };
  for (const auto& c : cases) {
    const KeyPress press = key_press(c.key, c.alt);
    EXPECT_EQ(press.key, c.expected) << static_cast<int>(c.key) << " alt " << c.alt;
    EXPECT_EQ(press.toggle_full_screen, c.toggle) << static_cast<int>(c.key) << " alt " << c.alt;
  }
  // The extended keys are a NUL and the PC scan code.
  EXPECT_EQ(key_press(WindowKey::kUp, false).key, std::string("\0H", 2));
  EXPECT_EQ(key_press(WindowKey::kDown, false).key, std::string("\0P", 2));
}

TEST(WindowKeys, TypedTextBecomesOneCp437KeyPerCharacter) {
  const struct {
    const char* utf8;
    std::vector<std::string> keys;
  } cases[] = {
      {"a", {"a"}},
      {"Kim 7", {"K", "i", "m", " ", "7"}},
      {"\xC3\xA9", {"\x82"}},                       // é
      {"\xC3\x9C" "ber", {"\x9A", "b", "e", "r"}},  // Ü
      {"\xC3\x9F", {"\xE1"}},                       // ß
      {"\xE2\x96\x92", {"\xB1"}},                   // the shade block of a cell
      {"\xE2\x82\xAC", {}},                         // € is not in CP437
      {"\xF0\x9F\x98\x80x", {"x"}},                 // nor is an emoji
      {"\xE2\x98\xBA", {}},                         // ☺ is code 1, a control byte
      {"\x7F", {}},                                 // DEL is no character
      {"\xC3", {}},                                 // cut short
      {"\xC3" "a", {"a"}},                          // a bad lead byte alone is dropped
      {"\xC0\xA1", {}},                             // an overlong '!'
      {"\xED\xA0\x80", {}},                         // a surrogate
      {"\xE2\x82", {}},
  };
  for (const auto& c : cases) {
    KeyQueue keys{"first"};
    append_typed_text(c.utf8, keys);
    std::vector<std::string> expected{"first"};
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    std::vector<std::string> got;
    while (!keys.empty()) got.push_back(keys.take_front());
    EXPECT_EQ(got, expected) << c.utf8;
  }
}

}  // namespace
}  // namespace vx::window
