/*
 * Builds complete files in memory from canvases and sound samples, and moves byte vectors to and
 * from disk. The picture encoders all get their pixels from canvasToRgba8 and differ in byte
 * order, row order and headers. Both DDS variants share one header writer and one loop over the
 * mip levels. Header fields are appended strictly in file order, so moving a line moves a field.
 */
#include "tools/datagen/files.h"

#include <fcntl.h>
#include <squish.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

int writeFileBytes(const std::string& path, const Bytes& data) {
  std::error_code ec;
  std::filesystem::path p(path);
  // An error here is not reported by itself; if the folder is really missing, the fopen below
  // fails.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  size_t n = data.empty() ? 0 : std::fwrite(data.data(), 1, data.size(), f);
  // fclose comes first so that the file is closed even after a short write. It also flushes, so a
  // full disk may show up only in its result.
  int ok = std::fclose(f) == 0 && n == data.size();
  return ok;
}

int readFileBytes(const std::string& path, Bytes& out) {
  // Opened without waiting, so a pipe or a device in the file's place is refused instead of blocking.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return 0;
  }
  // Bytes gather in a local vector and are swapped into `out` at the end, so a failed read leaves
  // the caller's data as it was.
  Bytes data;
  uint8_t buf[65536];
  int ok = 1;
  for (;;) {
    // A read may return fewer bytes than asked for; only 0 means the end, and an interrupted call
    // is simply repeated.
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = 0;
      break;
    }
    data.insert(data.end(), buf, buf + n);
  }
  close(fd);
  if (ok) out.swap(data);
  return ok;
}

// Clamping comes before scaling so the result fits a byte; 0.5 becomes 127.5 and rounds to 128.
static uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::vector<uint8_t> canvasToRgba8(const Canvas& c, bool opaque) {
  std::vector<uint8_t> out(size_t(c.width) * c.height * 4);
  for (size_t i = 0; i < c.px.size(); ++i) {
    out[4 * i + 0] = toByte(c.px[i].r);
    out[4 * i + 1] = toByte(c.px[i].g);
    out[4 * i + 2] = toByte(c.px[i].b);
    out[4 * i + 3] = opaque ? 255 : toByte(c.px[i].a);
  }
  return out;
}

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12. BMP, DDS and WAVE all
// need this.
static void put16(Bytes& b, uint32_t v) {
  b.push_back(v & 255);
  b.push_back((v >> 8) & 255);
}
static void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
static void putTag(Bytes& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

Bytes encodeBmp24(const Canvas& c) {
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16. The
  // padding loop below must fill exactly this length, or dataSize is wrong.
  uint32_t row = (c.width * 3 + 3) & ~3u;
  uint32_t dataSize = row * c.height;
  Bytes b;
  b.reserve(54 + dataSize);
  b.push_back('B');
  b.push_back('M');
  put32(b, 54 + dataSize);
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, c.width);
  put32(b, c.height);  // positive: rows stored bottom-up
  put16(b, 1);
  put16(b, 24);
  put32(b, 0);  // no compression
  put32(b, dataSize);
  put32(b, 2835);  // 72 dpi
  put32(b, 2835);
  put32(b, 0);
  put32(b, 0);
  std::vector<uint8_t> rgba = canvasToRgba8(c, true);
  for (int y = c.height - 1; y >= 0; --y) {
    size_t start = b.size();
    for (int x = 0; x < c.width; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * c.width + x) * 4];
      b.push_back(p[2]);
      b.push_back(p[1]);
      b.push_back(p[0]);
    }
    while (b.size() - start < row) b.push_back(0);
  }
  return b;
}

// The next mip level: a 2 by 2 box, colours weighted by alpha so that
// transparent surroundings do not darken the edges.
static Canvas halve(const Canvas& c) {
  Canvas out(std::max(1, c.width / 2), std::max(1, c.height / 2));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      float r = 0, g = 0, bl = 0, a = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          // The clamp matters once a side is down to 1: the second sample would fall outside, so
          // the same pixel is read twice.
          const Rgba& p = c.at(std::min(c.width - 1, 2 * x + dx), std::min(c.height - 1, 2 * y + dy));
          // The small extra weight keeps the divisor above zero when all four pixels are
          // transparent; their colour is then a plain average. It would bias the alpha, which is
          // therefore summed separately below.
          float w = p.a + 1e-4f;
          r += p.r * w, g += p.g * w, bl += p.b * w, a += w;
        }
      float alpha = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          alpha += c.at(std::min(c.width - 1, 2 * x + dx), std::min(c.height - 1, 2 * y + dy)).a;
      out.at(x, y) = Rgba{r / a, g / a, bl / a, alpha * 0.25f};
    }
  return out;
}

