#pragma once
// The line editor behind read_line: echo, deletion and the 255-character limit.

#include <string>
#include <string_view>
#include <utility>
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

  Screen& screen_;
  std::string text_;
  std::vector<std::pair<int, int>> where_;  // screen position of each typed character
};

}  // namespace vx
