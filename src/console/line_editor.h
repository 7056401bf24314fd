#pragma once
// The line editor behind read_line: echo, deletion and the 255-character limit.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace vx {

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  // Typed text is echoed from the screen's cursor on.
  explicit LineEditor(Screen& screen) : screen_(screen) {}

  // Apply one key (as returned by poll_key). Returns true when Enter ended
  // the line; the screen's line has then been ended.
  bool feed(std::string_view key);

  const std::string& text() const { return text_; }

 private:
  void erase_last();

  // Where a typed character was echoed, and how often the screen had
  // scrolled by then: each later scroll moves it up one row.
  struct Echo {
    int row;
    int col;
    std::uint64_t scrolls;
  };

  Screen& screen_;
  std::string text_;
  std::vector<Echo> where_;
};

}  // namespace vx
