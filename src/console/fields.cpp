#include "console/fields.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>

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
  if (i + 1 < s.size() && s[i] == '&') {
    const char kind = upper(s[i + 1]);
    if (kind == 'H') return radix_value(s, i + 2, 16);
    if (kind == 'O') return radix_value(s, i + 2, 8);
    return radix_value(s, i + 1, 8);  // "&17" is octal too
  }
  // Collect the numeric text in plain decimal syntax and value it without
  // regard to the locale (whose decimal point may be a comma).
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string text;
  bool digits = false;
  // The decimal exponent of the first significant digit, for values that
  // overflow or underflow a double.
  long magnitude = 0;
  bool significant = false;
  while (i < s.size() && is_digit(s[i])) {
    if (s[i] != '0' || significant) {
      if (significant) ++magnitude;
      significant = true;
    }
    text += s[i++], digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    text += s[i++];
    while (i < s.size() && is_digit(s[i])) {
      if (!significant) {
        --magnitude;
        significant = s[i] != '0';
      }
      text += s[i++], digits = true;
    }
  }
  if (!digits) return 0;
  if (i < s.size() && (upper(s[i]) == 'E' || upper(s[i]) == 'D')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    bool exp_digits = false;
    long exp_value = 0;
    while (j < s.size() && is_digit(s[j])) {
      exp_value = std::min(exp_value * 10 + (s[j] - '0'), 100000L);
      exponent += s[j++], exp_digits = true;
    }
    if (exp_digits) {
      text += exponent;
      magnitude += exponent[1] == '-' ? -exp_value : exp_value;
    }
  }
  double value = 0;
#if defined(__cpp_lib_to_chars)
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  const bool out_of_range = error == std::errc::result_out_of_range;
#else
  // A standard library without from_chars for doubles (the browser build's):
  // strtod reads the same text, as no locale is ever set there.
  errno = 0;
  value = std::strtod(text.c_str(), nullptr);
  const bool out_of_range = errno == ERANGE;
#endif
  if (out_of_range)
    value = significant && magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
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
