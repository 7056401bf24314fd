// The seam's contract on the in-memory machine of the tests (virtual time:
// a key typed later arrives at its moment, the picture is lost when told).

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/clock.h"
#include "seam_cases.h"
#include "seam_test.h"
#include "test_console.h"

namespace vx::seam {
namespace {

constexpr std::int64_t kMs = 1'000'000;

class MemoryOutside final : public Outside {
 public:
  MemoryOutside() {
    machine_.on_present = [this](const View& view) { shown_.emplace(view.screen); };
  }

  Machine& machine() override { return machine_; }
  void type_later(char key, int after_ms) override {
    // The first tick that has begun by then.
    const std::int64_t at = machine_.now() + after_ms * kMs;
    std::int64_t tick = tick_at(at);
    if (tick_start_ns(tick) < at) ++tick;
    machine_.at_tick(tick, std::string(1, key));
  }
  void pause(int ms) override { machine_.pass_time(ms * kMs); }
  bool lose_picture_later(int after_ms) override {
    machine_.lose_picture_at(machine_.now() + after_ms * kMs);
    return true;
  }
  bool shows(const View& view, std::string& seen) override {
    if (!shown_) {
      seen = "nothing presented";
      return false;
    }
    seen = differences(*shown_, view.screen);
    return seen.empty();
  }
  std::optional<std::string> beside_the_picture() override { return machine_.status(); }
  double heard_hz() override { return machine_.tones().empty() ? 0 : machine_.tones().back().freq_hz; }
  std::string file_name() override { return "HIGHSCOR"; }

 private:
  // The cells that differ, the first few of them.
  static std::string differences(const Screen& shown, const Screen& want) {
    std::string out;
    int count = 0;
    for (int row = 1; row <= Screen::kRows; ++row)
      for (int col = 1; col <= Screen::kCols; ++col)
        if (!(shown.cell(row, col) == want.cell(row, col)) && ++count <= 3)
          out += "cell " + std::to_string(row) + "," + std::to_string(col) + " ";
    return count == 0 ? "" : out + "(" + std::to_string(count) + " cells differ)";
  }

  TestMachine machine_;
  std::optional<Screen> shown_;
};

class MemorySeam : public ::testing::TestWithParam<std::string> {};

TEST_P(MemorySeam, KeepsTheContract) {
  MemoryOutside outside;
  expect_contract(*find_case(GetParam()), outside);
}

INSTANTIATE_TEST_SUITE_P(InMemory, MemorySeam, ::testing::ValuesIn(case_names()), case_label);

}  // namespace
}  // namespace vx::seam
