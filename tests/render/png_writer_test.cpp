/*
 * Checks the PNG encoder by taking its output apart again, together with the two checksums it
 * needs. chunks_of splits the file and verifies each CRC, then unstore unpacks the IDAT data and
 * verifies the block headers and the Adler-32, leaving the raw rows to compare with the input
 * pixels. The checksums are also tested against known values, because the parsers use the same
 * crc32 and adler32 functions and could not notice an error shared by both sides.
 */
#include "console/render/png_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vx::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Most significant byte first, as PNG stores its numbers: 0, 0, 1, 44 is 300. Each byte is widened
// before the shift so that a high bit cannot land in the sign of an int. The caller must have four
// bytes at this position.
std::uint32_t u32be(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The length and the CRC are checked while splitting and not kept.
struct Chunk {
  std::string type;
  Bytes data;
};

// Splits a PNG into its chunks, checking the signature and every CRC.
std::vector<Chunk> chunks_of(const Bytes& png) {
  static const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(png.size() >= 8 && std::equal(kSignature.begin(), kSignature.end(), png.begin()));
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  // A chunk takes 12 bytes besides its data: length, type and CRC of 4 each. An empty IEND is
  // exactly 12.
  while (at + 12 <= png.size()) {
    const std::size_t length = u32be(png, at);
    // The CRC covers the type and the data, but not the length field.
    const Bytes typed(png.begin() + std::ptrdiff_t(at + 4),
                      png.begin() + std::ptrdiff_t(at + 8 + length));
    EXPECT_EQ(u32be(png, at + 8 + length), crc32(typed));
    chunks.push_back({std::string(typed.begin(), typed.begin() + 4), Bytes(typed.begin() + 4, typed.end())});
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return chunks;
}

// The bytes stored in a zlib stream of stored deflate blocks, with the block sizes.
Bytes unstore(const Bytes& z, std::vector<std::size_t>& block_sizes) {
  EXPECT_EQ(z.at(0), 0x78);
  // The zlib header, read as one 16-bit number, has to be a multiple of 31.
  EXPECT_EQ((z.at(0) * 256 + z.at(1)) % 31, 0);
  Bytes raw;
  std::size_t at = 2;
  for (;;) {
    const std::uint8_t header = z.at(at);
    // Bits 1 and 2 hold the block type, 0 for stored; bit 0 marks the last block and ends the loop
    // below.
    EXPECT_EQ(header & 0x06, 0) << "not a stored block";
    // Deflate stores these lengths low byte first, unlike the PNG fields. The second is the
    // complement of the first, so their XOR is 0xFFFF.
    const std::size_t len = z.at(at + 1) | std::size_t{z.at(at + 2)} << 8;
    const std::size_t nlen = z.at(at + 3) | std::size_t{z.at(at + 4)} << 8;
    EXPECT_EQ(len ^ nlen, 0xFFFFu);
    raw.insert(raw.end(), z.begin() + std::ptrdiff_t(at + 5), z.begin() + std::ptrdiff_t(at + 5 + len));
    block_sizes.push_back(len);
    at += 5 + len;
    if (header & 1) break;
  }
  // Only the 4-byte Adler-32 of the unpacked data may follow the last block.
  EXPECT_EQ(at + 4, z.size());
  EXPECT_EQ(u32be(z, at), adler32(raw));
  return raw;
}

TEST(Checksums, KnownValues) {
  EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32(bytes_of("")), 0u);
  EXPECT_EQ(crc32(bytes_of("IEND")), 0xAE426082u);  // the tail of every PNG
  EXPECT_EQ(adler32(bytes_of("Wikipedia")), 0x11E60398u);
  EXPECT_EQ(adler32(bytes_of("")), 1u);
}

TEST(Checksums, Adler32OfLongRunsAgreesWithTheBytewaySum) {
  // Long runs of 0xFF push the sums furthest before each reduction.
  for (const std::size_t n : {std::size_t{5552}, std::size_t{5553}, std::size_t{100'000}}) {
    const Bytes data(n, 0xFF);
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t x : data) {
      // Reducing after every byte is slow but cannot overflow, which makes it a reference for sums
      // that reduce less often.
      a = (a + x) % 65521;
      b = (b + a) % 65521;
    }
    EXPECT_EQ(adler32(data), b << 16 | a) << n;
  }
}

TEST(PngWriter, SmallImageHasHeaderAndRowsWithFilterBytes) {
  const Bytes rgba = {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0,  // row 0
                      10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  const std::vector<Chunk> chunks = chunks_of(encode_png(rgba, 3, 2));
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  // Width 3, height 2, 8 bits per channel, colour type 6 (RGBA), then compression, filter and
  // interlace methods 0.
  EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0}));
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[2].type, "IEND");
  EXPECT_TRUE(chunks[2].data.empty());
  std::vector<std::size_t> blocks;
  // Each row is preceded by filter byte 0 (no filter), so 2 rows of 12 bytes become 26.
  Bytes want = {0};
  want.insert(want.end(), rgba.begin(), rgba.begin() + 12);
  want.push_back(0);
  want.insert(want.end(), rgba.begin() + 12, rgba.end());
  EXPECT_EQ(unstore(chunks[1].data, blocks), want);
  EXPECT_EQ(blocks, std::vector<std::size_t>{want.size()});
}

TEST(PngWriter, BigImageSplitsIntoFullStoredBlocks) {
  // 300 x 120: 120 * 1201 = 144120 raw bytes, two full blocks and the rest.
  Bytes rgba(300 * 120 * 4);
  // A period of 251 does not divide the 1200-byte row, so neighbouring rows differ and a swapped
  // or shifted row is noticed.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i % 251);
  const std::vector<Chunk> chunks = chunks_of(encode_png(rgba, 300, 120));
  ASSERT_EQ(chunks.size(), 3u);
  std::vector<std::size_t> blocks;
  const Bytes raw = unstore(chunks[1].data, blocks);
  // 65535 is the most a 16-bit block length can hold. The first block ends inside row 54, so rows
  // must carry on across blocks.
  EXPECT_EQ(blocks, (std::vector<std::size_t>{65535, 65535, 144120 - 2 * 65535}));
  ASSERT_EQ(raw.size(), 144120u);
  for (std::size_t y = 0; y < 120; ++y) {
    ASSERT_EQ(raw[y * 1201], 0) << y;
    ASSERT_EQ(std::memcmp(&raw[y * 1201 + 1], &rgba[y * 1200], 1200), 0) << y;
  }
}

TEST(PngWriter, RefusesBadSizesAndUnwritablePaths) {
  // Four bytes fit exactly one RGBA pixel; the cases below have a zero or negative side, or too
  // few or too many bytes for the size.
  const Bytes four(4);
  EXPECT_THROW(encode_png(four, 0, 1), std::invalid_argument);
  EXPECT_THROW(encode_png(four, 1, -1), std::invalid_argument);
  EXPECT_THROW(encode_png(four, 2, 1), std::invalid_argument);
  EXPECT_THROW(encode_png(Bytes(12), 1, 2), std::invalid_argument);
  EXPECT_THROW(encode_png(Bytes{}, 1, 1), std::invalid_argument);
  EXPECT_NO_THROW(encode_png(four, 1, 1));
  EXPECT_THROW(write_png("/nonexistent-folder/x.png", four, 1, 1), std::runtime_error);
}

}  // namespace
}  // namespace vx::render
