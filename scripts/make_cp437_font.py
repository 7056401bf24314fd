#!/usr/bin/python3
"""Writes src/console/render/cp437_font_data.cpp: the 8x16 code page 437 font
of the renderer, 256 glyphs of 16 rows, one byte a row, the top bit leftmost.

Where each glyph comes from: the Debian console font FullGreek-VGA16, looked
up through its Unicode table, and for the four letters it lacks (134 a-ring,
141 i-grave, 143 A-ring, 149 o-grave) Uni2-VGA16. Both come with
console-setup-linux and are made from the same MIT-licensed u_vga16 font; the
glyphs they share are identical. FullGreek comes first because Uni2's table
maps the double box lines (181..216) and the triangles 30 31 to the single
lines and the arrows as stand-ins. Only what neither font has is drawn here:
the pointers 16 and 17, and 0 (NUL), which is blank.

The output depends on nothing but the font file, so the same font always
gives the same bytes (a test checks the committed table against a fresh one).

Usage: make_cp437_font.py [--font-dir DIR] [--output PATH]
"""

import argparse
import gzip
import os
import struct
import sys

DEFAULT_FONT_DIR = "/usr/share/consolefonts"
FONTS = ["FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz"]  # looked up in this order
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src",
                              "console", "render", "cp437_font_data.cpp")

# The characters that codes 1..31 and 127 show on the PC; 128..255 follow
# Python's own cp437 codec.
LOW_CODES = [
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
    0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]


def unicode_of(code):
    if 1 <= code <= 31:
        return LOW_CODES[code - 1]
    if code == 127:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


def rows(*pattern):
    """Sixteen rows from strings of 8 '#' (on) and '.' (off)."""
    assert len(pattern) == 16, pattern
    out = []
    for line in pattern:
        assert len(line) == 8 and set(line) <= {"#", "."}, line
        out.append(int(line.replace("#", "1").replace(".", "0"), 2))
    return out


def art(top, *lines):
    """A glyph whose drawn lines start at row `top`; the other rows are blank."""
    pattern = ["........"] * top + list(lines)
    pattern += ["........"] * (16 - len(pattern))
    return rows(*pattern)


def mirrored(glyph):
    return [int(f"{r:08b}"[::-1], 2) for r in glyph]


RIGHT_POINTER = art(2, "#.......", "##......", "###.....", "####....", "#####...", "######..",
                    "#######.", "######..", "#####...", "####....", "###.....", "##......",
                    "#.......")
# The glyphs that neither font has, used only while that holds.
DRAWN = {0: [0] * 16, 16: RIGHT_POINTER, 17: mirrored(RIGHT_POINTER)}


def read_psf(path):
    """The glyphs (lists of row bytes) and Unicode -> glyph index of an 8x16 PSF."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    table = {}
    if data[:2] == b"\x36\x04":  # PSF1: 4-byte header, UCS-2 table
        mode, height = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        width, offset, size = 8, 4, height
        glyphs = [list(data[offset + i * size:offset + (i + 1) * size]) for i in range(count)]
        if mode & 0x02:
            pos, index, in_sequence = offset + count * size, 0, False
            while index < count and pos + 1 < len(data):
                (u,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if u == 0xFFFF:
                    index, in_sequence = index + 1, False
                elif u == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    table.setdefault(u, index)
    elif data[:4] == b"\x72\xb5\x4a\x86":  # PSF2: 32-byte header, UTF-8 table
        _, _, offset, flags, count, size, height, width = struct.unpack_from("<8I", data, 0)
        glyphs = [list(data[offset + i * size:offset + (i + 1) * size]) for i in range(count)]
        if flags & 0x01:
            entries = data[offset + count * size:].split(b"\xff")
            for index, entry in enumerate(entries[:count]):
                for u in entry.split(b"\xfe")[0].decode("utf-8"):
                    table.setdefault(ord(u), index)
    else:
        sys.exit(f"{path}: not a PSF font")
    if (width, height) != (8, 16) or not table:
        sys.exit(f"{path}: need an 8x16 font with a Unicode table, got {width}x{height}")
    return glyphs, table


def build(font_dir):
    fonts = [(name.split(".")[0], *read_psf(os.path.join(font_dir, name))) for name in FONTS]
    font, origin = [], []
    for code in range(256):
        u = unicode_of(code)
        found = [(name, glyphs[table[u]]) for name, glyphs, table in fonts if u in table]
        if found:
            font.append(found[0][1])
            origin.append(found[0][0])
        elif code in DRAWN:
            font.append(DRAWN[code])
            origin.append("drawn")
        else:
            sys.exit(f"{font_dir}: no glyph for code {code} (U+{u:04X})")
    return font, origin


def cpp_source(font, origin):
    out = [
        "// Generated by scripts/make_cp437_font.py from the console fonts FullGreek-VGA16",
        "// and Uni2-VGA16 of console-setup-linux; do not edit.",
        "// Licences: src/console/render/FONT-LICENSE.",
        "// One glyph a line: 16 rows, top first, the top bit the leftmost pixel.",
        "",
        '#include "console/render/cp437_font.h"',
        "",
        "namespace vx::render {",
        "",
        "namespace {",
        "constexpr Font kFont = {{",
    ]
    for code, (glyph, where) in enumerate(zip(font, origin)):
        shown = chr(unicode_of(code)) if unicode_of(code) >= 0x20 else " "
        body = ", ".join(f"0x{b:02X}" for b in glyph)
        out.append(f"    {{{{{body}}}}},  // {code:3d} {shown} {where}")
    out += [
        "}};",
        "}  // namespace",
        "",
        "const Font& cp437_font() { return kFont; }",
        "",
        "}  // namespace vx::render",
        "",
    ]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font-dir", default=DEFAULT_FONT_DIR)
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    args = parser.parse_args()
    font, origin = build(args.font_dir)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(cpp_source(font, origin))


if __name__ == "__main__":
    main()
