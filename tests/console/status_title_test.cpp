// The title beside the picture: the program's name and the status line,
// never a byte that a terminal would obey or show as another.

#include "console/status_title.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(StatusTitle, IsTheNameAndThePrintableStatus) {
  const struct {
    std::string_view status;
    const char* title;
  } cases[] = {
      {"", "VIRXANEL"},
      {"the recorded game has ended", "VIRXANEL: the recorded game has ended"},
      // An escape, a bell, a line end and bytes outside ASCII are left out.
      {"a\x1b]2;b\x07 c\r\nd \xc3\xa9\x7f", "VIRXANEL: a]2;b cd "},
  };
  for (const auto& c : cases) EXPECT_EQ(status_title(c.status), c.title) << c.status;
}

}  // namespace
}  // namespace vx
