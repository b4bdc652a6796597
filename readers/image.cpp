#include "readers/image.h"

#include <squish.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "readers/file_read.h"
#include "readers/mesh_data.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS IMAGE_MAX_SIDE
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include "stb_image.h"
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

uint32_t readU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t readU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A channel described by a bit mask, widened to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;  // mask >> shift
};

Channel makeChannel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  c.max = mask >> c.shift;
  return c;
}

uint32_t expandChannel(const Channel& c, uint32_t pixel, uint32_t absent) {
  if (c.mask == 0) return absent;
  uint64_t v = (pixel & c.mask) >> c.shift;
  if (c.max == 255) return uint32_t(v);  // (255 v + 127) / 255 is v itself
  return uint32_t((v * 255 + c.max / 2) / c.max);
}

uint32_t levelCountForSize(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  for (uint32_t s = w > h ? w : h; s > 1; s >>= 1) ++n;
  return n;
}

// ---- BMP ----------------------------------------------------------------

// What the header says about a BMP, read before any pixel is, so that sizes
// and truncation are checked up front and 32-bit alpha follows the header.
struct BmpInfo {
  uint32_t width = 0, height = 0;
  uint32_t headerSize = 0, offset = 0, bpp = 0, compression = 0;
  uint32_t alphaMask = 0;    // nonzero only when the header declares one for 32-bit pixels
  uint32_t paletteSize = 0;  // entries for 1-, 4- and 8-bit pixels
  uint32_t entryBytes = 4;   // bytes of one palette entry: 3 after the 12-byte header
  int bottomUp = 1;
};

// The header forms, told apart by their size: 12 is the core header of OS/2
// 1.x (16-bit sides, 3-byte palette entries); 16 and 64 are the OS/2 2.x
// header, short or whole (the 40-byte layout, then OS/2's own fields; in the
// short form everything past the bit count is 0); 40, 56, 108 and 124 are
// the Windows ones.
bool isOs2Header(uint32_t hsz) { return hsz == 12 || hsz == 16 || hsz == 64; }

// Every pixel of a palette picture names an entry the file has: the palette
// is read into a table of 256, so an index past what was written would take
// colours from memory the file never filled.
int indicesWithinPalette(const uint8_t* data, const BmpInfo& info) {
  const uint64_t stride = (uint64_t(info.width) * info.bpp + 31) / 32 * 4;
  const uint32_t perByte = 8 / info.bpp, mask = (1u << info.bpp) - 1;
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint8_t* row = data + info.offset + y * stride;
    for (uint32_t x = 0; x < info.width; ++x) {
      const uint32_t shift = 8 - info.bpp * (x % perByte + 1);
      if (((row[x / perByte] >> shift) & mask) >= info.paletteSize) return 0;
    }
  }
  return 1;
}

