#pragma once
// What the GoogleTest programs of the seam's contract share: a case run
// over an Outside, its failures told a line each, a case that cannot run
// on a machine skipped with the reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seam_cases.h"

namespace vx::seam {

inline std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const Case& c : cases()) names.push_back(c.name);
  return names;
}

// A test's name: its case's.
inline std::string case_label(const ::testing::TestParamInfo<std::string>& param) { return param.param; }

// The outcome of a case as Checks::summary() tells it, asserted.
inline void expect_summary(const std::string& summary) {
  if (summary.rfind("skipped: ", 0) == 0) GTEST_SKIP() << summary.substr(9);
  EXPECT_EQ(summary, "passed");
}

inline void expect_contract(const Case& c, Outside& outside) {
  Checks checks;
  c.run(outside, checks);
  for (const std::string& failure : checks.failures()) ADD_FAILURE() << failure;
  if (checks.failures().empty() && !checks.skipped().empty()) GTEST_SKIP() << checks.skipped();
}

}  // namespace vx::seam
