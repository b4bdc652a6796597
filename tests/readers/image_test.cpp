// Picture readers: BMP alpha rules and orientation, every DDS pixel format
// with a texel read back, kept mip levels, refusals, the mip filter and the
// case-insensitive lookup of picture files.
#include "readers/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/readers/image_files.h"

namespace {

// A file that does not open gives an empty vector, the same as an empty file.
Bytes readFileBytes(const std::string& path) {
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  // c is an int so that a byte of 0xFF stays distinct from EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(uint8_t(c));
  std::fclose(f);
  return b;
}

// ---- BMP ----------------------------------------------------------------

constexpr uint32_t ARGB_MASKS[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// Both pixel arrays run top row first whatever the file's row order. The input is the raw 32-bit
// value makeBmp stores, low byte first, and the masks decide which byte is which channel; the
// expected value is 0xAARRGGBB.
struct BmpCase {
  const char* name;
  BmpSpec spec;
  uint32_t pixels[4];
  uint32_t expected[4];
};
// gtest shows the case by its name.
void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.name; }

// In the 24-bit rows the top byte is never written, so the 0xFF expected there has to come from
// the reader. In rgba32Masks the raw value 0x10203040 has red 0x10, green 0x20, blue 0x30 and
// alpha 0x40, which reads as 0x40102030.
const BmpCase BMP_CASES[] = {
    {"rgb24",
     {40, 24, 0, {}, false},
     {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0},
     {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}},
    {"rgb24TopDown",
     {40, 24, 0, {}, true},
     {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0},
     {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}},
    // No alpha mask: the fourth byte is padding whatever it holds.
    {"x32FourthByteIgnored",
     {40, 32, 0, {}, false},
     {0x00102030, 0x80405060, 0x01708090, 0x7FA0B0C0},
     {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}},
    {"x32BitFieldsNoAlphaMask",
     {40, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, false},
     {0x00102030, 0x80405060, 0x01708090, 0x7FA0B0C0},
     {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}},
    {"x32V5UncompressedMaskIgnored",
     {124, 32, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, false},
     {0x00102030, 0x80405060, 0x01708090, 0x7FA0B0C0},
     {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}},
    {"x32V4ZeroAlphaMask",
     {108, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, false},
     {0x00102030, 0x80405060, 0x01708090, 0x7FA0B0C0},
     {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}},
    // A declared alpha mask: alpha as stored.
    {"a32V4",
     {108, 32, 3, {ARGB_MASKS[0], ARGB_MASKS[1], ARGB_MASKS[2], ARGB_MASKS[3]}, false},
     {0x00102030, 0x80405060, 0x01708090, 0xFFA0B0C0},
     {0x00102030, 0x80405060, 0x01708090, 0xFFA0B0C0}},
    {"a32V5TopDown",
     {124, 32, 3, {ARGB_MASKS[0], ARGB_MASKS[1], ARGB_MASKS[2], ARGB_MASKS[3]}, true},
     {0x00102030, 0x80405060, 0x01708090, 0xFFA0B0C0},
     {0x00102030, 0x80405060, 0x01708090, 0xFFA0B0C0}},
    // Every alpha 0 with a declared mask stays transparent.
    {"a32AllTransparent",
     {124, 32, 3, {ARGB_MASKS[0], ARGB_MASKS[1], ARGB_MASKS[2], ARGB_MASKS[3]}, false},
     {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0},
     {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0}},
    // Channels in other places: alpha in the low byte.
    {"rgba32Masks",
     {124, 32, 3, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}, false},
     {0x10203040, 0x50607080, 0x90A0B0C0, 0xD0E0F000},
     {0x40102030, 0x80506070, 0xC090A0B0, 0x00D0E0F0}},
};

class BmpDecode : public testing::TestWithParam<BmpCase> {};

// decodeImage gets bytes and a size but no file name, so it has to recognise the format from the
// content.
TEST_P(BmpDecode, PixelsAndAlpha) {
  const BmpCase& c = GetParam();
  const Bytes file = makeBmp(c.spec, c.pixels);
  Image img;
  ASSERT_EQ(decodeImage(file.data(), file.size(), img), 1);
  ASSERT_EQ(img.levels.size(), 1u);
  ASSERT_EQ(img.width(), 2u);
  ASSERT_EQ(img.height(), 2u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(img.levels[0].argb[i], c.expected[i]) << "pixel " << i;
}

// The case name becomes part of the test's name, where gtest takes letters, digits and underscores
// and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, BmpDecode, testing::ValuesIn(BMP_CASES),
                         [](const testing::TestParamInfo<BmpCase>& i) { return std::string(i.param.name); });

