// Small picture files made in memory for the reader and texture tests: BMP
// and DDS headers with their pixels, and a scratch folder to write them in.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

inline void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

inline void set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

struct BmpSpec {
  uint32_t headerSize;   // 40, 108 or 124
  uint32_t bpp;          // 24 or 32
  uint32_t compression;  // 0 or 3 (bit fields)
  uint32_t masks[4];     // r, g, b, a (for bit fields)
  bool topDown;
};

// A 2 by 2 picture; pixels given top row first as 0xAARRGGBB, written with
// the alpha byte as the fourth byte of a 32-bit pixel.
inline Bytes makeBmp(const BmpSpec& s, const uint32_t px[4]) {
  const uint32_t w = 2, h = 2;
  const uint32_t stride = (w * s.bpp + 31) / 32 * 4;
  const bool extraMasks = s.headerSize == 40 && s.compression == 3;
  const uint32_t offset = 14 + s.headerSize + (extraMasks ? 12 : 0);
  Bytes b;
  b.push_back('B');
  b.push_back('M');
  put32(b, offset + stride * h);
  put32(b, 0);
  put32(b, offset);
  put32(b, s.headerSize);
  put32(b, w);
  put32(b, s.topDown ? uint32_t(-int32_t(h)) : h);
  put16(b, 1);
  put16(b, s.bpp);
  put32(b, s.compression);
  put32(b, stride * h);
  put32(b, 2835);
  put32(b, 2835);
  put32(b, 0);
  put32(b, 0);
  if (s.headerSize >= 108) {
    for (uint32_t m : s.masks) put32(b, m);
    while (b.size() < 14 + s.headerSize) b.push_back(0);
  }
  if (extraMasks)
    for (int i = 0; i < 3; ++i) put32(b, s.masks[i]);
  for (uint32_t row = 0; row < h; ++row) {
    const uint32_t y = s.topDown ? row : h - 1 - row;
    size_t start = b.size();
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t p = px[y * w + x];
      b.push_back(uint8_t(p));
      b.push_back(uint8_t(p >> 8));
      b.push_back(uint8_t(p >> 16));
      if (s.bpp == 32) b.push_back(uint8_t(p >> 24));
    }
    while (b.size() - start < stride) b.push_back(0);
  }
  return b;
}

enum : uint32_t { PF_ALPHAPIXELS = 0x1, PF_FOURCC = 0x4, PF_RGB = 0x40 };

struct DdsFormat {
  uint32_t flags, fourCC, bits;
  uint32_t masks[4];
};

inline uint32_t fourCC(const char* s) {
  return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
}

inline Bytes makeDdsHeader(uint32_t w, uint32_t h, uint32_t mips, const DdsFormat& f, uint32_t caps2 = 0) {
  Bytes b = {'D', 'D', 'S', ' '};
  put32(b, 124);
  put32(b, 0x1007 | (mips > 1 ? 0x20000 : 0));  // caps, height, width, pixel format (+ mip count)
  put32(b, h);
  put32(b, w);
  put32(b, 0);
  put32(b, 0);
  put32(b, mips);
  for (int i = 0; i < 11; ++i) put32(b, 0);
  put32(b, 32);
  put32(b, f.flags);
  put32(b, f.fourCC);
  put32(b, f.bits);
  for (uint32_t m : f.masks) put32(b, m);
  put32(b, 0x1000 | (mips > 1 ? 0x400008 : 0));
  put32(b, caps2);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  return b;
}

inline const DdsFormat ARGB = {PF_RGB | PF_ALPHAPIXELS, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};

// An 8 by 4 A8R8G8B8 file with `mips` levels, level i filled with colour 0xFF000000 + i + 1.
inline Bytes argbChain(uint32_t mips) {
  Bytes b = makeDdsHeader(8, 4, mips, ARGB);
  for (uint32_t i = 0; i < mips; ++i) {
    const uint32_t w = std::max(1u, 8u >> i), h = std::max(1u, 4u >> i);
    for (uint32_t p = 0; p < w * h; ++p) put32(b, 0xFF000000 + i + 1);
  }
  return b;
}

struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    path = std::filesystem::temp_directory_path() / ("km_gfx_image_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string write(const std::string& name, const Bytes& bytes) const {
    const std::filesystem::path p = path / name;
    std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p.string();
  }
};