int readBmpHeader(const uint8_t* data, size_t size, BmpInfo& info) {
  if (size < 2 || data[0] != 'B' || data[1] != 'M') return failRead("not a BMP picture");
  if (size < 18) return failRead("a BMP cut short in its header");
  info.offset = readU32(data + 10);
  const uint32_t hsz = readU32(data + 14);
  if (hsz != 12 && hsz != 16 && hsz != 40 && hsz != 56 && hsz != 64 && hsz != 108 && hsz != 124)
    return failRead("a BMP with an unknown %u-byte header", hsz);
  if (size < 14 + size_t(hsz)) return failRead("a BMP cut short in its header");
  info.headerSize = hsz;
  const uint8_t* h = data + 14;
  int64_t width, height;
  uint32_t planes;
  if (hsz == 12) {
    width = readU16(h + 4);
    height = readU16(h + 6);
    planes = readU16(h + 8);
    info.bpp = readU16(h + 10);
    info.entryBytes = 3;
  } else {
    width = int32_t(readU32(h + 4));
    height = int32_t(readU32(h + 8));
    planes = readU16(h + 12);
    info.bpp = readU16(h + 14);
    info.compression = hsz > 16 ? readU32(h + 16) : 0;
  }
  if (planes != 1) return failRead("a BMP of %u planes", planes);
  if (height < 0) {
    info.bottomUp = 0;
    height = -height;
  }
  if (width <= 0 || height <= 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
    return failRead("a BMP of %lld x %lld pixels (sides 1 to %u)", static_cast<long long>(width),
                    static_cast<long long>(height), IMAGE_MAX_SIDE);
  info.width = uint32_t(width);
  info.height = uint32_t(height);
  if (info.bpp != 1 && info.bpp != 4 && info.bpp != 8 && info.bpp != 16 && info.bpp != 24 && info.bpp != 32)
    return failRead("a BMP of %u bits a pixel", info.bpp);
  // Only uncompressed and bit-field pixels (run-length and embedded formats are
  // not read); bit fields describe 16- and 32-bit pixels only. OS/2 knows no
  // bit fields (its 3 is a Huffman code) and no 16- or 32-bit pixels.
  if (info.compression != 0 && info.compression != 3) return failRead("a compressed BMP");
  if (info.compression == 3 && isOs2Header(hsz)) return failRead("a compressed BMP");
  if (info.compression == 3 && info.bpp != 16 && info.bpp != 32)
    return failRead("a BMP with bit fields it cannot have");
  if (isOs2Header(hsz) && (info.bpp == 16 || info.bpp == 32))
    return failRead("an OS/2 BMP of %u bits a pixel", info.bpp);
  // The alpha mask lives in the header from the 56-byte version on, and only
  // counts together with explicit bit fields.
  if (info.bpp == 32 && info.compression == 3 && hsz >= 56) info.alphaMask = readU32(h + 52);
  // Every row is there: the pixels from the offset on fill the whole picture.
  const uint64_t stride = (uint64_t(info.width) * info.bpp + 31) / 32 * 4;
  if (info.offset < 14 + hsz) return failRead("a BMP whose pixels start inside its header");
  const uint64_t needed = uint64_t(info.offset) + stride * info.height;
  if (needed > size)
    return failRead("cut short: %u x %u pixels need %llu bytes, the file holds %zu", info.width, info.height,
                    static_cast<unsigned long long>(needed), size);
  if (info.bpp <= 8) {
    // The palette: as many entries as the header counts (0: all the pixel
    // size can name; the core header has no count), of those as many as fit
    // between header and pixels.
    const uint32_t named = 1u << info.bpp;
    const uint32_t used = hsz > 16 ? readU32(h + 32) : 0;
    const uint32_t declared = used == 0 || used > named ? named : used;
    const uint32_t written = (info.offset - 14 - hsz) / info.entryBytes;
    info.paletteSize = declared < written ? declared : written;
    if (info.paletteSize == 0 || !indicesWithinPalette(data, info))
      return failRead("a palette BMP with pixels past its palette");
  }
  return 1;
}

// Palette and 24-bit pixels, read here in every header form: rows padded to
// 4 bytes, the bottom row first unless the height is negative, a palette
// entry blue, green, red (and a fourth byte after the Windows headers and
// OS/2 2.x). The pixels are opaque.
void decodePlainPixels(const uint8_t* data, const BmpInfo& info, ImageLevel& level) {
  const uint64_t stride = (uint64_t(info.width) * info.bpp + 31) / 32 * 4;
  const uint8_t* palette = data + 14 + info.headerSize;
  // The header check lets only 1, 4, 8 and 24 bits a pixel through to here.
  const uint32_t perByte = info.bpp < 8 ? 8 / info.bpp : 1;  // NOLINT(clang-analyzer-core.DivideZero)
  const uint32_t mask = info.bpp < 8 ? (1u << info.bpp) - 1 : 0xFF;
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint32_t fileRow = info.bottomUp ? info.height - 1 - y : y;
    const uint8_t* row = data + info.offset + fileRow * stride;
    uint32_t* dst = &level.argb[size_t(y) * info.width];
    for (uint32_t x = 0; x < info.width; ++x) {
      const uint8_t* bgr;
      if (info.bpp == 24) {
        bgr = row + 3 * size_t(x);
      } else {
        const uint32_t shift = 8 - info.bpp * (x % perByte + 1);
        bgr = palette + ((row[x / perByte] >> shift) & mask) * info.entryBytes;
      }
      dst[x] = 0xFF000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
    }
  }
}

// ---- DDS ----------------------------------------------------------------

enum : uint32_t {
  DDSD_MIPMAPCOUNT = 0x20000,
  DDSD_DEPTH = 0x800000,
  DDPF_ALPHAPIXELS = 0x1,
  DDPF_FOURCC = 0x4,
  DDPF_RGB = 0x40,
  DDSCAPS_MIPMAP = 0x400000,
  DDSCAPS2_CUBEMAP = 0x200,
  DDSCAPS2_VOLUME = 0x200000,
  DDS_HEADER_BYTES = 128,  // magic and header
};