TEST(BmpRefusal, TruncatedOversizedAndBroken) {
  const uint32_t px[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
  // The good file has 54 bytes of headers and two rows of 8 bytes (6 of pixels, 2 of padding), 70
  // in all. Each refusal below changes a fresh copy of it, while img keeps the picture decoded
  // here.
  const Bytes good = makeBmp({40, 24, 0, {}, false}, px);
  Image img;
  ASSERT_EQ(decodeBmp(good.data(), good.size(), img), 1);

  Bytes shortFile(good.begin(), good.end() - 1);
  EXPECT_EQ(decodeBmp(shortFile.data(), shortFile.size(), img), 0) << "last byte missing";

  Bytes wide = good;
  // Byte 18 holds the width: 14 bytes of file header, then the 4-byte header size.
  set32(wide, 18, 4097);
  EXPECT_EQ(decodeBmp(wide.data(), wide.size(), img), 0) << "4097 wide";
  Bytes tall = good;
  // Byte 22 holds the height, and a negative height means the top row is stored first.
  set32(tall, 22, uint32_t(-4097));
  EXPECT_EQ(decodeBmp(tall.data(), tall.size(), img), 0) << "4097 tall, top-down";
  Bytes minHeight = good;
  // This is -2147483648, which has no positive counterpart in 32 bits, so it cannot simply be
  // negated to get a row count.
  set32(minHeight, 22, 0x80000000u);
  EXPECT_EQ(decodeBmp(minHeight.data(), minHeight.size(), img), 0) << "most negative height";
  Bytes rle = good;
  // Byte 30 holds the compression; 1 is 8-bit run-length coding.
  set32(rle, 30, 1);
  EXPECT_EQ(decodeBmp(rle.data(), rle.size(), img), 0) << "run-length compression";
  // Refusals leave the image as it was.
  EXPECT_EQ(img.width(), 2u);
}

// Palette files: a 2 by 2 picture of palette indices (top row first) with
// `entries` palette entries written, `used` in the header's colour count (0:
// as many as the pixel size allows). Entry k is 0xFF000000 | paletteColour(k).
struct PaletteSpec {
  uint32_t headerSize;  // 40; 12 for the OS/2 1.x header with 3-byte entries; 16 or 64 for OS/2 2.x
  uint32_t bpp;         // 1, 4 or 8
  // Written for the 40- and 64-byte headers; the 12- and 16-byte forms end before this field.
  uint32_t used;
  // Sets how many entries are really in the file and so where the pixels start. It may differ from
  // the declared count in either direction.
  uint32_t entries;
  // Each index must fit in bpp bits, or packing would spill it into the neighbouring pixel.
  uint8_t indices[4];
};

// Green, 255 - k, differs for all 256 entries, so a wrong index always shows as a wrong colour.
// Entry 7 is 0x71F815. From k = 16 on, red carries past bit 23: entry 200 gives 0xC813758, where
// the leading 0xC is not written to the file and vanishes under the 0xFF alpha in the comparison.
uint32_t paletteColour(uint32_t k) { return (k * 16 + 1) << 16 | (255 - k) << 8 | (k * 3 & 0xFF); }

// Lays out the file header, one of four header forms, the palette and the pixels, in that order.
// Nothing is checked here, so a spec may describe a palette too short for its indices; that is how
// the refused cases are made.
Bytes makePaletteBmp(const PaletteSpec& s) {
  const uint32_t w = 2, h = 2;
  // Rows are padded to whole 32-bit words. Two pixels of 1, 4 or 8 bits take at most 16 bits, so
  // the stride is 4 here.
  const uint32_t stride = (w * s.bpp + 31) / 32 * 4;
  const uint32_t entryBytes = s.headerSize == 12 ? 3 : 4;
  // The offset follows the entries written, not the count declared: three 3-byte entries after a
  // 12-byte header put the pixels at 14 + 12 + 9 = 35. For headers without a colour count this gap
  // is what tells how many entries there are.
  const uint32_t offset = 14 + s.headerSize + s.entries * entryBytes;
  Bytes b = {'B', 'M'};
  put32(b, offset + stride * h);
  put32(b, 0);
  put32(b, offset);
  put32(b, s.headerSize);
  if (s.headerSize == 12) {
    // This form has 16-bit sides: with the size field, 4 + 2 + 2 + 2 + 2 = 12 bytes.
    put16(b, w);
    put16(b, h);
    put16(b, 1);
    put16(b, s.bpp);
  } else if (s.headerSize == 16) {
    // The same fields with 32-bit sides make 16 bytes, and the header stops after the pixel size.
    put32(b, w);
    put32(b, h);
    put16(b, 1);
    put16(b, s.bpp);
  } else {
    // The 64-byte header shares its first 40 bytes with the 40-byte one, so both are written here
    // and the longer one is then padded.
    put32(b, w);
    put32(b, h);
    put16(b, 1);
    put16(b, s.bpp);
    put32(b, 0);
    put32(b, stride * h);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, s.used);
    put32(b, 0);
    // OS/2 2.x: units, reserved, recording, rendering, two sizes, colour
    // encoding and an identifier, all 0.
    while (b.size() < 14 + s.headerSize) b.push_back(0);
  }
  for (uint32_t k = 0; k < s.entries; ++k) {
    const uint32_t c = paletteColour(k);
    // Entries are stored blue, green, red.
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
    b.push_back(uint8_t(c >> 16));
    // The fourth byte is 0, yet the tests expect opaque colours, so it must not be taken as alpha.
    if (entryBytes == 4) b.push_back(0);
  }
  for (uint32_t row = 0; row < h; ++row) {
    const uint32_t y = h - 1 - row;  // bottom row first
    Bytes bits(stride, 0);
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t bit = x * s.bpp;
      // The leftmost pixel takes the highest bits of its byte. Indices 15 and 0 at 4 bits are
      // shifted by 4 and 0 and give 0xF0; indices 0 and 1 at 1 bit are shifted by 7 and 6 and give
      // 0x40. At 8 bits the shift is 0 and each index has its own byte.
      bits[bit / 8] |= uint8_t(s.indices[y * w + x] << (8 - s.bpp - bit % 8));
    }
    b.insert(b.end(), bits.begin(), bits.end());
  }
  return b;
}

struct PaletteCase {
  const char* name;
  PaletteSpec spec;
  // The value decodeImage must return: 1 when the picture loads, 0 when it is refused.
  int loads;
};
// gtest shows the case by its name.
void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

