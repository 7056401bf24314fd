/*
 * Checks the rounding of doubles to the nearest whole number, where a half goes to the even
 * neighbour, and the same rounding narrowed to 16 and 32 bits. The range is judged on the rounded
 * value, not on the argument, so the tables sit at the edges where rounding decides whether a
 * number still fits.
 */
#include "console/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vx {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Rounding, NearestWithHalvesToEven) {
  const struct {
    double x;
    double rounded;
  } cases[] = {{0.5, 0},   {1.5, 2},     {2.5, 2},   {3.5, 4},       {-0.5, 0},  {-1.5, -2},
               {-2.5, -2}, {2.4999, 2},  {2.5001, 3}, {-2.5001, -3}, {7, 7},     {0.1, 0},
               {0.25, 0},  {-0.75, -1},  {1e300, 1e300}, {4503599627370495.5, 4503599627370496}};
  // The comparison is exact, but a negative zero equals 0, so the sign of the result for -0.5 is
  // not checked.
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c.x), c.rounded) << c.x;
}

TEST(Rounding, IntegersTakeOnlyValuesInTheirRange) {
  const struct {
    double x;
    std::optional<std::int16_t> i16;
    std::optional<std::int32_t> i32;
  } cases[] = {
      {32767.0, 32767, 32767},
      {32767.4, 32767, 32767},
      {32767.5, std::nullopt, 32768},   // rounds to 32768
      {-32768.5, -32768, -32768},       // halves to even stay in range
      {-32769.0, std::nullopt, -32769},
      {2.5, 2, 2},
      {-3.5, -4, -4},
      {2147483647.0, std::nullopt, 2147483647},
      {2147483647.5, std::nullopt, std::nullopt},
      {-2147483648.4, std::nullopt, -2147483647 - 1},
      {-2147483649.0, std::nullopt, std::nullopt},
      {kInf, std::nullopt, std::nullopt},
      {-kInf, std::nullopt, std::nullopt},
      {kNaN, std::nullopt, std::nullopt},
  };
  // 2147483647.5 lies halfway and its even neighbour is 2147483648, one past the 32-bit maximum,
  // so both results are empty.
  for (const auto& c : cases) {
    EXPECT_EQ(to_int16(c.x), c.i16) << c.x;
    EXPECT_EQ(to_int32(c.x), c.i32) << c.x;
  }
}

TEST(Rounding, NonFiniteValuesStayAsTheyAre) {
  EXPECT_EQ(round_half_even(kInf), kInf);
  // NaN is unequal even to itself, so EXPECT_EQ could not pass here.
  EXPECT_TRUE(std::isnan(round_half_even(kNaN)));
}

}  // namespace
}  // namespace vx
