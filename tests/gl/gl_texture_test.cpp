#include <gtest/gtest.h>
#include <squish.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/device.h"
#include "readers/image.h"
#include "tests/gl/gl_fixture.h"

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A 24-bit BMP of the given pixels (row 0 at the top), stored bottom up as BMPs are.
std::vector<uint8_t> makeBmp24(int w, int h, const uint32_t* argb) {
  const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put32(b, 54 + rowBytes * h);
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, static_cast<uint32_t>(w));
  put32(b, static_cast<uint32_t>(h));
  put16(b, 1);
  put16(b, 24);
  put32(b, 0);
  put32(b, rowBytes * h);
  put32(b, 2835);
  put32(b, 2835);
  put32(b, 0);
  put32(b, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = argb[y * w + x];
      b.push_back(static_cast<uint8_t>(p));
      b.push_back(static_cast<uint8_t>(p >> 8));
      b.push_back(static_cast<uint8_t>(p >> 16));
    }
    for (uint32_t pad = static_cast<uint32_t>(w) * 3; pad < rowBytes; ++pad) b.push_back(0);
  }
  return b;
}

// A one-level DXT5 DDS of the given pixels, compressed with libsquish.
std::vector<uint8_t> makeDxt5Dds(int w, int h, const uint32_t* argb) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) {
    rgba[i * 4 + 0] = static_cast<uint8_t>(argb[i] >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(argb[i] >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(argb[i]);
    rgba[i * 4 + 3] = static_cast<uint8_t>(argb[i] >> 24);
  }
  std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(w, h, squish::kDxt5)));
  squish::CompressImage(rgba.data(), w, h, blocks.data(), squish::kDxt5);
  std::vector<uint8_t> b = {'D', 'D', 'S', ' '};
  put32(b, 124);
  put32(b, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
  put32(b, static_cast<uint32_t>(h));
  put32(b, static_cast<uint32_t>(w));
  put32(b, static_cast<uint32_t>(blocks.size()));
  put32(b, 0);  // depth
  put32(b, 0);  // mip count
  for (int i = 0; i < 11; ++i) put32(b, 0);
  put32(b, 32);   // pixel format size
  put32(b, 0x4);  // four-character code
  b.insert(b.end(), {'D', 'X', 'T', '5'});
  for (int i = 0; i < 5; ++i) put32(b, 0);
  put32(b, 0x1000);  // texture
  for (int i = 0; i < 4; ++i) put32(b, 0);
  b.insert(b.end(), blocks.begin(), blocks.end());
  return b;
}

struct TexelProbe {
  int x, y;
  uint32_t expected;
};

TEST_F(GlDeviceTest, BmpTexelsReadBackWithTheirColours) {
  // 4 by 4, each texel its own colour; drawn 100 pixels a texel and probed at texel centres.
  uint32_t px[16];
  for (int i = 0; i < 16; ++i)
    px[i] = 0xFF000000u | static_cast<uint32_t>(i * 16) << 16 | static_cast<uint32_t>(255 - i * 8) << 8 |
            static_cast<uint32_t>((i * 37) & 0xFF);
  const std::vector<uint8_t> file = makeBmp24(4, 4, px);
  Image img;
  ASSERT_TRUE(decodeImage(file.data(), file.size(), img));
  buildMipChain(img, 0);
  const TextureId tex = gfx->createTexture(img, 0);
  ASSERT_NE(tex, 0);
  drawScreenQuad(0, 0, 400, 400, 0xFFFFFFFFu, tex);
  const TexelProbe probes[] = {{50, 50, px[0]}, {350, 50, px[3]}, {150, 250, px[9]}, {350, 350, px[15]}};
  for (const TexelProbe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_EQ(pixel(p.x, p.y), p.expected);
  }
  // Vertex colour modulates the texture.
  gfx->clear(NIGHT, 1.0f);
  drawScreenQuad(0, 0, 400, 400, 0xFF808080u, tex);
  EXPECT_TRUE(colorNear(pixel(50, 50), 0xFF000000u | ((px[0] >> 1) & 0x7F7F7Fu), 1));
  gfx->releaseTexture(tex);
}