// What counts is whether the indices used stay within the entries both declared and written, not
// whether the palette is complete. pal4FewerWrittenThanDeclaredUsedWithin declares 16 and writes
// 3, but its highest index is 2, so it loads. pal8IndexPastTheDeclaredCount writes 4 and declares
// 2, so index 3 is refused although its bytes are there. A count of 300 at 4 bits is no error,
// since those pixels cannot reach past entry 15.
const PaletteCase PALETTE_CASES[] = {
    {"pal8FullPalette", {40, 8, 0, 256, {0, 7, 200, 255}}, 1},
    {"pal8ShortPaletteUsedWithin", {40, 8, 4, 4, {0, 1, 2, 3}}, 1},
    {"pal4FewerWrittenThanDeclaredUsedWithin", {40, 4, 0, 3, {0, 1, 2, 1}}, 1},
    {"pal4CountAboveWhatTheBitsReach", {40, 4, 300, 16, {15, 0, 9, 1}}, 1},
    {"pal1TwoEntries", {40, 1, 2, 2, {0, 1, 1, 0}}, 1},
    // OS/2 1.x: 3-byte entries, as many as fit between header and pixels.
    {"os2Pal8", {12, 8, 0, 256, {0, 1, 254, 255}}, 1},
    {"os2Pal4", {12, 4, 0, 16, {15, 0, 9, 1}}, 1},
    {"os2Pal1", {12, 1, 0, 2, {0, 1, 1, 0}}, 1},
    {"os2Pal8ShortPaletteUsedWithin", {12, 8, 0, 5, {4, 0, 3, 2}}, 1},
    // OS/2 2.x, whole and short: 4-byte entries.
    {"os2v2Pal8", {64, 8, 0, 256, {0, 7, 200, 255}}, 1},
    {"os2v2Pal4CountWithin", {64, 4, 3, 16, {2, 0, 1, 2}}, 1},
    {"os2v2ShortPal1", {16, 1, 0, 2, {1, 0, 0, 1}}, 1},
    {"os2v2ShortPal4FewerWritten", {16, 4, 0, 6, {5, 4, 0, 3}}, 1},
    // Refused: palette entries the file never wrote would be read.
    {"os2Pal4IndexPastTheEntriesWritten", {12, 4, 0, 3, {0, 1, 2, 5}}, 0},
    {"os2Pal1OneEntryASetBit", {12, 1, 0, 1, {0, 1, 0, 0}}, 0},
    {"os2v2ShortPal8IndexPastTheEntriesWritten", {16, 8, 0, 4, {0, 1, 2, 7}}, 0},
    {"os2v2Pal8IndexPastTheDeclaredCount", {64, 8, 2, 4, {0, 1, 3, 1}}, 0},
    {"pal8IndexPastAShortPalette", {40, 8, 2, 2, {0, 1, 5, 1}}, 0},
    {"pal4IndexPastTheEntriesWritten", {40, 4, 0, 4, {0, 1, 2, 9}}, 0},
    {"pal1OneEntryASetBit", {40, 1, 1, 1, {0, 0, 0, 1}}, 0},
    {"pal8IndexPastTheDeclaredCount", {40, 8, 2, 4, {0, 1, 3, 1}}, 0},
    {"pal8NoEntries", {40, 8, 0, 0, {0, 0, 0, 0}}, 0},
};

class BmpPalette : public testing::TestWithParam<PaletteCase> {};

