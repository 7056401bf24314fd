// The soak's progress pace: at most one report a second, and after a long
// game no burst of reports to catch up.

#include "progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

TEST(SoakProgress, ReportsAtMostOnceASecondAndNeverCatchesUp) {
  struct Case {
    double seconds;
    bool due;
  };
  const std::vector<Case> cases = {
      {0.0, false}, {0.5, false}, {0.999, false},  // nothing before the first second
      {1.0, true},  {1.2, false}, {1.999, false},  // one report in the second
      {2.0, true},                                  //
      {5.0, true},                                  // a long game: one report,
      {5.5, false}, {5.9, false},                   // not the three it skipped
      {6.0, true},  {6.0, false},
  };
  ProgressPace pace(300);
  for (const Case& c : cases) EXPECT_EQ(pace.due(c.seconds), c.due) << "at " << c.seconds << " s";
}

TEST(SoakProgress, LineTellsGamesOfTotalLandingsAndTime) {
  EXPECT_EQ(ProgressPace(300).line(12, 3456, 7.4), "soak: 12/300 games, 3456 landings, 7 s");
}

}  // namespace
}  // namespace vx
