// Picture files decoded into plain CPU records, with no device involved: BMP
// (palette and 24-bit pixels our own, in the Windows and the OS/2 1.x and 2.x
// header forms; 16- and 32-bit pixels through stb_image) and DDS (our own header reader; uncompressed 32-, 24- and
// 16-bit masks, and DXT1/3/5 decoded with libsquish). Every picture becomes
// 32-bit ARGB. A DDS's own mip levels are kept; the device makes the rest.
//
//   Image img;
//   if (loadImageFile("./datlib/bb/smoke.dds", img)) gfx->createTexture(img, 0);
//
// Readers fail (return 0, the image left as it was) on anything they cannot read
// safely: truncated data, unknown formats, DX10 headers, cube maps, volumes,
// and sides larger than IMAGE_MAX_SIDE, refused before anything is allocated;
// BMP palette files with a pixel naming an entry past the palette (as the
// header counts it and as the file holds it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t IMAGE_MAX_SIDE = 4096;
constexpr int IMAGE_MAX_LEVELS = 13;  // 4096 down to 1

struct ImageLevel {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;  // width * height pixels, row 0 at the top, 0xAARRGGBB
};

struct Image {
  std::vector<ImageLevel> levels;  // level 0 is the full picture; empty when nothing loaded
  uint32_t width() const { return levels.empty() ? 0 : levels[0].width; }
  uint32_t height() const { return levels.empty() ? 0 : levels[0].height; }
};

// Decodes from memory; the format is chosen by the leading bytes ("DDS " or "BM").
int decodeImage(const uint8_t* data, size_t size, Image& out);
int decodeBmp(const uint8_t* data, size_t size, Image& out);
int decodeDds(const uint8_t* data, size_t size, Image& out);
// Reads a whole file (at most 64 MiB) and decodes it; where the exact path does
// not exist, a file whose name differs only in letter case is taken.
int loadImageFile(const char* path, Image& out);

// Makes the image hold exactly `levels` levels (0, or more than the full chain
// has, = the full chain down to 1 by 1): existing levels up to that count are
// kept, the missing ones are made from the last with a linear (2 by 2 box)
// filter, and levels beyond the count are dropped. An odd side's last row or
// column is folded into the final block rather than lost.
void buildMipChain(Image& image, uint32_t levels);