TEST_P(BmpPalette, IndicesWithinThePaletteOrRefused) {
  const PaletteCase& c = GetParam();
  const Bytes file = makePaletteBmp(c.spec);
  Image img;
  img.levels.resize(1);
  // No file here is 7 wide, so finding 7 after a refusal shows that the image was not touched.
  img.levels[0].width = 7;
  ASSERT_EQ(decodeImage(file.data(), file.size(), img), c.loads);
  // Holds on both paths: a refusal keeps the one level set up above, and a load replaces it
  // instead of adding a second.
  ASSERT_EQ(img.levels.size(), 1u);
  if (!c.loads) {
    EXPECT_EQ(img.width(), 7u) << "a refusal leaves the image as it was";
    return;
  }
  ASSERT_EQ(img.width(), 2u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(img.levels[0].argb[i], 0xFF000000u | paletteColour(c.spec.indices[i])) << "pixel " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpPalette, testing::ValuesIn(PALETTE_CASES),
                         [](const testing::TestParamInfo<PaletteCase>& i) { return std::string(i.param.name); });

TEST(BmpPalette, BitFieldsOnPalettePixelsAndAPaletteOverThePixelsRefused) {
  Bytes file = makePaletteBmp({40, 8, 4, 4, {0, 1, 2, 3}});
  Image img;
  ASSERT_EQ(decodeBmp(file.data(), file.size(), img), 1);
  Bytes fields = file;
  // Compression 3 means bit fields, which describe channels inside a pixel; a palette pixel holds
  // an index and has none.
  set32(fields, 30, 3);
  EXPECT_EQ(decodeBmp(fields.data(), fields.size(), img), 0) << "bit fields on 8-bit pixels";
  // The four entries fill bytes 54 to 69, so pixels starting at 62 would leave room for two of
  // them.
  Bytes overlap = file;
  set32(overlap, 10, 14 + 40 + 8);  // pixels start inside the four entries
  EXPECT_EQ(decodeBmp(overlap.data(), overlap.size(), img), 0) << "offset inside the declared palette";
}

// The OS/2 headers take no bit fields (OS/2's compression 3 is a Huffman
// code), no run-length pixels, no 16- or 32-bit pixels, and one plane, as
// every header does.
TEST(BmpPalette, Os2FormsRefusedWhereMalformedOrCompressed) {
  struct Case {
    const char* name;
    PaletteSpec spec;
    size_t at;  // the byte to change, counted from the start of the file
    // The value is written low byte first over this many bytes, so a 16-bit field is changed
    // without touching the one after it.
    uint32_t value, bytes;
  };
  // The place of a field depends on the header. Planes and pixel size are at 26 and 28 after
  // 32-bit sides, but at 22 and 24 in the 12-byte form, whose sides are 16-bit. Compression, where
  // there is one, is at 30.
  const Case cases[] = {
      {"OS/2 2.x compression 3 (Huffman)", {64, 8, 0, 4, {0, 1, 2, 3}}, 30, 3, 4},
      {"OS/2 2.x run-length", {64, 8, 0, 4, {0, 1, 2, 3}}, 30, 1, 4},
      {"OS/2 2.x 16-bit pixels", {64, 8, 0, 4, {0, 1, 2, 3}}, 28, 16, 2},
      {"OS/2 2.x two planes", {16, 4, 0, 4, {0, 1, 2, 3}}, 26, 2, 2},
      {"OS/2 1.x two planes", {12, 8, 0, 4, {0, 1, 2, 3}}, 22, 2, 2},
      {"OS/2 1.x 32-bit pixels", {12, 8, 0, 4, {0, 1, 2, 3}}, 24, 32, 2},
      {"Windows two planes", {40, 8, 0, 4, {0, 1, 2, 3}}, 26, 2, 2},
  };
  for (const Case& c : cases) {
    Bytes file = makePaletteBmp(c.spec);
    Image img;
    // The unchanged file has to load first, so that the refusal below can be put down to the one
    // changed field.
    ASSERT_EQ(decodeBmp(file.data(), file.size(), img), 1) << c.name << ", before the change";
    for (uint32_t i = 0; i < c.bytes; ++i) file[c.at + i] = uint8_t(c.value >> (8 * i));
    EXPECT_EQ(decodeBmp(file.data(), file.size(), img), 0) << c.name;
  }
}

// Files a common image tool wrote in the OS/2 1.x form (BMP2: the 12-byte
// header, 3-byte palette entries) at 1, 4, 8 and 24 bits a pixel, each from
// a PPM beside it (tests/data/readers/bmp-os2/make_fixtures.sh): every pixel
// is the PPM's.
TEST(BmpPalette, Os2FilesWrittenByAnImageToolReadAsTheirSource) {
  // KM_TEST_DATA must expand to a string literal, since it is joined to the next one at compile
  // time.
  const std::string dir = KM_TEST_DATA "/readers/bmp-os2/";
  struct Case {
    const char* bmp;
    const char* ppm;
    uint32_t bpp;
  };
  const Case cases[] = {
      {"two_pal1.bmp", "two.ppm", 1},
      {"nine_pal4.bmp", "nine.ppm", 4},
      {"many_pal8.bmp", "many.ppm", 8},
      {"many_rgb24.bmp", "many.ppm", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bmp);
    const Bytes bmp = readFileBytes(dir + c.bmp);
    const Bytes ppm = readFileBytes(dir + c.ppm);
    // 14 + 12 = 26 bytes are the two headers, so bytes 14 and 24 can be read below.
    ASSERT_GT(bmp.size(), 26u);
    EXPECT_EQ(bmp[14], 12) << "the OS/2 1.x header";
    EXPECT_EQ(bmp[24], c.bpp);
    // "P6 W H 255\n", then the pixels, red, green, blue, top row first.
    unsigned w = 0, h = 0, max = 0;
    // Filled by %n with the number of characters read so far. %n is not counted in sscanf's
    // result, which is why 3 is expected from four outputs.
    int header = 0;
    ASSERT_EQ(std::sscanf(reinterpret_cast<const char*>(ppm.data()), "P6 %u %u %u%n", &w, &h, &max, &header), 3);
    // One whitespace byte separates the header from the pixels. For \"P6 2 2 255\" header is 10
    // and the pixels start at 11.
    const size_t at = size_t(header) + 1;
    // An exact size keeps the pixel indexing below inside the file and catches a header measured
    // wrongly.
    ASSERT_EQ(ppm.size(), at + 3u * w * h);
    Image img;
    ASSERT_EQ(decodeBmp(bmp.data(), bmp.size(), img), 1);
    ASSERT_EQ(img.width(), w);
    ASSERT_EQ(img.height(), h);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      const uint8_t* p = &ppm[at + 3 * i];
      const uint32_t want = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      // ASSERT stops at the first wrong pixel, where EXPECT would report each one in the picture.
      ASSERT_EQ(img.levels[0].argb[i], want) << "pixel " << i % w << ", " << i / w;
    }
  }
}

// ---- DDS ----------------------------------------------------------------

struct DdsCase {
  const char* name;
  DdsFormat format;
  Bytes data;  // the one 4 by 4 level (uncompressed: 2 by 1 pixels)
  uint32_t w, h;
  // Must lie inside w by h, as it indexes the decoded level directly.
  uint32_t texel[2];  // x, y of the texel read back
  uint32_t expected;
};
// gtest shows the case by its name.
void PrintTo(const DdsCase& c, std::ostream* os) { *os << c.name; }