constexpr uint32_t fourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

enum class DdsKind { Masks, Dxt1, Dxt3, Dxt5 };

uint64_t ddsLevelBytes(DdsKind kind, uint32_t bytesPerPixel, uint32_t w, uint32_t h) {
  if (kind == DdsKind::Masks) return uint64_t(w) * h * bytesPerPixel;
  const uint64_t blocks = uint64_t((w + 3) / 4) * ((h + 3) / 4);
  return blocks * (kind == DdsKind::Dxt1 ? 8 : 16);
}

void decodeMaskLevel(const uint8_t* src, uint32_t bytesPerPixel, const Channel ch[4], ImageLevel& level) {
  const size_t n = size_t(level.width) * level.height;
  for (size_t i = 0; i < n; ++i, src += bytesPerPixel) {
    uint32_t px = 0;
    for (uint32_t b = 0; b < bytesPerPixel; ++b) px |= uint32_t(src[b]) << (8 * b);
    level.argb[i] = expandChannel(ch[3], px, 255) << 24 | expandChannel(ch[0], px, 0) << 16 |
                    expandChannel(ch[1], px, 0) << 8 | expandChannel(ch[2], px, 0);
  }
}

// Block by block: the library's whole-image call starts worker threads for
// every image, which costs far more than the decoding of our small pictures.
void decodeBlockLevel(const uint8_t* src, DdsKind kind, ImageLevel& level) {
  const int flag = kind == DdsKind::Dxt1 ? squish::kDxt1 : kind == DdsKind::Dxt3 ? squish::kDxt3 : squish::kDxt5;
  const size_t blockBytes = kind == DdsKind::Dxt1 ? 8 : 16;
  uint8_t rgba[64];
  for (uint32_t by = 0; by < level.height; by += 4)
    for (uint32_t bx = 0; bx < level.width; bx += 4, src += blockBytes) {
      squish::Decompress(rgba, src, flag);
      for (uint32_t y = 0; y < 4 && by + y < level.height; ++y)
        for (uint32_t x = 0; x < 4 && bx + x < level.width; ++x) {
          const uint8_t* p = rgba + 4 * (4 * y + x);
          level.argb[size_t(by + y) * level.width + bx + x] =
              uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
}

void rgbaToArgb(const uint8_t* rgba, ImageLevel& level) {
  const size_t n = size_t(level.width) * level.height;
  for (size_t i = 0; i < n; ++i, rgba += 4)
    level.argb[i] = uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

}  // namespace

int decodeBmp(const uint8_t* data, size_t size, Image& out) {
  clearReadFailure();
  BmpInfo info;
  if (!data) return failRead("no data");
  if (!readBmpHeader(data, size, info)) return 0;
  if (info.bpp <= 8 || info.bpp == 24) {
    Image img;
    img.levels.resize(1);
    ImageLevel& level = img.levels[0];
    level.width = info.width;
    level.height = info.height;
    level.argb.resize(size_t(info.width) * info.height);
    decodePlainPixels(data, info, level);
    out = std::move(img);
    return 1;
  }
  if (size > size_t(INT_MAX)) return failRead("too large");
  int w = 0, h = 0, n = 0;
  stbi_uc* rgba = stbi_load_from_memory(data, int(size), &w, &h, &n, 4);
  if (!rgba) return failRead("BMP pixels that do not decode");
  if (uint32_t(w) != info.width || uint32_t(h) != info.height) {
    stbi_image_free(rgba);
    return failRead("BMP pixels that do not decode");
  }
  Image img;
  img.levels.resize(1);
  ImageLevel& level = img.levels[0];
  level.width = info.width;
  level.height = info.height;
  level.argb.resize(size_t(w) * h);
  rgbaToArgb(rgba, level);
  stbi_image_free(rgba);

  if (info.bpp == 32) {
    // The fourth byte is alpha only when the header says so; then it is taken
    // as it stands (even when every pixel has alpha 0).
    const Channel alpha = makeChannel(info.alphaMask);
    for (uint32_t y = 0; y < info.height; ++y) {
      const uint32_t fileRow = info.bottomUp ? info.height - 1 - y : y;
      const uint8_t* src = data + info.offset + size_t(fileRow) * info.width * 4;
      uint32_t* dst = &level.argb[size_t(y) * info.width];
      for (uint32_t x = 0; x < info.width; ++x, src += 4)
        dst[x] = (dst[x] & 0x00FFFFFFu) | expandChannel(alpha, readU32(src), 255) << 24;
    }
  }
  out = std::move(img);
  return 1;
}

int decodeDds(const uint8_t* data, size_t size, Image& out) {
  clearReadFailure();
  if (!data || size < 4 || std::memcmp(data, "DDS ", 4) != 0) return failRead("not a DDS picture");
  if (size < DDS_HEADER_BYTES) return failRead("a DDS cut short in its header");
  const uint8_t* h = data + 4;
  if (readU32(h) != 124 || readU32(h + 72) != 32) return failRead("a DDS with a damaged header");
  const uint32_t flags = readU32(h + 4);
  const uint32_t height = readU32(h + 8);
  const uint32_t width = readU32(h + 12);
  const uint32_t depth = readU32(h + 20);
  const uint32_t mipCount = readU32(h + 24);
  const uint32_t pfFlags = readU32(h + 76);
  const uint32_t pfFourCC = readU32(h + 80);
  const uint32_t pfBits = readU32(h + 84);
  const uint32_t caps = readU32(h + 104);
  const uint32_t caps2 = readU32(h + 108);

  if (width == 0 || height == 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
    return failRead("a DDS of %u x %u pixels (sides 1 to %u)", width, height, IMAGE_MAX_SIDE);
  if (caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME)) return failRead("a DDS cube map or volume");
  if ((flags & DDSD_DEPTH) && depth > 1) return failRead("a DDS volume");

  DdsKind kind = DdsKind::Masks;
  uint32_t bytesPerPixel = 0;
  Channel ch[4];  // r, g, b, a
  if (pfFlags & DDPF_FOURCC) {
    if (pfFourCC == fourCC('D', 'X', 'T', '1'))
      kind = DdsKind::Dxt1;
    else if (pfFourCC == fourCC('D', 'X', 'T', '3'))
      kind = DdsKind::Dxt3;
    else if (pfFourCC == fourCC('D', 'X', 'T', '5'))
      kind = DdsKind::Dxt5;
    else
      return failRead("a DDS in a format other than DXT1, DXT3, DXT5 or RGB masks");  // DX10 headers too
  } else if (pfFlags & DDPF_RGB) {
    if (pfBits != 16 && pfBits != 24 && pfBits != 32) return failRead("a DDS of %u bits a pixel", pfBits);
    bytesPerPixel = pfBits / 8;
    const uint64_t valid = (uint64_t(1) << pfBits) - 1;
    for (int c = 0; c < 4; ++c) {
      const uint32_t mask = readU32(h + 88 + 4 * c);
      if (mask & ~valid) return failRead("a DDS with colour masks wider than its pixels");
      ch[c] = makeChannel(mask);
    }
    if (!(pfFlags & DDPF_ALPHAPIXELS)) ch[3] = Channel{};
    if (!ch[0].mask && !ch[1].mask && !ch[2].mask) return failRead("a DDS with no colour masks");
  } else {
    return failRead("a DDS in a format other than DXT1, DXT3, DXT5 or RGB masks");
  }

  uint32_t levels = 1;
  if ((flags & DDSD_MIPMAPCOUNT) || (caps & DDSCAPS_MIPMAP)) levels = mipCount ? mipCount : 1;
  if (levels > levelCountForSize(width, height))
    return failRead("a DDS of %u x %u claiming %u mip levels", width, height, levels);

  // The whole chain must be in the file before anything is allocated.
  uint64_t need = 0;
  for (uint32_t i = 0; i < levels; ++i) {
    const uint32_t w = width >> i ? width >> i : 1, hh = height >> i ? height >> i : 1;
    need += ddsLevelBytes(kind, bytesPerPixel, w, hh);
  }
  if (need > size - DDS_HEADER_BYTES) {
    const uint64_t needed = need + DDS_HEADER_BYTES;
    return failRead("cut short: %u x %u pixels need %llu bytes, the file holds %zu", width, height,
                    static_cast<unsigned long long>(needed), size);
  }

  Image img;
  img.levels.resize(levels);
  const uint8_t* src = data + DDS_HEADER_BYTES;
  for (uint32_t i = 0; i < levels; ++i) {
    ImageLevel& level = img.levels[i];
    level.width = width >> i ? width >> i : 1;
    level.height = height >> i ? height >> i : 1;
    level.argb.resize(size_t(level.width) * level.height);
    if (kind == DdsKind::Masks) {
      decodeMaskLevel(src, bytesPerPixel, ch, level);
    } else {
      decodeBlockLevel(src, kind, level);
    }
    src += ddsLevelBytes(kind, bytesPerPixel, level.width, level.height);
  }
  out = std::move(img);
  return 1;
}

int decodeImage(const uint8_t* data, size_t size, Image& out) {
  clearReadFailure();
  if (!data || size == 0) return failRead("empty");
  // A reason is always kept: the decoder's own, else a general one.
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
    return decodeDds(data, size, out) || failRead("a DDS picture that does not decode");
  if (size >= 2 && data[0] == 'B' && data[1] == 'M')
    return decodeBmp(data, size, out) || failRead("a BMP picture that does not decode");
  if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) return failRead("a PNG, not a BMP or DDS picture");
  for (size_t i = 0; i < size; ++i)
    if (data[i]) return failRead("not a BMP or DDS picture");
  return failRead("all zero bytes");
}

int loadImageFile(const char* path, Image& out) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return 0;
  return decodeImage(bytes.data(), bytes.size(), out);
}

