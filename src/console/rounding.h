#pragma once
// Storing a computed or typed value into an integer: nearest, halves to even.

#include <cstdint>
#include <optional>

namespace vx {

// Nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double round_half_even(double x);

// The rounded value when it fits a signed 16-bit integer; nullopt otherwise
// (also for NaN and infinities).
std::optional<std::int16_t> to_int16(double x);

// The rounded value when it fits a signed 32-bit integer; nullopt otherwise.
std::optional<std::int32_t> to_int32(double x);

}  // namespace vx