// Writes the low bytesEach bytes of each value, lowest first: 0xC0A0E0 in 3 bytes becomes E0 A0
// C0, and 0xF81F in 2 becomes 1F F8.
Bytes pixels(std::initializer_list<uint32_t> values, int bytesEach) {
  Bytes b;
  for (uint32_t v : values)
    for (int i = 0; i < bytesEach; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

// One DXT colour block: colours 0 and 1 in 5:6:5, then 2-bit indices, row 0
// in the low byte.
Bytes colorBlock(uint16_t c0, uint16_t c1, const uint8_t rows[4]) {
  // A block is 8 bytes: two colours of 2 bytes and four index rows of 1. Within a row the leftmost
  // texel has the lowest two bits, so 0x04 gives index 1 to texel 1 and index 0 to the rest. The
  // tests use indices 0 and 1, which are the stored colours themselves, so no blended colour is
  // compared.
  Bytes b;
  put16(b, c0);
  put16(b, c1);
  for (int i = 0; i < 4; ++i) b.push_back(rows[i]);
  return b;
}
// a is a copy, so the caller's left-hand bytes stay as they were and the result may be assigned
// back to them.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Texel (1, 0) has index 1 (colour 1), every other texel index 0 (colour 0).
const uint8_t ROWS_TEXEL_1_0[4] = {0x04, 0, 0, 0};
// The same index byte in the third row: texel (1, 2) has index 1.
const uint8_t ROWS_TEXEL_1_2[4] = {0, 0, 0x04, 0};
const uint8_t ROWS_NONE[4] = {0, 0, 0, 0};

// Each row pairs a format with hand-made data and one texel whose value can be worked out from the
// masks or the block. The other texels differ from it where a mix-up of position or channel should
// show.
std::vector<DdsCase> ddsCases() {
  const DdsFormat a8r8g8b8 = {PF_RGB | PF_ALPHAPIXELS, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
  const DdsFormat x8r8g8b8 = {PF_RGB, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}};
  const DdsFormat a8b8g8r8 = {PF_RGB | PF_ALPHAPIXELS, 0, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}};
  const DdsFormat r8g8b8 = {PF_RGB, 0, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0}};
  // Narrow channels have to widen to the full 0 to 255 range. In R5G6B5Green, 0x0400 holds green
  // 32 of 63; repeating its top bits gives 128 + 2 = 130, the 0x82 expected. A plain shift would
  // give 0x80.
  const DdsFormat r5g6b5 = {PF_RGB, 0, 16, {0xF800, 0x07E0, 0x001F, 0}};
  const DdsFormat a1r5g5b5 = {PF_RGB | PF_ALPHAPIXELS, 0, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}};
  // A 4-bit channel widens by repeating its digit: 0x84C2 has alpha 8, red 4, green C and blue 2,
  // giving 0x8844CC22.
  const DdsFormat a4r4g4b4 = {PF_RGB | PF_ALPHAPIXELS, 0, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}};
  const DdsFormat dxt1 = {PF_FOURCC, fourCC("DXT1"), 0, {}};
  const DdsFormat dxt3 = {PF_FOURCC, fourCC("DXT3"), 0, {}};
  const DdsFormat dxt5 = {PF_FOURCC, fourCC("DXT5"), 0, {}};

  // DXT3: explicit 4-bit alpha, texel (1, 0) 0x8 (-> 0x88), others 0xF.
  Bytes dxt3Alpha = {0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // DXT5: alpha 0 = 255, alpha 1 = 0; texel (1, 0) index 1 (-> 0), others 0 (-> 255).
  Bytes dxt5Alpha = {255, 0, 0x08, 0, 0, 0, 0, 0};
  // In the 6 by 3 picture, texel (5, 2) falls in the second block at column 1, row 2, the one
  // place with index 1, so it is blue; its neighbour (4, 2) is red. In the DXT3 alpha, the low
  // half of a byte belongs to the left texel, so 0x8F gives texel 0 the F and texel 1 the 8. DXT5
  // alpha indices are 3 bits wide, so 0x08 is index 1 for texel 1.
  return {
      {"A8R8G8B8", a8r8g8b8, pixels({0x11223344, 0x80C0A0E0}, 4), 2, 1, {1, 0}, 0x80C0A0E0},
      {"X8R8G8B8", x8r8g8b8, pixels({0x11223344, 0x00C0A0E0}, 4), 2, 1, {1, 0}, 0xFFC0A0E0},
      {"A8B8G8R8", a8b8g8r8, pixels({0x11223344, 0x80E0A0C0}, 4), 2, 1, {1, 0}, 0x80C0A0E0},
      {"R8G8B8", r8g8b8, pixels({0x223344, 0xC0A0E0}, 3), 2, 1, {1, 0}, 0xFFC0A0E0},
      {"R5G6B5", r5g6b5, pixels({0x0000, 0xF81F}, 2), 2, 1, {1, 0}, 0xFFFF00FF},
      {"R5G6B5Green", r5g6b5, pixels({0x0000, 0x0400}, 2), 2, 1, {1, 0}, 0xFF008200},
      {"A1R5G5B5", a1r5g5b5, pixels({0x8000, 0x7C1F}, 2), 2, 1, {1, 0}, 0x00FF00FF},
      {"A1R5G5B5Opaque", a1r5g5b5, pixels({0x7C1F, 0x83E0}, 2), 2, 1, {1, 0}, 0xFF00FF00},
      {"A4R4G4B4", a4r4g4b4, pixels({0x0000, 0x84C2}, 2), 2, 1, {1, 0}, 0x8844CC22},
      {"DXT1", dxt1, colorBlock(0xF800, 0x001F, ROWS_TEXEL_1_0), 4, 4, {1, 0}, 0xFF0000FF},
      {"DXT1Other", dxt1, colorBlock(0xF800, 0x001F, ROWS_TEXEL_1_0), 4, 4, {2, 3}, 0xFFFF0000},
      // 6 by 3: two blocks, each cut at the picture's edge.
      {"DXT1PartialBlocks",
       dxt1,
       concat(colorBlock(0xF800, 0x001F, ROWS_NONE), colorBlock(0xF800, 0x001F, ROWS_TEXEL_1_2)),
       6,
       3,
       {5, 2},
       0xFF0000FF},
      {"DXT1PartialBlocksOther",
       dxt1,
       concat(colorBlock(0xF800, 0x001F, ROWS_NONE), colorBlock(0xF800, 0x001F, ROWS_TEXEL_1_2)),
       6,
       3,
       {4, 2},
       0xFFFF0000},
      {"DXT3", dxt3, concat(dxt3Alpha, colorBlock(0x07E0, 0xF800, ROWS_TEXEL_1_0)), 4, 4, {1, 0}, 0x88FF0000},
      {"DXT3Other", dxt3, concat(dxt3Alpha, colorBlock(0x07E0, 0xF800, ROWS_TEXEL_1_0)), 4, 4, {0, 1}, 0xFF00FF00},
      {"DXT5", dxt5, concat(dxt5Alpha, colorBlock(0x001F, 0x07E0, ROWS_TEXEL_1_0)), 4, 4, {1, 0}, 0x0000FF00},
      {"DXT5Other", dxt5, concat(dxt5Alpha, colorBlock(0x001F, 0x07E0, ROWS_TEXEL_1_0)), 4, 4, {3, 3}, 0xFF0000FF},
  };
}

