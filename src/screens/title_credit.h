#pragma once
// The name shown under "Adapted by" on the title: twelve characters.

namespace vx {

inline constexpr const char kTitleCreditName[] = "T. Brickfall";
static_assert(sizeof(kTitleCreditName) - 1 == 12, "the credit line holds twelve characters");

}  // namespace vx
