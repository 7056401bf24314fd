#pragma once
// What the recorded games in this folder share: the machine that lets a
// player (or a check) look at the game at every poll of play, and the
// expectation written beside each recording: its final score, level and
// the 25 rows of its last screen.
//
// An expectation file, one record a line:
//
//   score 1234
//   level 2
//   row  \xC9\xCD...      25 of them, CP437 bytes; `\\` and `\xHH` escape
//                         the backslash and every byte outside 32..126

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "test_console.h"

namespace vx {

// A TestMachine that calls `on_poll` whenever the game looks for keys, at
// rest between two events of play. It only reads the game and pushes keys,
// so the waits of the door stay those of a game played without it.
class PollingMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;
  std::function<void()> on_poll;

 protected:
  bool has_probe() const override { return static_cast<bool>(on_poll); }
  void probe() override {
    if (inside_) return;
    inside_ = true;
    on_poll();
    inside_ = false;
  }

 private:
  bool inside_ = false;
};

struct Expectation {
  long score = 0;
  int level = 0;
  std::vector<std::string> rows;  // CP437 bytes
  friend bool operator==(const Expectation&, const Expectation&) = default;
};

inline Expectation expectation_of(const Screen& screen, long score, int level) {
  Expectation out{score, level, {}};
  for (int r = 1; r <= Screen::kRows; ++r) out.rows.push_back(screen.row_text(r));
  return out;
}

inline std::string escape_row(const std::string& row) {
  std::string out;
  for (unsigned char c : row) {
    if (c == '\\') out += "\\\\";
    else if (c >= 32 && c <= 126) out += static_cast<char>(c);
    else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// False when `escaped` is not a row written by escape_row.
inline bool unescape_row(const std::string& escaped, std::string& row) {
  row.clear();
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      row += escaped[i];
      continue;
    }
    if (i + 1 < escaped.size() && escaped[i + 1] == '\\') {
      row += '\\';
      ++i;
      continue;
    }
    if (i + 3 >= escaped.size() || escaped[i + 1] != 'x') return false;
    const std::string hex = escaped.substr(i + 2, 2);
    if (hex.size() != 2 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
    row += static_cast<char>(std::stoi(hex, nullptr, 16));
    i += 3;
  }
  return true;
}

inline std::string format_expectation(const Expectation& e) {
  std::string out = "score " + std::to_string(e.score) + "\nlevel " + std::to_string(e.level) + "\n";
  for (const std::string& row : e.rows) out += "row " + escape_row(row) + "\n";
  return out;
}

// False with `error` when the text is not a whole expectation.
inline bool parse_expectation(const std::string& text, Expectation& out, std::string& error) {
  out = {};
  std::istringstream in(text);
  std::string line;
  bool has_score = false, has_level = false;
  while (std::getline(in, line)) {
    if (line.rfind("score ", 0) == 0) {
      out.score = std::stol(line.substr(6));
      has_score = true;
    } else if (line.rfind("level ", 0) == 0) {
      out.level = std::stoi(line.substr(6));
      has_level = true;
    } else if (line.rfind("row ", 0) == 0) {
      std::string row;
      if (!unescape_row(line.substr(4), row) || row.size() != static_cast<std::size_t>(Screen::kCols)) {
        error = "a bad row: " + line;
        return false;
      }
      out.rows.push_back(row);
    } else {
      error = "an unknown line: " + line;
      return false;
    }
  }
  if (!has_score || !has_level || out.rows.size() != static_cast<std::size_t>(Screen::kRows)) {
    error = "not a whole expectation";
    return false;
  }
  return true;
}

}  // namespace vx
