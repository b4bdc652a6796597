// Draws that cannot fail the alpha test take a program without it; these
// check that every draw still keeps and drops exactly what the test decides.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "gfx/matrix.h"
#include "tests/gl/gl_fixture.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;

Image solidImage(uint32_t side, uint32_t argb) {
  Image img;
  img.levels.resize(1);
  img.levels[0].width = img.levels[0].height = side;
  img.levels[0].argb.assign(static_cast<size_t>(side) * side, argb);
  return img;
}

// A lit square facing the eye, filling the middle of the screen, with white
// emissive light so that a kept fragment shows white.
void drawLitSquare(float materialAlpha) {
  Material m = {};
  m.diffuse = {1, 1, 1, materialAlpha};
  m.emissive = {1, 1, 1, 1};
  gfx->setMaterial(m);
  gfx->setRenderState(RS_LIGHTING, 1);
  gfx->setTransform(TRANSFORM_PROJECTION, matrixPerspectiveFovLH(1.3089967f, 1.3333334f, 0.1f, 150.0f));
  gfx->setTransform(TRANSFORM_VIEW, matrixIdentity());
  gfx->setTransform(TRANSFORM_WORLD, matrixIdentity());
  const MeshVertex v[4] = {
      {1, 1, 5, 0, 0, -1, 1, 0},
      {1, -1, 5, 0, 0, -1, 1, 1},
      {-1, -1, 5, 0, 0, -1, 0, 1},
      {-1, 1, 5, 0, 0, -1, 0, 0},
  };
  gfx->setVertexFormat(FVF_MESH);
  gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, v, sizeof(MeshVertex));
}

struct OpaqueCase {
  const char* name;
  bool lit;        // a lit mesh square with this material alpha, else a screen quad with this vertex alpha
  uint32_t alpha;  // out of 255
  bool textured;   // with an opaque texture, else the empty slot
  uint32_t testOn, func, ref;
  bool kept;
};

const OpaqueCase OPAQUE_CASES[] = {
    {"screenOpaque", false, 255, true, 1, CMP_GREATER, 1, true},
    {"screenVertex2", false, 2, true, 1, CMP_GREATER, 1, true},
    {"screenVertex1", false, 1, true, 1, CMP_GREATER, 1, false},
    {"screenUntexturedVertex1", false, 1, false, 1, CMP_GREATER, 1, false},
    {"litOpaque", true, 255, true, 1, CMP_GREATER, 1, true},
    {"litMaterial2", true, 2, true, 1, CMP_GREATER, 1, true},
    {"litMaterial1", true, 1, true, 1, CMP_GREATER, 1, false},
    {"litUntexturedMaterial1", true, 1, false, 1, CMP_GREATER, 1, false},
    // Alpha 255 itself fails some comparisons.
    {"opaqueFailsEqual254", false, 255, true, 1, 3, 254, false},
    {"opaqueFailsLess255", true, 255, true, 1, 2, 255, false},
    {"opaqueFailsNever", false, 255, false, 1, 1, 0, false},
    {"opaquePassesLessEqual255", false, 255, true, 1, CMP_LESSEQUAL, 255, true},
    {"testOffKeepsAlpha0", false, 0, true, 0, CMP_GREATER, 1, true},
};

TEST_F(GlDeviceTest, OpaqueAndLowAlphaDrawsKeepAndDropAsTheAlphaTestSays) {
  // Blending off shows kept fragments at full strength, whatever their alpha.
  gfx->setRenderState(RS_ALPHABLENDENABLE, 0);
  gfx->setRenderState(RS_CULLMODE, CULL_NONE);
  const TextureId opaque = gfx->createTexture(solidImage(4, WHITE), 0);
  ASSERT_NE(opaque, 0);
  for (const OpaqueCase& c : OPAQUE_CASES) {
    SCOPED_TRACE(c.name);
    gfx->clear(NIGHT, 1.0f);
    gfx->setRenderState(RS_ALPHATESTENABLE, c.testOn);
    gfx->setRenderState(RS_ALPHAFUNC, c.func);
    gfx->setRenderState(RS_ALPHAREF, c.ref);
    const TextureId tex = c.textured ? opaque : 0;
    if (c.lit) {
      gfx->setTexture(0, tex);
      drawLitSquare(static_cast<float>(c.alpha) / 255.0f);
    } else {
      drawScreenQuad(100, 100, 700, 500, (c.alpha << 24) | 0x00FFFFFFu, tex);
    }
    // A dropped fragment leaves the depth as cleared: a farther quad still shows.
    EXPECT_EQ(pixel(400, 300) | 0xFF000000u, c.kept ? WHITE : NIGHT);
    gfx->setRenderState(RS_ALPHATESTENABLE, 0);
    VertexScreen far[4] = {{700, 100, 0.99f, 1, 0xFF00FF00u, 0, 0},
                           {700, 500, 0.99f, 1, 0xFF00FF00u, 0, 0},
                           {100, 500, 0.99f, 1, 0xFF00FF00u, 0, 0},
                           {100, 100, 0.99f, 1, 0xFF00FF00u, 0, 0}};
    gfx->setVertexFormat(FVF_SCREEN);
    gfx->setTexture(0, 0);
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, far, sizeof(VertexScreen));
    EXPECT_EQ(pixel(400, 300) | 0xFF000000u, c.kept ? WHITE : 0xFF00FF00u);
  }
  gfx->releaseTexture(opaque);
}

// One texel or one level below alpha 255 makes a texture no longer opaque.
TEST_F(GlDeviceTest, TexelsOfAlphaOneAreDroppedWhereverInTheTexture) {
  gfx->setRenderState(RS_ALPHABLENDENABLE, 0);
  {
    SCOPED_TRACE("oneTexelOfLevel0");
    // Point sampling, so that the one texel's alpha reaches its pixel unmixed.
    gfx->setTextureStageState(0, TSS_MAGFILTER, 1);
    gfx->setTextureStageState(0, TSS_MINFILTER, 1);
    Image img = solidImage(4, WHITE);
    img.levels[0].argb[4 * 2 + 1] = 0x01FFFFFFu;  // column 1, row 2
    const TextureId tex = gfx->createTexture(img, 1);
    ASSERT_NE(tex, 0);
    drawScreenQuad(100, 100, 104, 104, WHITE, tex);
    const std::vector<uint32_t> px = pixels(100, 100, 4, 4);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i], i == 4 * 2 + 1 ? NIGHT : WHITE) << "texel " << i;
    gfx->releaseTexture(tex);
  }
  {
    SCOPED_TRACE("lastLevelOnly");
    // 16 by 16, 8 by 8, and a last 4 by 4 level of alpha 1.
    Image img;
    img.levels.resize(3);
    for (uint32_t i = 0; i < 3; ++i) {
      ImageLevel& l = img.levels[i];
      l.width = l.height = 16u >> i;
      l.argb.assign(static_cast<size_t>(l.width) * l.height, i == 2 ? 0x01FFFFFFu : WHITE);
    }
    const TextureId tex = gfx->createTexture(img, 3);
    ASSERT_NE(tex, 0);
    gfx->clear(NIGHT, 1.0f);
    drawScreenQuad(200, 200, 216, 216, WHITE, tex);  // one texel a pixel: level 0, kept
    drawScreenQuad(300, 300, 301, 301, WHITE, tex);  // 16 texels a pixel: the last level, dropped
    EXPECT_EQ(pixel(208, 208), WHITE);
    EXPECT_EQ(pixel(300, 300), NIGHT);
    gfx->releaseTexture(tex);
  }
}

}  // namespace
