/*
 * Checks the wording of a progress line and the bytes written to show, rewrite and blank it. The
 * first test pins the wording alone; the second plays timed updates through shown_for, whose clock
 * is a plain variable and whose output is a string. Its expected strings are built by at and
 * cleared from ProgressLine::text itself, so they test when a line is written and with which
 * control bytes, whatever its wording.
 */
#include "machines/export/progress_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vx::exporter {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kSecond = 1000 * kMs;

TEST(ProgressLine, TellsHowFarTheReplayHasCome) {
  // 12340 of 33210 ms is 37.16 %, shown as 37, and the seconds keep one decimal. A total of zero
  // counts as finished, 100 %.
  EXPECT_EQ(ProgressLine::text(12'340 * kMs, 33'210 * kMs), "virxanel: exporting, 37 % (12.3 s of 33.2 s)");
  EXPECT_EQ(ProgressLine::text(0, 7200 * kSecond), "virxanel: exporting, 0 % (0.0 s of 7200.0 s)");
  EXPECT_EQ(ProgressLine::text(5 * kSecond, 5 * kSecond), "virxanel: exporting, 100 % (5.0 s of 5.0 s)");
  EXPECT_EQ(ProgressLine::text(0, 0), "virxanel: exporting, 100 % (0.0 s of 0.0 s)");
}

// The line of the work told these updates, each at its wall time, then
// cleared at `end_ms`.
struct Update {
  std::int64_t at_ms;
  std::int64_t done_s, total_s;
};

std::string shown_for(bool terminal, const std::vector<Update>& updates, std::int64_t end_ms) {
  std::int64_t now = 0;
  std::string out;
  // Both callbacks hold references, so setting now below moves the line's clock, which reads 0
  // when the line is made.
  ProgressLine line(terminal, [&](std::string_view bytes) { out += bytes; }, [&] { return now; });
  for (const Update& u : updates) {
    now = u.at_ms * kMs;
    line.update(u.done_s * kSecond, u.total_s * kSecond);
  }
  now = end_ms * kMs;
  line.clear();
  line.clear();  // a second clear finds nothing on view
  return out;
}

// The line at `done_s` of `total_s`, written over the one before it; and
// that line blanked out, the cursor back at its start.
std::string at(std::int64_t done_s, std::int64_t total_s) {
  std::string out(1, '\r');
  out += ProgressLine::text(done_s * kSecond, total_s * kSecond);
  return out;
}
std::string cleared(std::int64_t done_s, std::int64_t total_s) {
  // Two more than the text: as many spaces as it has characters, between two carriage returns.
  std::string out(ProgressLine::text(done_s * kSecond, total_s * kSecond).size() + 2, ' ');
  out.front() = '\r';
  out.back() = '\r';
  return out;
}

TEST(ProgressLine, ShowsOnATerminalOnceTheWorkTakesASecondAndClearsItself) {
  const struct Case {
    const char* name;
    bool terminal;
    std::vector<Update> updates;
    std::int64_t end_ms;
    std::string shown;
  } cases[] = {
      {"work of less than a second shows nothing", true, {{10, 1, 60}, {500, 30, 60}, {1000, 59, 60}}, 1000, ""},
      {"from the first second on, one line rewritten in place, then cleared",
       true,
       {{900, 10, 60}, {1001, 12, 60}, {1200, 20, 60}, {1400, 30, 60}},
       1500,
       at(12, 60) + at(20, 60) + at(30, 60) + cleared(30, 60)},
      {"at most ten times a second",
       true,
       {{1100, 10, 60}, {1150, 11, 60}, {1199, 12, 60}, {1200, 13, 60}, {1250, 14, 60}},
       1300,
       at(10, 60) + at(13, 60) + cleared(13, 60)},
      {"the same line is not written again", true, {{1100, 10, 60}, {1300, 10, 60}}, 2000, at(10, 60) + cleared(10, 60)},
      {"nothing where no one watches", false, {{1100, 10, 60}, {5000, 30, 60}, {9000, 60, 60}}, 9000, ""},
  };
  // The limits are tried from both sides: an update at 1000 ms shows nothing and one at 1001 does;
  // after a write at 1100, 1199 is too soon and 1200 is not. The repeated line comes 200 ms later,
  // so its sameness holds it back, not the rate.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown_for(c.terminal, c.updates, c.end_ms), c.shown);
  }
}

}  // namespace
}  // namespace vx::exporter
