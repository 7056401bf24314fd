#pragma once
// Where the 80x25 screen sits in a terminal of any size, and what a terminal
// too small for it shows instead. Pure, tested without a terminal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::term {

inline constexpr int kMinLines = 24;
inline constexpr int kMinCols = 80;

struct Layout {
  bool fits = false;
  int top = 0;   // terminal line of screen row 1 (0-based)
  int left = 0;  // terminal column of screen column 1 (0-based)
  int rows = 0;  // screen rows shown: 25, or 24 on a 24-line terminal
  friend bool operator==(const Layout&, const Layout&) = default;
};

// Centred in a larger terminal; a 24-line one shows rows 1..24 (play never
// draws below row 22); anything smaller does not fit.
inline Layout layout_for(int lines, int cols) {
  if (lines < kMinLines || cols < kMinCols) return Layout{};
  const int rows = lines >= 25 ? 25 : 24;
  return Layout{true, (lines - rows) / 2, (cols - kMinCols) / 2, rows};
}

// A 0-based terminal position.
struct Place {
  int line = 0;
  int col = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

// Where screen row `row`, column `col` (1-based) is on the terminal; nothing
// where the layout does not show it.
inline std::optional<Place> place_on_terminal(const Layout& layout, int row, int col) {
  if (!layout.fits || row < 1 || row > layout.rows || col < 1 || col > kMinCols) return std::nullopt;
  return Place{layout.top + row - 1, layout.left + col - 1};
}

// What a terminal too small shows, with the way out: the game waits there
// until the terminal is large enough, or until Escape or Ctrl-C ends it.
inline std::string size_message(int lines, int cols) {
  return "VIRXANEL needs a terminal of at least " + std::to_string(kMinCols) + "x" +
         std::to_string(kMinLines) + " (this one is " + std::to_string(cols) + "x" +
         std::to_string(lines) + "). Make it larger, or press Escape or Ctrl-C to quit.";
}

// `text` broken at spaces into lines of at most `width` characters; a word
// longer than a line is cut.
inline std::vector<std::string> wrap_text(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  const auto w = static_cast<std::size_t>(width);
  std::string line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(pos, end - pos);
    pos = end;
    if (word.empty()) break;
    if (!line.empty() && line.size() + 1 + word.size() > w) {
      lines.push_back(line);
      line.clear();
    }
    while (word.size() > w) {
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      lines.emplace_back(word.substr(0, w));
      word.remove_prefix(w);
    }
    if (word.empty()) continue;
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A line of a message placed centred in a terminal of `lines` x `cols`.
struct PlacedLine {
  int line = 0;  // 0-based
  int col = 0;   // 0-based
  std::string text;
  friend bool operator==(const PlacedLine&, const PlacedLine&) = default;
};

// The size message wrapped to the terminal's width and centred; only the
// lines that fit in the terminal's height.
inline std::vector<PlacedLine> place_size_message(int lines, int cols) {
  std::vector<PlacedLine> placed;
  if (lines <= 0 || cols <= 0) return placed;
  std::vector<std::string> text = wrap_text(size_message(lines, cols), cols);
  if (static_cast<int>(text.size()) > lines) text.resize(static_cast<std::size_t>(lines));
  const int top = (lines - static_cast<int>(text.size())) / 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int len = static_cast<int>(text[i].size());
    placed.push_back(PlacedLine{top + static_cast<int>(i), (cols - len) / 2, text[i]});
  }
  return placed;
}

}  // namespace vx::term