namespace {

// The 2 by 2 average of both even sides, rounded as the general loop rounds
// ((sum + 2) / 4 per channel), two channels at a time in 16-bit lanes.
void halveEvenLevel(const ImageLevel& src, ImageLevel& next) {
  constexpr uint32_t LANES = 0x00FF00FFu;
  for (uint32_t y = 0; y < next.height; ++y) {
    const uint32_t* row0 = src.argb.data() + size_t(2 * y) * src.width;
    const uint32_t* row1 = row0 + src.width;
    uint32_t* out = next.argb.data() + size_t(y) * next.width;
    for (uint32_t x = 0; x < next.width; ++x) {
      const uint32_t a = row0[2 * x], b = row0[2 * x + 1], c = row1[2 * x], d = row1[2 * x + 1];
      const uint32_t even = (a & LANES) + (b & LANES) + (c & LANES) + (d & LANES) + 0x00020002u;
      const uint32_t odd = (a >> 8 & LANES) + (b >> 8 & LANES) + (c >> 8 & LANES) + (d >> 8 & LANES) + 0x00020002u;
      out[x] = (even >> 2 & LANES) | (odd >> 2 & LANES) << 8;
    }
  }
}

}  // namespace

void buildMipChain(Image& image, uint32_t levels) {
  if (image.levels.empty()) return;
  const uint32_t full = levelCountForSize(image.width(), image.height());
  const uint32_t want = levels == 0 || levels > full ? full : levels;
  if (image.levels.size() > want) image.levels.resize(want);
  while (image.levels.size() < want) {
    const ImageLevel& src = image.levels.back();
    ImageLevel next;
    next.width = src.width > 1 ? src.width / 2 : 1;
    next.height = src.height > 1 ? src.height / 2 : 1;
    next.argb.resize(size_t(next.width) * next.height);
    // Each target pixel averages the source block it covers: 2 by 2 for even
    // sides; an odd side's last row or column joins the final block, so no
    // source pixel is dropped.
    if (src.width == 2 * next.width && src.height == 2 * next.height) {
      halveEvenLevel(src, next);
      image.levels.push_back(std::move(next));
      continue;
    }
    for (uint32_t y = 0; y < next.height; ++y) {
      const uint32_t y0 = uint32_t(uint64_t(y) * src.height / next.height);
      const uint32_t y1 = uint32_t(uint64_t(y + 1) * src.height / next.height);
      for (uint32_t x = 0; x < next.width; ++x) {
        const uint32_t x0 = uint32_t(uint64_t(x) * src.width / next.width);
        const uint32_t x1 = uint32_t(uint64_t(x + 1) * src.width / next.width);
        uint32_t sum[4] = {0, 0, 0, 0};
        for (uint32_t sy = y0; sy < y1; ++sy)
          for (uint32_t sx = x0; sx < x1; ++sx) {
            const uint32_t p = src.argb[size_t(sy) * src.width + sx];
            for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
          }
        const uint32_t n = (y1 - y0) * (x1 - x0);
        uint32_t p = 0;
        // Each level at most halves the one above, so every texel covers at least one.
        for (int c = 0; c < 4; ++c) p |= ((sum[c] + n / 2) / n) << (8 * c);  // NOLINT(clang-analyzer-core.DivideZero)
        next.argb[size_t(y) * next.width + x] = p;
      }
    }
    image.levels.push_back(std::move(next));
  }
}
