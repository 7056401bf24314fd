#pragma once
// How one cell of the text screen looks on a curses terminal: the character
// that shows it, the colour pair and the attributes. Pure arithmetic, so it is
// tested without a terminal.

#include <array>
#include <cstdint>
#include <string_view>

#include "console/cp437.h"
#include "console/screen.h"

namespace vx::term {

// What the terminal can show of the sixteen text-mode colours.
enum class ColorDepth {
  kNone,  // no colours: bright is bold, a coloured background is reverse video
  k8,     // eight colours: bright foregrounds are the base colour in bold
  k16,    // all sixteen, foreground and background
};

// The curses colour number of text-mode colour n (0..15). Curses counts red
// as 1 and blue as 4, cyan and brown likewise swapped against text mode.
inline constexpr std::array<short, 16> kCursesColor = {0, 4, 2, 6, 1, 5, 3, 7,
                                                       8, 12, 10, 14, 9, 13, 11, 15};

inline ColorDepth color_depth(bool has_colors, int colors, int pairs) {
  if (!has_colors) return ColorDepth::kNone;
  if (colors >= 16 && pairs >= 16 * 15 + 1) return ColorDepth::k16;
  if (colors >= 8 && pairs >= 8 * 7 + 1) return ColorDepth::k8;
  return ColorDepth::kNone;
}

// Where the colours come from. The player can ask for none at all (a
// non-empty NO_COLOR); a terminal that says it takes 24-bit colour
// (COLORTERM) gets the sixteen text-mode colours exactly; any other uses the
// colours of its own palette, as far as its terminfo entry offers them.
enum class ColorSource {
  kPalette,  // the terminal's palette, depth from terminfo (color_depth)
  kNone,     // no colour sequences at all: the cells styled as ColorDepth::kNone
  kDirect,   // the sixteen colours as RGB values, 38;2;R;G;B and 48;2;R;G;B
};

// The source for the environment's NO_COLOR and COLORTERM values (nullptr
// where unset). NO_COLOR wins; set but empty, it counts as unset.
inline ColorSource color_source(const char* no_color, const char* colorterm) {
  if (no_color != nullptr && *no_color != '\0') return ColorSource::kNone;
  if (colorterm != nullptr) {
    const std::string_view ct = colorterm;
    if (ct == "truecolor" || ct == "24bit") return ColorSource::kDirect;
  }
  return ColorSource::kPalette;
}

// The RGB value (0xRRGGBB) of text-mode colour n (0..15).
inline constexpr std::array<std::uint32_t, 16> kTextModeRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

inline int palette_size(ColorDepth depth) {
  switch (depth) {
    case ColorDepth::k16: return 16;
    case ColorDepth::k8: return 8;
    case ColorDepth::kNone: break;
  }
  return 0;
}

// The pair of foreground `fg` on background `bg` (both below n, fg != bg).
// A glyph in its own background colour never needs a pair (it shows as a
// space), so the n x (n - 1) pairs 1..n(n-1) cover every visible
// combination: 240 for sixteen colours, within the 8 bits of COLOR_PAIR.
inline short pair_number(int fg, int bg, int n) {
  return static_cast<short>(1 + bg * (n - 1) + (fg < bg ? fg : fg - 1));
}

// The text-mode colours of pair `pair` (1..n(n-1)), the inverse of
// pair_number; both -1 for pair 0, the terminal's own colours.
struct PairColors {
  int fg = -1;
  int bg = -1;
  friend bool operator==(const PairColors&, const PairColors&) = default;
};

inline PairColors pair_colors(short pair, int n) {
  if (pair <= 0 || n < 2 || pair > n * (n - 1)) return PairColors{};
  const int index = pair - 1;
  const int bg = index / (n - 1);
  const int rest = index % (n - 1);
  return PairColors{rest < bg ? rest : rest + 1, bg};
}

// The cell as it looks: a glyph in its own background colour and every kind
// of blank are the same thing, a space in that background. Folding them lets
// the presenter skip cells whose change cannot be seen.
inline Cell visible_cell(Cell c) {
  const auto bg = static_cast<std::uint8_t>(c.bg & 15);
  if (c.ch == 0 || c.ch == ' ' || (c.fg & 15) == bg) return Cell{' ', bg, bg};
  return Cell{c.ch, c.fg, bg};
}

// A character to show: a Unicode character, or, where the locale cannot
// show it, the letter that names a line-drawing character of the terminal's
// alternate character set (curses' acs_map index: 'l' upper left corner,
// 'q' horizontal line, 'a' checker board, ...).
struct Glyph {
  bool acs = false;
  char32_t ch = U' ';
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

// The alternate-character-set letter for a CP437 code, 0 when there is none.
inline char acs_letter(std::uint8_t code) {
  switch (code) {
    case 176: case 177: case 178: return 'a';                       // shades
    case 219: return '0';                                           // full block
    case 179: case 186: return 'x';                                 // vertical
    case 196: case 205: return 'q';                                 // horizontal
    case 218: case 201: case 213: case 214: return 'l';             // upper left
    case 191: case 187: case 184: case 183: return 'k';             // upper right
    case 192: case 200: case 212: case 211: return 'm';             // lower left
    case 217: case 188: case 190: case 189: return 'j';             // lower right
    case 195: case 204: case 198: case 199: return 't';             // tee right
    case 180: case 185: case 181: case 182: return 'u';             // tee left
    case 193: case 202: case 207: case 208: return 'v';             // tee up
    case 194: case 203: case 209: case 210: return 'w';             // tee down
    case 197: case 206: case 215: case 216: return 'n';             // cross
    case 24: return '-';                                            // arrow up
    case 25: return '.';                                            // arrow down
    case 26: return '+';                                            // arrow right
    case 27: return ',';                                            // arrow left
    case 4: return '`';                                             // diamond
    case 248: return 'f';                                           // degree
    case 241: return 'g';                                           // plus/minus
    case 249: case 250: return '~';                                 // bullet
    case 243: return 'y';                                           // less or equal
    case 242: return 'z';                                           // greater or equal
    case 227: return '{';                                           // pi
    case 156: return '}';                                           // pound
    default: return 0;
  }
}

// The glyph of a CP437 code. In a UTF-8 locale every code is its Unicode
// character; elsewhere ASCII stays itself, box and block characters use the
// line-drawing set, and the rest is tried as Unicode (the caller replaces what
// the locale cannot encode).
inline Glyph glyph_for(std::uint8_t code, bool utf8) {
  if (code == 0) return Glyph{false, U' '};
  if (!utf8) {
    if (code >= 32 && code < 127) return Glyph{false, static_cast<char32_t>(code)};
    if (const char letter = acs_letter(code)) return Glyph{true, static_cast<char32_t>(letter)};
  }
  return Glyph{false, cp437_to_unicode(code)};
}

// Colours and attributes of a visible cell (see visible_cell).
struct Style {
  short pair = 0;  // 0: the terminal's own colours
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const Style&, const Style&) = default;
};

inline Style style_for(Cell c, ColorDepth depth) {
  c = visible_cell(c);
  Style s;
  s.blink = c.ch != ' ' && c.fg >= 16;
  const int fg = c.fg & 15;
  const int bg = c.bg & 15;
  switch (depth) {
    case ColorDepth::k16:
      // A space in its background: any other foreground will do.
      s.pair = pair_number(fg == bg ? (bg == 7 ? 0 : 7) : fg, bg, 16);
      break;
    case ColorDepth::k8: {
      int base_fg = fg & 7;
      const int base_bg = bg & 7;
      s.bold = fg >= 8 && c.ch != ' ';
      // Bright on dim of the same hue (or the reverse) would vanish in
      // eight colours: show it in grey, or black on grey, instead.
      if (base_fg == base_bg) base_fg = base_bg == 7 ? 0 : 7;
      s.pair = pair_number(base_fg, base_bg, 8);
      break;
    }
    case ColorDepth::kNone:
      s.bold = fg >= 8 && c.ch != ' ';
      s.reverse = bg != 0;
      break;
  }
  return s;
}

}  // namespace vx::term
