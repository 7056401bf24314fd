#!/usr/bin/python3
"""Checks every NAME.png in a folder against NAME.rgba (its raw R,G,B,A bytes)
and NAME.size ("WIDTH HEIGHT"): the signature, the chunks and their CRCs, the
IHDR, a zlib stream that python's zlib inflates with a good adler32, stored
deflate blocks, and the pixels."""

import glob
import os
import struct
import sys
import zlib


def check(png_path):
    base = png_path[:-4]
    width, height = map(int, open(base + ".size").read().split())
    want = open(base + ".rgba", "rb").read()
    data = open(png_path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "signature"
    pos, chunks = 8, []
    while pos < len(data):
        (length,) = struct.unpack_from(">I", data, pos)
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack_from(">I", data, pos + 8 + length)
        assert crc == zlib.crc32(kind + body), f"CRC of {kind}"
        chunks.append((kind, body))
        pos += 12 + length
    assert pos == len(data), "bytes after the last chunk"
    kinds = [k for k, _ in chunks]
    assert kinds[0] == b"IHDR" and kinds[-1] == b"IEND" and b"IDAT" in kinds, kinds
    assert struct.unpack(">IIBBBBB", chunks[0][1]) == (width, height, 8, 6, 0, 0, 0), "IHDR"
    stream = b"".join(body for kind, body in chunks if kind == b"IDAT")
    cmf, flg = stream[0], stream[1]
    assert cmf & 0x0F == 8 and (cmf * 256 + flg) % 31 == 0, "zlib header"
    raw = zlib.decompress(stream)  # checks the adler32 too
    assert struct.unpack(">I", stream[-4:])[0] == zlib.adler32(raw), "adler32"
    # Walk the stored blocks: each is flagged final only at the end.
    at, blocks = 2, 0
    while True:
        header = stream[at]
        assert header & 0x06 == 0, "not a stored block"
        length, nlength = struct.unpack_from("<HH", stream, at + 1)
        assert length ^ nlength == 0xFFFF, "NLEN"
        at += 5 + length
        blocks += 1
        if header & 1:
            break
    assert at == len(stream) - 4, "data after the final block"
    assert blocks == max(1, -(-len(raw) // 65535)), f"{blocks} blocks for {len(raw)} bytes"
    row = width * 4
    assert len(raw) == height * (row + 1), "raw size"
    pixels = b""
    for y in range(height):
        line = raw[y * (row + 1):(y + 1) * (row + 1)]
        assert line[0] == 0, "filter type"
        pixels += line[1:]
    assert pixels == want, "pixels differ"
    return width, height, blocks


def main():
    pngs = sorted(glob.glob(os.path.join(sys.argv[1], "*.png")))
    assert pngs, "no PNG written"
    for p in pngs:
        w, h, blocks = check(p)
        print(f"{os.path.basename(p)}: {w}x{h}, {blocks} stored blocks, decodes exactly")


if __name__ == "__main__":
    main()
