#include "console/fields.h"

#include <clocale>
#include <cstdlib>

namespace vx {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

double radix_value(std::string_view s, std::size_t i, int radix) {
  double value = 0;
  for (; i < s.size(); ++i) {
    const char c = upper(s[i]);
    int d = -1;
    if (is_digit(c)) d = c - '0';
    else if (radix == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0 || d >= radix) break;
    value = value * radix + d;
  }
  return value;
}
}  // namespace

double numeric_value(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  if (i < s.size() && s[i] == '&') {
    const char kind = i + 1 < s.size() ? upper(s[i + 1]) : '\0';
    if (kind == 'H') return radix_value(s, i + 2, 16);
    if (kind == 'O') return radix_value(s, i + 2, 8);
    return 0;  // "&17" has no prefix, so no numeric text
  }
  // Collect the numeric text in plain decimal syntax, with the decimal point
  // of the C locale in force, which is the one strtod reads: a locale whose
  // point is a comma reads the same value, on every standard library.
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string text;
  bool digits = false;
  const auto take_digits = [&] {
    for (; i < s.size() && is_digit(s[i]); ++i) {
      text += s[i];
      digits = true;
    }
  };
  take_digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    text += std::localeconv()->decimal_point;
    take_digits();
  }
  if (!digits) return 0;
  if (i < s.size() && (upper(s[i]) == 'E' || upper(s[i]) == 'D')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    // An exponent without digits is not part of the number.
    if (j < s.size() && is_digit(s[j])) {
      text += 'e';
      text += s.substr(i + 1, j - i - 1);
      for (i = j; i < s.size() && is_digit(s[i]); ++i) text += s[i];
    }
  }
  // A value too large for a double is an infinity, which no integer
  // accepts; one too small is 0 or next to it.
  const double value = std::strtod(text.c_str(), nullptr);
  return negative ? -value : value;
}

double numeric_field(std::string_view line) {
  const std::size_t comma = line.find(',');
  return numeric_value(comma == std::string_view::npos ? line : line.substr(0, comma));
}

std::string string_field(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    return std::string(line.substr(i + 1, close == std::string_view::npos ? std::string_view::npos
                                                                          : close - i - 1));
  }
  const std::size_t comma = line.find(',', i);
  return std::string(line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
}

}  // namespace vx
