/*
 * Checks the spread of the random draws by statistics over a fixed seed, then how TestConsole
 * hands them out: repeatable for a seed, and after any scripted values.
 */
#include "console/random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "test_console.h"
#include "console_probe.h"

namespace vx {
namespace {

TEST(Random, UnitIsUniformInZeroToOne) {
  Random r(12345);
  constexpr int kDraws = 200000;
  std::array<int, 10> buckets{};
  double sum = 0;
  double sum_sq = 0;
  for (int i = 0; i < kDraws; ++i) {
    const double u = r.unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    sum += u;
    sum_sq += u * u;
    ++buckets[static_cast<std::size_t>(u * 10)];
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.005);
  EXPECT_NEAR(sum_sq / kDraws - (sum / kDraws) * (sum / kDraws), 1.0 / 12, 0.002);
  // Each bucket expects 20000 draws and may be off by 2000.
  for (int b : buckets) EXPECT_NEAR(b, kDraws / 10, kDraws / 100);
}

TEST(Random, TestConsoleSeedsDeterministically) {
  const auto draws = [](TestConsole& con) {
    std::vector<double> v;
    for (int i = 0; i < 20; ++i) v.push_back(con.random_unit());
    return v;
  };
  TestConsole a(7);
  TestConsole b(7);
  TestConsole c(8);
  a.seed_random();
  b.seed_random();
  c.seed_random();
  const auto first = draws(a);
  EXPECT_EQ(first, draws(b));
  EXPECT_NE(first, draws(c));
  a.seed_random();  // seeding again starts the same sequence again
  EXPECT_EQ(draws(a), first);
  // 20 draws before the second seeding and 20 after: seeding does not reset the count.
  EXPECT_EQ(ConsoleProbe::random_draws(a), 40);
}

TEST(Random, ScriptedValuesComeFirst) {
  TestConsole con(3);
  TestConsole plain(3);
  con.script_random({0.25, 0.75});
  EXPECT_EQ(con.random_unit(), 0.25);
  EXPECT_EQ(con.random_unit(), 0.75);
  // Scripted values use up nothing of the seeded sequence, so the third draw here equals the first
  // of plain.
  EXPECT_EQ(con.random_unit(), plain.random_unit());
}

}  // namespace
}  // namespace vx
