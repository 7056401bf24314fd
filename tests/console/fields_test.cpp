#include "console/fields.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

namespace vx {
namespace {

// A line and the value of its numeric field.
struct NumericCase {
  const char* line;
  double value;
};

TEST(NumericField, ValueOfTheLeadingNumericText) {
  const NumericCase cases[] = {
      {"7", 7},
      {"  12", 12},
      {"\t3", 3},
      {"+5", 5},
      {"-4", -4},
      {"2.5", 2.5},
      {".5", 0.5},
      {"5.", 5},
      {"-.25", -0.25},
      {"1E3", 1000},
      {"1e3", 1000},
      {"2.5D2", 250},
      {"2.5d-1", 0.25},
      {"1E+2", 100},
      {"1E", 1},       // an exponent without digits is not part of the number
      {"3e+", 3},
      {"12abc", 12},
      {"4 5", 4},      // stops at the blank
      {"1.5.3", 1.5},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"+.", 0},
      {"E5", 0},
      {"3,4", 3},      // stops at the comma
      {",4", 0},
      {" 6 ,7", 6},
      {"0007", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(numeric_field(c.line), c.value) << '"' << c.line << '"';
}

TEST(NumericField, HexadecimalAndOctalNumbersNeedTheirPrefix) {
  const NumericCase cases[] = {
      {"&H1F", 31},
      {"&hff", 255},
      {"&HFG", 15},    // stops at the first letter that is no hex digit
      {"&O17", 15},
      {"&o777", 511},
      {"&O8", 0},      // 8 is no octal digit
      {"  &H10", 16},
      {"&H7,3", 7},
      {"&H", 0},
      {"&O", 0},
      {"&17", 0},      // no prefix: no numeric text at all
      {"&7", 0},
      {"&", 0},
      {"&B101", 0},
      {"& H1", 0},
      {"&-5", 0},
      {"-&H10", 0},    // a sign belongs to decimal numbers only
  };
  for (const auto& c : cases) EXPECT_EQ(numeric_field(c.line), c.value) << '"' << c.line << '"';
}

TEST(NumericField, OutOfRangeExponents) {
  EXPECT_EQ(numeric_value("1E400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(numeric_value("-1D400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(numeric_value("1E-400"), 0.0);
  EXPECT_EQ(numeric_value("0.0001E-99999999999"), 0.0);
  EXPECT_EQ(numeric_value("0E99999"), 0.0);
  EXPECT_EQ(numeric_value(std::string(400, '9')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(numeric_value("0." + std::string(400, '0') + "1"), 0.0);
}

// Sets LC_NUMERIC to the first of `names` that is installed, for as long as
// it lives.
class NumericLocale {
 public:
  explicit NumericLocale(std::initializer_list<const char*> names) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = old ? old : "C";
    for (const char* name : names) {
      if (std::setlocale(LC_NUMERIC, name)) {
        name_ = name;
        return;
      }
    }
  }
  ~NumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  NumericLocale(const NumericLocale&) = delete;
  NumericLocale& operator=(const NumericLocale&) = delete;
  const std::string& name() const { return name_; }

 private:
  std::string saved_;
  std::string name_;
};

TEST(NumericField, DecimalPointIsAPointWhateverTheLocale) {
  // The terminal sets the user's locale for its character handling; a
  // locale whose decimal point is a comma must not change typed numbers.
  const NumericCase cases[] = {
      {"7.5", 7.5},   {"2.5", 2.5},     {".5", 0.5},     {"-.25D1", -2.5},
      {"1.5E1", 15},  {"6.5e-1", 0.65}, {"2,5", 2},      {"0.1", 0.1},
      {"12", 12},     {"1.5E400", std::numeric_limits<double>::infinity()},
  };
  const NumericLocale comma({"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"});
  if (comma.name().empty()) GTEST_SKIP() << "no locale with a decimal comma: run scripts/deps.sh test as root";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",") << comma.name();
  for (const auto& c : cases)
    EXPECT_EQ(numeric_value(c.line), c.value) << '"' << c.line << "\" under " << comma.name();
}

TEST(StringField, SkipsBlanksAndRunsToTheCommaOrTheClosingQuote) {
  const struct {
    const char* line;
    const char* field;
  } cases[] = {
      {"ANNA", "ANNA"},
      {"  ANNA", "ANNA"},
      {"\t ANNA", "ANNA"},
      {"ANNA  ", "ANNA  "},       // trailing spaces kept
      {"AN NA", "AN NA"},
      {"ANNA,BOB", "ANNA"},
      {"ANNA ,BOB", "ANNA "},
      {",BOB", ""},
      {"", ""},
      {"   ", ""},
      {"\"A, B\"", "A, B"},      // quoted: commas inside belong to it
      {"  \" Q \" rest", " Q "},
      {"\"open", "open"},         // no closing quote: to the end
      {"\"\"", ""},
      {"A\"B\"", "A\"B\""},      // a quote inside is an ordinary character
  };
  for (const auto& c : cases) EXPECT_EQ(string_field(c.line), c.field) << '"' << c.line << '"';
}

}  // namespace
}  // namespace vx