class DdsDecode : public testing::TestWithParam<DdsCase> {};

TEST_P(DdsDecode, TexelReadBack) {
  const DdsCase& c = GetParam();
  const Bytes file = concat(makeDdsHeader(c.w, c.h, 1, c.format), c.data);
  Image img;
  ASSERT_EQ(decodeImage(file.data(), file.size(), img), 1);
  ASSERT_EQ(img.levels.size(), 1u);
  ASSERT_EQ(img.width(), c.w);
  ASSERT_EQ(img.height(), c.h);
  // Levels are stored row by row without padding: texel (5, 2) of a picture 6 wide is element 2 *
  // 6 + 5 = 17.
  EXPECT_EQ(img.levels[0].argb[c.texel[1] * c.w + c.texel[0]], c.expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, DdsDecode, testing::ValuesIn(ddsCases()),
                         [](const testing::TestParamInfo<DdsCase>& i) { return std::string(i.param.name); });

// argbChain gives each level its own colour, so a pixel shows which level it came from and a
// rebuilt level could not pass for one read from the file.
TEST(DdsMips, OwnLevelsKept) {
  const Bytes file = argbChain(4);
  Image img;
  ASSERT_EQ(decodeDds(file.data(), file.size(), img), 1);
  ASSERT_EQ(img.levels.size(), 4u);
  // Each side halves on its own and stops at 1, so the height reaches 1 a level before the width
  // does.
  const uint32_t sizes[4][2] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(img.levels[i].width, sizes[i][0]);
    EXPECT_EQ(img.levels[i].height, sizes[i][1]);
    EXPECT_EQ(img.levels[i].argb.back(), 0xFF000000 + i + 1) << "level " << i;
  }
  // The filter completes a partial chain from the file's last level and keeps the rest.
  const Bytes partial = argbChain(2);
  // img still holds four levels from the first file, and decoding has to replace them: the old
  // last level was 0xFF000004, not the 0xFF000002 expected below.
  ASSERT_EQ(decodeDds(partial.data(), partial.size(), img), 1);
  buildMipChain(img, 0);
  ASSERT_EQ(img.levels.size(), 4u);
  EXPECT_EQ(img.levels[1].argb[0], 0xFF000002u);
  // Levels 2 and 3 are averaged down from level 1, which is 0xFF000002 throughout. Starting again
  // from level 0 would have given 0xFF000001.
  EXPECT_EQ(img.levels[3].argb[0], 0xFF000002u);
}