static void ddsHeader(Bytes& b, int w, int h, int mips, bool dxt5) {
  putTag(b, "DDS ");
  put32(b, 124);
  uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | (dxt5 ? 0x80000u : 0x8u) | (mips > 1 ? 0x20000u : 0u);
  put32(b, flags);
  put32(b, h);
  put32(b, w);
  // The meaning follows the flag chosen above: the byte size of the whole top level for DXT5, the
  // bytes in one row otherwise. A 64 by 64 picture gives 4096 or 256.
  put32(b, dxt5 ? static_cast<uint32_t>(squish::GetStorageRequirements(w, h, squish::kDxt5)) : w * 4u);
  put32(b, 0);  // depth
  put32(b, mips > 1 ? mips : 0);
  for (int i = 0; i < 11; ++i) put32(b, 0);
  put32(b, 32);  // pixel format size
  if (dxt5) {
    put32(b, 0x4);  // four-character code
    putTag(b, "DXT5");
    for (int i = 0; i < 5; ++i) put32(b, 0);
  } else {
    put32(b, 0x40 | 0x1);  // RGB with alpha
    put32(b, 0);
    put32(b, 32);
    put32(b, 0x00FF0000);
    put32(b, 0x0000FF00);
    put32(b, 0x000000FF);
    put32(b, 0xFF000000);
  }
  put32(b, 0x1000 | (mips > 1 ? 0x400008u : 0u));
  for (int i = 0; i < 4; ++i) put32(b, 0);
}

static Bytes encodeDds(const Canvas& c, int mips, bool dxt5) {
  Bytes b;
  ddsHeader(b, c.width, c.height, mips, dxt5);
  Canvas level = c;
  for (int m = 0; m < mips; ++m) {
    // Each level is converted from the float canvas, and halve also works on floats, so rounding
    // to bytes does not add up down the chain.
    std::vector<uint8_t> rgba = canvasToRgba8(level, false);
    if (dxt5) {
      // DXT5 stores whole 4 by 4 blocks of 16 bytes, so even a 1 by 1 level takes 16 bytes.
      Bytes blocks(squish::GetStorageRequirements(level.width, level.height, squish::kDxt5));
      squish::CompressImage(rgba.data(), level.width, level.height, blocks.data(),
                            squish::kDxt5 | squish::kColourIterativeClusterFit);
      b.insert(b.end(), blocks.begin(), blocks.end());
    } else {
      for (size_t i = 0; i < rgba.size(); i += 4) {
        // Blue, green, red, alpha is the little-endian layout of the masks in ddsHeader; the two
        // must change together.
        b.push_back(rgba[i + 2]);
        b.push_back(rgba[i + 1]);
        b.push_back(rgba[i + 0]);
        b.push_back(rgba[i + 3]);
      }
    }
    if (m + 1 < mips) level = halve(level);
  }
  return b;
}

Bytes encodeDdsArgb(const Canvas& c, int mips) { return encodeDds(c, mips, false); }
Bytes encodeDdsDxt5(const Canvas& c, int mips) { return encodeDds(c, mips, true); }

static void appendPng(void* ctx, void* data, int size) {
  auto* out = static_cast<Bytes*>(ctx);
  auto* p = static_cast<uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

Bytes encodePng(const Canvas& c, bool opaque) {
  std::vector<uint8_t> rgba = canvasToRgba8(c, opaque);
  Bytes out;
  stbi_write_png_to_func(appendPng, &out, c.width, c.height, 4, rgba.data(), c.width * 4);
  return out;
}

Bytes encodeWav16(const std::vector<float>& samples, int rate) {
  Bytes b;
  uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
  putTag(b, "RIFF");
  // The size leaves out the first 8 bytes of the file: 100 samples make 200 data bytes, 236 here
  // and 244 in all.
  put32(b, 4 + 8 + 16 + 8 + dataSize);
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, 1);  // mono
  put32(b, rate);
  put32(b, rate * 2);
  put16(b, 2);
  put16(b, 16);
  putTag(b, "data");
  put32(b, dataSize);
  for (float s : samples) {
    // Scaling by 32767 keeps both ends within 16 bits: 1 gives 32767 and -1 gives -32767.
    int v = static_cast<int>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    put16(b, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  return b;
}
