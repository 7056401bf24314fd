/*
 * Holds the text form of the high-score table to its rules in both directions. Writing is compared
 * byte for byte: score, comma, name in double quotes and CR LF, best rank first. Reading accepts
 * looser input and gives back two results, the table and, through a reference, the number of
 * records it could read. Some tests join the two by writing a table and reading it back, so a
 * change to one side must suit the other.
 */
#include "scores/high_score_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vx {
namespace {

// The record of an unfilled rank: 1 digit, 1 comma, 9 bytes of quoted name and 2 of CR LF make 13
// bytes.
std::string default_line() { return std::string("0,\"_______\"\r\n"); }

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(FormatHighScores, DefaultTableIsTenLinesOf13Bytes) {
  const std::string bytes = format_high_scores(HighScoreTable{});
  EXPECT_EQ(bytes.size(), 130u);
  EXPECT_EQ(bytes, repeat(default_line(), 10));
}

TEST(FormatHighScores, RecordsAreByteExact) {
  // Plain pointers in the table: a table of std::string members draws a
  // false -Wmaybe-uninitialized from GCC 12 at -O2.
  const struct {
    std::int32_t score;
    const char* name;
    // A hex escape runs on through every hex digit, so the Ctrl-Z case splits its literal before
    // the C, which would otherwise join the escape. The expected bytes end at their first NUL, so
    // no case here can contain one.
    const char* bytes;
  } cases[] = {
      {1250, "ANN", "\x31\x32\x35\x30\x2C\x22\x41\x4E\x4E\x22\x0D\x0A"},
      {0, "", "0,\"\"\r\n"},
      {-7, "A, B C ", "-7,\"A, B C \"\r\n"},
      {2147483647, "MAX", "2147483647,\"MAX\"\r\n"},
      {-2147483647 - 1, "MIN", "-2147483648,\"MIN\"\r\n"},
      {5, "\xB1\xFF\x80z", "5,\"\xB1\xFF\x80z\"\r\n"},  // CP437 bytes as they are
      // A quote would end the name early and a Ctrl-Z the file: left out.
      {9, "A\"B\x1A" "C", "9,\"ABC\"\r\n"},
  };
  for (const auto& c : cases) {
    const HighScoreEntry entry{c.score, c.name};
    EXPECT_EQ(format_high_score_record(entry), std::string(c.bytes)) << entry.name;
  }
}

TEST(FormatHighScores, RanksAreWrittenBestFirst) {
  HighScoreTable table;
  table.rank(1) = {1250, "ANN"};
  table.rank(2) = {900, "BOB"};
  const std::string bytes = format_high_scores(table);
  // 12 bytes for the first record and 11 for the second, then the first two of rank 3, still a
  // default.
  EXPECT_EQ(bytes.substr(0, 25), "1250,\"ANN\"\r\n900,\"BOB\"\r\n0,");
  EXPECT_EQ(bytes.size(), 12u + 11u + 8u * 13u);
}

struct ParseCase {
  const char* what;
  std::string bytes;
  int readable;
  std::vector<HighScoreEntry> first;  // the leading ranks expected
};

TEST(ParseHighScores, ReadingRules) {
  const std::string rest9 = repeat(default_line(), 9);
  // Reading stops at the first record that fails: in the case with the score 99999999999 only one
  // record counts, although eight good lines follow it.
  const std::vector<ParseCase> cases = {
      {"default file", repeat(default_line(), 10), 10, {{0, "_______"}, {0, "_______"}}},
      {"1250 ANN", "1250,\"ANN\"\r\n" + rest9, 10, {{1250, "ANN"}, {0, "_______"}}},
      {"empty name", "5,\"\"\r\n" + rest9, 10, {{5, ""}, {0, "_______"}}},
      {"comma and spaces", "5,\"A, B  \"\r\n" + rest9, 10, {{5, "A, B  "}, {0, "_______"}}},
      {"leading spaces", "   77,   \"SPC\"\r\n" + rest9, 10, {{77, "SPC"}, {0, "_______"}}},
      {"spaces and tabs after fields", "77 \t,\"X\" \t\r\n" + rest9, 10, {{77, "X"}, {0, "_______"}}},
      {"no final CR LF", rest9 + "3,\"END\"", 10, {{0, "_______"}}},
      {"unquoted names", "10,BOB SMITH \r\n20,AL\n\n\r" + repeat(default_line(), 8), 10,
       {{10, "BOB SMITH "}, {20, "AL"}, {0, "_______"}}},
      {"unquoted last name runs to the end", rest9 + "3,END ", 10, {{0, "_______"}}},
      {"LF-only lines", repeat("4,\"L\"\n", 10), 10, {{4, "L"}, {4, "L"}}},
      {"all on one line, comma separated", repeat("6,\"C\",", 10), 10, {{6, "C"}, {6, "C"}}},
      {"quoted name holding CR LF", "8,\"A\r\nB\"\r\n" + rest9, 10, {{8, "A\r\nB"}, {0, "_______"}}},
      {"rounded, ties to even", "2.5,a\r\n3.5,b\r\n-2.5,c\r\n1E3,d\r\n&H10,e\r\n12abc,f\r\nxyz,g\r\n" +
           repeat(default_line(), 3), 10,
       {{2, "a"}, {4, "b"}, {-2, "c"}, {1000, "d"}, {16, "e"}, {12, "f"}, {0, "g"}}},
      {"Ctrl-Z ends the data", "1,\"A\"\r\n2,\"B\"\r\n\x1A" + rest9, 2, {{1, "A"}, {2, "B"}, {0, "_______"}}},
      {"Ctrl-Z inside a quoted name", "1,\"AB\x1A" "CD\"\r\n" + rest9, 1, {{1, "AB"}, {0, "_______"}}},
      {"empty file", "", 0, {{0, "_______"}}},
      {"score without a name", "1,\"A\"\r\n55", 1, {{1, "A"}, {0, "_______"}}},
      {"score beyond 32 bits is unreadable", "1,\"A\"\r\n99999999999,\"BIG\"\r\n" + repeat(default_line(), 8), 1,
       {{1, "A"}, {0, "_______"}}},
      {"huge exponent is unreadable", "1E999,\"INF\"\r\n" + rest9, 0, {{0, "_______"}}},
      // Junk scores value 0; the empty fields between the commas are names.
      {"binary junk", std::string("\x00\x01\xFF\r\n,,\"", 8), 2, {{0, ""}, {0, ""}}},
  };
  for (const ParseCase& c : cases) {
    int readable = -1;
    const HighScoreTable table = parse_high_scores(c.bytes, readable);
    EXPECT_EQ(readable, c.readable) << c.what;
    for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(table.entries[i], c.first[i]) << c.what << " rank " << i + 1;
    // Checks the ranks past the last record read: with 2 readable, ranks 3 to 10 must be default
    // entries, whatever bytes followed the stop. With 10 readable the loop does not run.
    for (int r = readable + 1; r <= HighScoreTable::kRanks; ++r)
      EXPECT_EQ(table.rank(r), HighScoreEntry{}) << c.what << " default rank " << r;
  }
}

TEST(ParseHighScores, MoreThanTenRecordsLoadsTheFirstTen) {
  std::string bytes;
  for (int i = 11; i >= 1; --i) bytes += std::to_string(i * 10) + ",\"R" + std::to_string(i) + "\"\r\n";
  int readable = 0;
  const HighScoreTable table = parse_high_scores(bytes, readable);
  EXPECT_EQ(readable, 10);
  EXPECT_EQ(table.rank(1), (HighScoreEntry{110, "R11"}));
  EXPECT_EQ(table.rank(10), (HighScoreEntry{20, "R2"}));
  // Saving it again keeps ten records only.
  EXPECT_EQ(format_high_scores(table), bytes.substr(0, bytes.rfind("10,\"R1\"")));
}

TEST(ParseHighScores, FormatThenParseGivesTheSameTable) {
  HighScoreTable table;
  // No name here holds a double quote or a Ctrl-Z, since the writer drops both and they could not
  // come back. The 300-letter name shows that neither direction shortens names.
  const std::vector<std::string> names = {"ANN", "", "A, B", " LEAD", "TRAIL ", "\xB1\xB2\xDB", "12345678",
                                          std::string(300, 'L'), "x\r\ny", ",,,"};
  // Ranks 1 to 9 get 900 down to 100; rank 10 gets 1000 - 1000 - 2147483 = -2147483, a negative
  // score for the round trip.
  for (int r = 1; r <= 10; ++r) table.rank(r) = {1000 - r * 100 - 2147483 * (r == 10), names[r - 1]};
  int readable = 0;
  EXPECT_EQ(parse_high_scores(format_high_scores(table), readable), table);
  EXPECT_EQ(readable, 10);
}

TEST(ParseHighScores, AFieldRunningIntoTheEndOfACutPrefixIsUnreadable) {
  const std::string bytes = "1,\"A\"\r\n2,\"BB";  // the file goes on beyond this
  int readable = 0;
  // With true, the bytes count as the start of a longer file. BB meets the end before a closing
  // quote, so the rest of the name may lie beyond the cut and the record is not taken.
  HighScoreTable table = parse_high_scores(bytes, readable, true);
  EXPECT_EQ(readable, 1);
  EXPECT_EQ(table.rank(2), HighScoreEntry{});
  // The same bytes as a whole file: the open name runs to the end.
  table = parse_high_scores(bytes, readable, false);
  EXPECT_EQ(readable, 2);
  EXPECT_EQ(table.rank(2), (HighScoreEntry{2, "BB"}));
  // A Ctrl-Z before the cut ends the data there, as a whole.
  table = parse_high_scores("1,\"A\"\r\n2,\"BB\x1Azz", readable, true);
  EXPECT_EQ(readable, 2);
}

}  // namespace
}  // namespace vx
