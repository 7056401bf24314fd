#include "console/screen.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(NumberText, SignDigitsAndOneTrailingSpace) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {{250, " 250 "}, {-3, "-3 "}, {0, " 0 "}, {2147483647, " 2147483647 "},
               {INT64_MIN, "-9223372036854775808 "}};
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace vx