TEST(DdsMips, DxtChainSizesInBlocks) {
  // 8 by 8 DXT1: 4 blocks, then 1 block for each of 4x4, 2x2 and 1x1.
  Bytes file = makeDdsHeader(8, 8, 4, {PF_FOURCC, fourCC("DXT1"), 0, {}});
  // Index 0 everywhere makes each block one flat colour, its colour 0.
  const uint8_t rows[4] = {0, 0, 0, 0};
  const uint16_t colors[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  for (int b = 0; b < 4; ++b) file = concat(file, colorBlock(colors[0], 0, rows));
  // A level smaller than 4 by 4 still takes a whole 8-byte block, so the file holds 7 blocks, 56
  // bytes, after its 128-byte header. Counting bytes by pixels would put the last two levels in
  // the wrong place.
  for (int level = 1; level < 4; ++level) file = concat(file, colorBlock(colors[level], 0, rows));
  Image img;
  ASSERT_EQ(decodeDds(file.data(), file.size(), img), 1);
  ASSERT_EQ(img.levels.size(), 4u);
  // Texel 63 is the bottom right one, in the last of the four blocks.
  EXPECT_EQ(img.levels[0].argb[63], 0xFFFF0000u);
  EXPECT_EQ(img.levels[1].argb[0], 0xFF00FF00u);
  EXPECT_EQ(img.levels[2].argb[3], 0xFF0000FFu);
  EXPECT_EQ(img.levels[3].argb[0], 0xFFFFFFFFu);
  file.pop_back();
  EXPECT_EQ(decodeDds(file.data(), file.size(), img), 0) << "last block one byte short";
}

struct DdsRefusal {
  const char* name;
  // Edits a valid 8 by 4 file with one level in place: 128 bytes of header, then 128 of pixels.
  // The lambdas capture nothing, which lets them convert to this plain function pointer.
  void (*damage)(Bytes&);
};
// gtest shows the case by its name.
void PrintTo(const DdsRefusal& c, std::ostream* os) { *os << c.name; }

// Offsets count from the start of the file, the 4-byte magic included: 8 flags, 12 height, 16
// width, 24 depth, 28 mip count, 80 pixel format flags, 84 four-character code, 88 bits a pixel,
// 112 second caps word. An 8 by 4 picture has at most 4 levels, so 5 is refused for its sides. 3
// levels would suit the sides, but the file holds pixels for one.
const DdsRefusal DDS_REFUSALS[] = {
    {"dx10", [](Bytes& b) { set32(b, 80, PF_FOURCC), set32(b, 84, fourCC("DX10")); }},
    {"unknownFourCC", [](Bytes& b) { set32(b, 80, PF_FOURCC), set32(b, 84, fourCC("ATI2")); }},
    {"cubeMap", [](Bytes& b) { set32(b, 112, 0x200 | 0xFC00); }},
    {"volumeCaps", [](Bytes& b) { set32(b, 112, 0x200000); }},
    {"volumeDepth", [](Bytes& b) { set32(b, 8, 0x1007 | 0x800000), set32(b, 24, 2); }},
    {"width4097", [](Bytes& b) { set32(b, 16, 4097); }},
    {"height4097", [](Bytes& b) { set32(b, 12, 4097); }},
    {"hugeBoth", [](Bytes& b) { set32(b, 12, 0xFFFFFFFF), set32(b, 16, 0xFFFFFFFF); }},
    {"zeroWidth", [](Bytes& b) { set32(b, 16, 0); }},
    {"truncated", [](Bytes& b) { b.pop_back(); }},
    {"headerOnly", [](Bytes& b) { b.resize(128); }},
    {"shortHeader", [](Bytes& b) { b.resize(100); }},
    {"badMagic", [](Bytes& b) { b[3] = 'X'; }},
    {"badHeaderSize", [](Bytes& b) { set32(b, 4, 120); }},
    {"moreMipsThanSides", [](Bytes& b) { set32(b, 8, 0x21007), set32(b, 28, 5); }},
    {"mipsBeyondData", [](Bytes& b) { set32(b, 8, 0x21007), set32(b, 28, 3); }},
    {"eightBitRgb", [](Bytes& b) { set32(b, 88, 8); }},
    {"maskBeyondBits", [](Bytes& b) { set32(b, 88, 16); }},
};

class DdsRefuse : public testing::TestWithParam<DdsRefusal> {};

TEST_P(DdsRefuse, LeavesImageAlone) {
  Bytes file = argbChain(1);
  Image img;
  // Besides proving the file good, this fills img with a picture 8 wide, which the last check
  // expects to find still there.
  ASSERT_EQ(decodeDds(file.data(), file.size(), img), 1) << "the undamaged file";
  GetParam().damage(file);
  EXPECT_EQ(decodeDds(file.data(), file.size(), img), 0);
  EXPECT_EQ(img.width(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DdsRefuse, testing::ValuesIn(DDS_REFUSALS),
                         [](const testing::TestParamInfo<DdsRefusal>& i) { return std::string(i.param.name); });

// ---- Mip filter ---------------------------------------------------------

Image solid(uint32_t w, uint32_t h, uint32_t argb) {
  // Makes a single level, the starting point from which buildMipChain adds the smaller ones.
  Image img;
  img.levels.resize(1);
  img.levels[0].width = w;
  img.levels[0].height = h;
  img.levels[0].argb.assign(size_t(w) * h, argb);
  return img;
}

TEST(MipChain, BoxFilterAverages) {
  Image img = solid(4, 2, 0);
  // Left 2 by 2 block: four different pixels; right block: opaque white and transparent black.
  uint32_t* p = img.levels[0].argb.data();
  // A row is 4 pixels, so elements 0, 1, 4 and 5 form the left block and 2, 3, 6 and 7 the right
  // one.
  p[0] = 0xFF000000, p[1] = 0xFF0000FF, p[4] = 0xFF00FF00, p[5] = 0xFFFF0000;
  p[2] = 0xFFFFFFFF, p[3] = 0x00000000, p[6] = 0xFFFFFFFF, p[7] = 0x00000000;
  buildMipChain(img, 0);
  ASSERT_EQ(img.levels.size(), 3u);
  EXPECT_EQ(img.levels[1].width, 2u);
  EXPECT_EQ(img.levels[1].height, 1u);
  // Each colour channel is 255 in one pixel of the four: (255 + 2) / 4 = 64, or 0x40. Alpha is 255
  // in all four and stays 255.
  EXPECT_EQ(img.levels[1].argb[0], 0xFF404040u);
  // Two pixels of four are 255 in each channel: (510 + 2) / 4 = 128. Colour is not weighted by
  // alpha, or the white would have stayed 0xFF.
  EXPECT_EQ(img.levels[1].argb[1], 0x80808080u);
  EXPECT_EQ(img.levels[2].width, 1u);
  // The last level averages two pixels, as the height is already 1: colour (64 + 128 + 1) / 2 =
  // 96, or 0x60, and alpha (255 + 128 + 1) / 2 = 192, or 0xC0.
  EXPECT_EQ(img.levels[2].argb[0], 0xC0606060u);
}

// Every level against the rule written plainly, channel by channel: each
// pixel is the rounded mean of the block it covers. Random pixels and the
// channels' extremes, on sides even down to 1 and on sides that turn odd.
TEST(MipChain, EveryLevelIsTheRoundedMeanOfItsBlock) {
  struct Case {
    const char* name;
    uint32_t w, h;
    int extremes;  // pixels only 0x00 and 0xFF per channel
  } cases[] = {
      {"64 x 32", 64, 32, 0},
      {"256 x 2", 256, 2, 0},
      {"16 x 16, extremes", 16, 16, 1},
      {"12 x 20 (odd from 3 x 5)", 12, 20, 0},
      {"2 x 64", 2, 64, 1},
  };
  // A fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 rng(77);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img = solid(c.w, c.h, 0);
    for (uint32_t& p : img.levels[0].argb) {
      p = static_cast<uint32_t>(rng());
      // Keeps the lowest bit of each byte and multiplies by 255, so a byte becomes 0x00 or 0xFF.
      // No product exceeds 255, so nothing carries into the next channel.
      if (c.extremes) p = (p & 0x01010101u) * 0xFFu;
    }
    buildMipChain(img, 0);
    for (size_t l = 1; l < img.levels.size(); ++l) {
      // The source is the level above as buildMipChain left it, rounding included, so each step is
      // checked on its own and not against a mean of the full-size picture.
      const ImageLevel& src = img.levels[l - 1];
      const ImageLevel& dst = img.levels[l];
      for (uint32_t y = 0; y < dst.height; ++y) {
        for (uint32_t x = 0; x < dst.width; ++x) {
          // The blocks meet without gap or overlap, because one block's end is computed just as
          // the next one's start. Going from 5 to 2, they cover columns 0 to 1 and 2 to 4; going
          // from 3 to 1, one block covers all three. A side already at 1 gives a block one pixel
          // wide.
          const uint32_t x0 = x * src.width / dst.width, x1 = (x + 1) * src.width / dst.width;
          const uint32_t y0 = y * src.height / dst.height, y1 = (y + 1) * src.height / dst.height;
          const uint32_t n = (x1 - x0) * (y1 - y0);
          uint32_t expected = 0;
          for (int ch = 0; ch < 4; ++ch) {
            uint32_t sum = 0;
            for (uint32_t sy = y0; sy < y1; ++sy)
              for (uint32_t sx = x0; sx < x1; ++sx) sum += src.argb[sy * src.width + sx] >> (8 * ch) & 0xFF;
            // Adding half of n before dividing rounds to nearest, with halves going up. A mean of
            // bytes is at most 255, so it fits its 8 bits once shifted into place.
            expected |= (sum + n / 2) / n << (8 * ch);
          }
          ASSERT_EQ(dst.argb[y * dst.width + x], expected) << "level " << l << " at " << x << ", " << y;
        }
      }
    }
  }
}

TEST(MipChain, OddSidesKeepEveryPixel) {
  // 3 by 1 with a single bright pixel at the end: it must reach the 1 by 1 level.
  Image img = solid(3, 1, 0xFF000000);
  // The last pixel is the one that plain pairs, taken from the left, would leave out.
  img.levels[0].argb[2] = 0xFFFFFFFF;
  buildMipChain(img, 0);
  ASSERT_EQ(img.levels.size(), 2u);
  // One block covers all three pixels: (0 + 0 + 255 + 1) / 3 = 85, or 0x55, with alpha staying
  // 255. Leaving out the third pixel would have given black.
  EXPECT_EQ(img.levels[1].argb[0], 0xFF555555u);

  Image odd = solid(5, 3, 0xFF204060);
  buildMipChain(odd, 0);
  // Odd sides round down when halved: 5 goes to 2 and 3 goes to 1.
  const uint32_t sizes[3][2] = {{5, 3}, {2, 1}, {1, 1}};
  ASSERT_EQ(odd.levels.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(odd.levels[i].width, sizes[i][0]);
    EXPECT_EQ(odd.levels[i].height, sizes[i][1]);
    // A flat colour has to survive unchanged; a wrong pixel count or a read outside a block would
    // shift it.
    for (uint32_t v : odd.levels[i].argb) EXPECT_EQ(v, 0xFF204060u);
  }
}

TEST(MipChain, LevelCounts) {
  struct Case {
    // levels is the number asked for, with 0 meaning down to 1 by 1; expected counts the full-size
    // level too. The longer side decides: 256 halves 8 times to reach 1, so there are 9 levels,
    // and asking for 20 gives no more. 7 goes 7, 3, 1, which makes 3.
    uint32_t w, h, levels, expected;
  } cases[] = {{256, 64, 0, 9}, {256, 64, 3, 3}, {256, 64, 20, 9}, {1, 1, 0, 1}, {1, 4096, 0, 13}, {7, 7, 0, 3}};
  for (const Case& c : cases) {
    Image img = solid(c.w, c.h, 0xFFFFFFFF);
    buildMipChain(img, c.levels);
    EXPECT_EQ(img.levels.size(), c.expected) << c.w << "x" << c.h << " asking " << c.levels;
    // The last level sits expected - 1 halvings down: 256 wide with 3 levels ends at 64. The max
    // covers 1 by 4096, where the shift alone would give 0.
    EXPECT_EQ(img.levels.back().width, std::max(1u, c.w >> (c.expected - 1)));
  }
  // An image without levels has nothing to start from and must stay empty.
  Image empty;
  buildMipChain(empty, 0);
  EXPECT_TRUE(empty.levels.empty());
}

// ---- Files and the device ------------------------------------------------

TEST(TextureFile, NameDifferingInCaseIsFound) {
  // The folder is deleted when dir goes out of scope, so dir has to outlive the loads below.
  ScratchDir dir;
  // The temporary vector lives until the whole statement ends, so its data() stays valid while
  // makeBmp reads it.
  dir.write("Model/W_MG.bmp", makeBmp({40, 24, 0, {}, false}, std::vector<uint32_t>(4, 0xFF445566).data()));
  Image img;
  // The folder, the name and the extension all differ in case from what was written.
  EXPECT_EQ(loadImageFile((dir.path / "model/w_mg.BMP").c_str(), img), 1);
  EXPECT_EQ(img.levels[0].argb[0], 0xFF445566u);
  // One extra character is enough to miss: the lookup forgives letter case, not a name that is
  // merely close.
  EXPECT_EQ(loadImageFile((dir.path / "model/w_mg2.bmp").c_str(), img), 0);
}

}  // namespace