TEST_F(GlDeviceTest, Dxt5TexelsReadBackWithTheirColoursAndAlpha) {
  // 8 by 8: four solid blocks, red, green, half-transparent blue and fully transparent white.
  uint32_t px[64];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      px[y * 8 + x] = y < 4 ? (x < 4 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 4 ? 0x800000FFu : 0x00FFFFFFu);
  const std::vector<uint8_t> file = makeDxt5Dds(8, 8, px);
  Image img;
  ASSERT_TRUE(decodeImage(file.data(), file.size(), img));
  buildMipChain(img, 0);
  const TextureId tex = gfx->createTexture(img, 0);
  ASSERT_NE(tex, 0);
  drawScreenQuad(0, 0, 400, 400, 0xFFFFFFFFu, tex);
  // Alpha 128 blends half over the night colour; alpha 0 is dropped by the alpha test.
  const auto half = [](int over, int under) { return static_cast<uint32_t>((over * 128 + under * 127 + 127) / 255); };
  const uint32_t halfBlue = 0xFF000000u | half(0, 0x14) << 16 | half(0, 0x23) << 8 | half(0xFF, 0x32);
  EXPECT_EQ(pixel(100, 100), 0xFFFF0000u);
  EXPECT_EQ(pixel(300, 100), 0xFF00FF00u);
  EXPECT_TRUE(colorNear(pixel(100, 300), halfBlue, 1));
  EXPECT_EQ(pixel(300, 300), NIGHT);
  gfx->releaseTexture(tex);
}

// A 64 by 64 image whose levels are solid colours, so the level sampled shows.
Image levelCoded(int levels) {
  static const uint32_t COLORS[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  Image img;
  img.levels.resize(static_cast<size_t>(levels));
  for (int i = 0; i < levels; ++i) {
    ImageLevel& l = img.levels[i];
    l.width = l.height = 64u >> i;
    l.argb.assign(static_cast<size_t>(l.width) * l.height, i < 3 ? COLORS[i] : 0xFFFFFF00u);
  }
  return img;
}

Image checker64() {
  Image img;
  img.levels.resize(1);
  img.levels[0].width = img.levels[0].height = 64;
  img.levels[0].argb.resize(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) img.levels[0].argb[y * 64 + x] = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
  return img;
}

struct MipCase {
  const char* name;
  Image (*make)();
  uint32_t mipLevels;
  uint32_t minified;  // what a quad 16 times smaller than the texture shows
  int tolerance;
};

const MipCase MIP_CASES[] = {
    {"threeLevelSheet", [] { return levelCoded(3); }, 3, 0xFF0000FFu, 0},
    {"fullChain", [] { return levelCoded(7); }, 0, 0xFFFFFF00u, 0},
    {"fullImageAskedForThree", [] { return levelCoded(7); }, 3, 0xFF0000FFu, 0},
    // Missing levels are filtered down from the picture: the checker averages to grey.
    {"oneLevelFilledDown", checker64, 0, 0xFF808080u, 2},
    {"oneLevelFilledToThree", checker64, 3, 0xFF808080u, 2},
};

TEST_F(GlDeviceTest, MinifiedQuadsSampleTheLastLevelTheTextureHas) {
  for (const MipCase& c : MIP_CASES) {
    SCOPED_TRACE(c.name);
    gfx->clear(NIGHT, 1.0f);
    const Image img = c.make();
    const TextureId tex = gfx->createTexture(img, c.mipLevels);
    ASSERT_NE(tex, 0);
    drawScreenQuad(100, 100, 104, 104, 0xFFFFFFFFu, tex);
    EXPECT_TRUE(colorNear(pixel(102, 102), c.minified, c.tolerance));
    // One texel to one pixel reads level 0.
    if (c.tolerance == 0) {
      drawScreenQuad(200, 200, 264, 264, 0xFFFFFFFFu, tex);
      EXPECT_EQ(pixel(232, 232), img.levels[0].argb[0]);
    }
    gfx->releaseTexture(tex);
  }
}

TEST_F(GlDeviceTest, BrokenOrOversizedImagesMakeNoTexture) {
  Image empty;
  EXPECT_EQ(gfx->createTexture(empty, 0), 0);
  Image shortData;
  shortData.levels.resize(1);
  shortData.levels[0].width = shortData.levels[0].height = 4;
  shortData.levels[0].argb.assign(15, 0xFFFFFFFFu);
  EXPECT_EQ(gfx->createTexture(shortData, 0), 0);
  Image huge;
  huge.levels.resize(1);
  huge.levels[0].width = IMAGE_MAX_SIDE * 2;
  huge.levels[0].height = 1;
  huge.levels[0].argb.assign(IMAGE_MAX_SIDE * 2, 0xFFFFFFFFu);
  EXPECT_EQ(gfx->createTexture(huge, 0), 0);
  // Drawing with an empty slot draws untextured.
  drawScreenQuad(0, 0, 10, 10, 0xFF00FF00u, 0);
  EXPECT_EQ(pixel(5, 5), 0xFF00FF00u);
}

}  // namespace
