#pragma once
// The 8x16 code page 437 font that the renderer draws the text screen with.

#include <array>
#include <cstdint>

namespace vx::render {

// 256 glyphs of 16 rows, top row first; in each row byte the top bit is the
// leftmost of the 8 pixels. Codes 0, 32 and 255 are blank.
using Glyph = std::array<std::uint8_t, 16>;
using Font = std::array<Glyph, 256>;

const Font& cp437_font();

}  // namespace vx::render
