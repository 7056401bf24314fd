// read_line through the TestConsole: echo, deletion, the length limit and
// keys typed ahead.

#include <gtest/gtest.h>

#include <string>

#include "console/keys.h"
#include "test_console.h"

namespace vx {
namespace {

TEST(ReadLine, EchoesAfterThePromptAndEndsTheLineOnEnter) {
  TestConsole con;
  con.locate(5, 10);
  con.type("Ab 3\r");
  EXPECT_EQ(con.read_line("LEVEL"), "Ab 3");
  EXPECT_EQ(con.text_at(5, 10, 12), "LEVEL? Ab 3 ");
  EXPECT_EQ(con.screen().cursor_row(), 6);
  EXPECT_EQ(con.screen().cursor_col(), 1);
  EXPECT_TRUE(con.script_done());
}

TEST(ReadLine, DeletionKeysRemoveTypedTextFromTheLineAndTheScreen) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
    const char* result;
    const char* shown;  // the 8 columns after the prompt
  } cases[] = {
      {"backspace", {"a", "b", "c", keys::kBackspace, "d"}, "abd", "abd     "},
      {"cursor left", {"a", "b", keys::kLeft, keys::kLeft, "x"}, "x", "x       "},
      {"escape", {"a", "b", "c", keys::kEscape, "z"}, "z", "z       "},
      {"deleting past the start", {"a", keys::kBackspace, keys::kBackspace, keys::kLeft, "q"}, "q", "q       "},
      {"escape on an empty line", {keys::kEscape, "k"}, "k", "k       "},
      {"other extended and control keys", {"a", keys::kRight, keys::kUp, "\t", "\x01", "b"}, "ab", "ab      "},
      {"deleted to nothing", {"a", "b", keys::kEscape}, "", "        "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestConsole con;
    con.locate(3, 1);
    for (const auto& k : c.keys) con.press(k);
    con.press(keys::kEnter);
    EXPECT_EQ(con.read_line("NAME"), c.result);
    EXPECT_EQ(con.text_at(3, 1, 14), std::string("NAME? ") + c.shown);
  }
}

TEST(ReadLine, TakesAtMost255Characters) {
  TestConsole con;
  con.locate(1, 1);
  std::string typed;
  for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
  con.type(typed);
  con.press(keys::kEnter);
  const std::string line = con.read_line("");
  EXPECT_EQ(line, typed.substr(0, 255));
  // "? " and 255 characters fill rows 1..3 and 17 columns of row 4.
  EXPECT_EQ(con.text_at(4, 16, 3), typed.substr(253, 2) + " ");
  EXPECT_EQ(con.screen().cursor_row(), 5);

  // At the limit, a deletion makes room again.
  TestConsole again;
  again.locate(1, 1);
  again.type(typed.substr(0, 256));
  again.press(keys::kBackspace);
  again.type("!\r");
  EXPECT_EQ(again.read_line(""), typed.substr(0, 254) + "!");
}

TEST(ReadLine, KeysAlreadyPendingAreTheFirstKeystrokes) {
  TestConsole con;
  con.push_key("4");
  con.push_key("2");
  con.type("\r");
  con.locate(2, 1);
  EXPECT_EQ(con.read_line("JUNK"), "42");
  EXPECT_EQ(con.text_at(2, 1, 8), "JUNK? 42");
}

TEST(ReadLine, DeletingAfterTheLineScrolledBlanksTheRightCell) {
  // Typing past column 80 on row 24 scrolls the screen; a backspace then
  // still blanks the character where it now stands.
  TestConsole con;
  con.locate(24, 1);
  const std::string prompt(76, 'p');
  for (char c : std::string("abcd")) con.press(std::string(1, c));
  con.press(keys::kBackspace);
  con.press(keys::kBackspace);
  con.press(keys::kBackspace);
  con.press(keys::kEnter);
  EXPECT_EQ(con.read_line(prompt), "a");
  // Prompt and "? " fill row 24 up to column 78; a, b fill 79..80, then the
  // wrap to c scrolled everything up one row.
  EXPECT_EQ(con.text_at(23, 77, 4), "? a ");
  EXPECT_EQ(con.text_at(24, 1, 3), "   ");
}

TEST(ReadLine, WaitsForKeysThatComeLater) {
  TestConsole con;
  con.at_tick(40, "7");
  con.at_tick(50, keys::kEnter);
  EXPECT_EQ(con.read_line("X"), "7");
  EXPECT_EQ(con.tick(), 50);
}

}  // namespace
}  // namespace vx
