#pragma once
// The field rules of typed lines (and of the high-score file's score field).

#include <string>
#include <string_view>

namespace vx {

// The value of the leading numeric text of `text`, after leading blanks:
// a sign, digits, a decimal point and an exponent introduced by E or D
// (either case); or a hexadecimal or octal number, which needs its prefix
// &H or &O (either case). 0 when there is none ("&17" has none). The decimal
// point is "." whatever the locale. Very large exponents give an infinity,
// which no integer accepts.
double numeric_value(std::string_view text);

// The first numeric field of a typed line: the text up to the first comma,
// valued by numeric_value.
double numeric_field(std::string_view line);

// The first string field of a typed line: leading blanks (spaces, tabs) are
// skipped; a field that starts with a double quote runs to the closing quote
// (or the end) without the quotes; any other runs to the next comma or the
// end of the line, spaces inside and at its end included.
std::string string_field(std::string_view line);

}  // namespace vx
