// The device sends a draw only what changed since the last one, and draws
// with stage 0 as the game sets it (texture times diffuse) take shaders made
// for that; drawn that way, a frame that moves every kind of state between
// draws has exactly the pixels it has when every draw takes the general
// shaders and uploads and binds everything again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "gfx/matrix.h"
#include "tests/gl/gl_fixture.h"

namespace {

Image solidImage(uint32_t side, uint32_t argb) {
  Image img;
  img.levels.resize(1);
  img.levels[0].width = img.levels[0].height = side;
  img.levels[0].argb.assign(static_cast<size_t>(side) * side, argb);
  return img;
}

// A quad of side 2s in the xy plane, clockwise seen from -z.
void quadAt(VertexPosColorTex* v, float s, uint32_t argb) {
  v[0] = {s, s, 0, argb, 1, 0};
  v[1] = {s, -s, 0, argb, 1, 1};
  v[2] = {-s, -s, 0, argb, 0, 1};
  v[3] = {-s, s, 0, argb, 0, 0};
}

// The 0x142 vertex with four bytes of padding after it: the same format in a
// longer stride.
struct PaddedVertex {
  VertexPosColorTex v;
  uint32_t pad;
};

class UploadTest : public GlDeviceTest {
 protected:
  TextureId red_ = 0, halfGreen_ = 0, blue_ = 0;
  MeshId mesh_ = 0;

  void makeResources() {
    red_ = gfx->createTexture(solidImage(8, 0xFFFF4020u), 0);
    halfGreen_ = gfx->createTexture(solidImage(8, 0x8030E060u), 0);
    blue_ = gfx->createTexture(solidImage(8, 0xFF2040FFu), 0);
    MeshData data;
    const MeshVertex v[4] = {
        {1, 1, 0, 0, 0, -1, 1, 0}, {1, -1, 0, 0, 0, -1, 1, 1}, {-1, -1, 0, 0, 0, -1, 0, 1}, {-1, 1, 0, 0, 0, -1, 0, 0}};
    data.vertices.assign(v, v + 4);
    data.indices = {0, 1, 2, 0, 2, 3};
    data.subsets.push_back(MeshSubset{0, 2});
    data.materials.emplace_back();
    mesh_ = gfx->createMesh(data);
    ASSERT_NE(red_, 0);
    ASSERT_NE(halfGreen_, 0);
    ASSERT_NE(blue_, 0);
    ASSERT_NE(mesh_, 0);
  }

  // One frame that changes, between draws, the program (draws that may and
  // may not fail the alpha test), the transforms, the material, the light,
  // the ambient colour, lighting, stage and alpha-test states, the texture
  // (to none and back), the vertex format and the stride in one format, and
  // that runs the vertex stream past its end.
  void drawMixedFrame() {
    gfx->clear(NIGHT, 1.0f);
    gfx->setTransform(TRANSFORM_PROJECTION, matrixPerspectiveFovLH(1.3089967f, 1.3333334f, 0.1f, 150.0f));
    gfx->setTransform(TRANSFORM_VIEW, matrixIdentity());
    Material m = {};
    m.diffuse = m.ambient = {1, 1, 1, 1};
    gfx->setMaterial(m);
    Light l = {};
    l.diffuse = {1, 1, 1, 0};
    l.dirX = 0.3f;
    l.dirY = -0.2f;
    l.dirZ = 1.0f;
    gfx->setLight(0, l);
    gfx->lightEnable(0, 1);

    // Lit meshes: two placements, then a second material and ambient colour.
    gfx->setRenderState(RS_LIGHTING, 1);
    gfx->setTexture(0, red_);
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(-2.0f, 1.0f, 6.0f));
    gfx->drawSubset(mesh_, 0);
    gfx->setTransform(TRANSFORM_WORLD, matrixMultiply(matrixRotationY(0.6f), matrixTranslation(2.0f, 1.0f, 7.0f)));
    gfx->drawSubset(mesh_, 0);
    m.diffuse = {0.5f, 1, 0.25f, 1};
    gfx->setMaterial(m);
    gfx->setRenderState(RS_AMBIENT, 0xFF303030u);
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(0.0f, -1.5f, 6.0f));
    gfx->drawSubset(mesh_, 0);
    // A turned light, and then none.
    l.dirX = -1.0f;
    gfx->setLight(0, l);
    gfx->setTexture(0, blue_);
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(-3.5f, -1.5f, 6.0f));
    gfx->drawSubset(mesh_, 0);
    gfx->lightEnable(0, 0);
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(3.5f, -1.5f, 6.0f));
    gfx->drawSubset(mesh_, 0);

    // Unlit sprites, each with its own transform; textures in runs, opaque
    // and half-transparent vertex colours alternating.
    gfx->setRenderState(RS_LIGHTING, 0);
    gfx->setVertexFormat(FVF_POS_COLOR_TEX);
    const TextureId runs[] = {red_, red_, halfGreen_, 0, 0, blue_, halfGreen_, red_};
    VertexPosColorTex q[4];
    for (int i = 0; i < 8; ++i) {
      quadAt(q, 0.3f, i % 2 ? 0x80FFFFFFu : 0xFFFFFFFFu);
      gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(-2.8f + 0.8f * static_cast<float>(i), 2.4f, 5.0f));
      gfx->setTexture(0, runs[i]);
      gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, q, sizeof q[0]);
    }
    // The same format in a longer stride, then the short one again.
    PaddedVertex padded[4];
    quadAt(q, 0.4f, 0xFFFFFFFFu);
    for (int k = 0; k < 4; ++k) padded[k] = {q[k], 0xDEADBEEFu};
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(-1.0f, 0.0f, 4.0f));
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, padded, sizeof padded[0]);
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(1.0f, 0.0f, 4.0f));
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, q, sizeof q[0]);

    // Stage and alpha-test states: the texture's colour alone, then a higher
    // reference that drops the half-transparent texels.
    gfx->setTextureStageState(0, TSS_COLOROP, 2);
    gfx->setTexture(0, halfGreen_);
    quadAt(q, 0.3f, 0xFF0000FFu);
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(-2.0f, -3.0f, 6.0f));
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, q, sizeof q[0]);
    gfx->setTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    // The alpha of the diffuse colour alone: the half-transparent texels
    // show fully over what lies behind.
    gfx->setTextureStageState(0, TSS_ALPHAOP, 3);
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(-3.0f, -3.0f, 6.0f));
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, q, sizeof q[0]);
    gfx->setTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    gfx->setRenderState(RS_ALPHAREF, 200);
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(-1.0f, -3.0f, 6.0f));
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, q, sizeof q[0]);
    gfx->setRenderState(RS_ALPHAREF, 1);

    // Long lists run the stream past its end: a wide band of small
    // triangles, and after the wrap a sprite again.
    static std::vector<VertexPosColorTex> band;
    band.clear();
    for (int i = 0; i < 60000; ++i) {
      const float x = -3.0f + 6.0f * static_cast<float>(i % 600) / 600.0f;
      const float y = -0.6f - 0.01f * static_cast<float>(i / 600);
      const uint32_t c = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
      band.push_back({x, y, 8.0f, c, 0, 0});
      band.push_back({x + 0.012f, y, 8.0f, c, 0, 0});
      band.push_back({x, y - 0.012f, 8.0f, c, 0, 0});
    }
    gfx->setTexture(0, 0);
    gfx->setTransform(TRANSFORM_WORLD, matrixIdentity());
    for (int pass = 0; pass < 3; ++pass)
      gfx->drawPrimitiveUP(PRIM_TRIANGLE_LIST, static_cast<uint32_t>(band.size() / 3), band.data(), sizeof band[0]);
    gfx->setTexture(0, blue_);
    quadAt(q, 0.3f, 0xFFFFFFFFu);
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(2.5f, -3.0f, 6.0f));
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, q, sizeof q[0]);

    // Screen-space quads last, textured and not.
    drawScreenQuad(10, 10, 90, 60, 0xFFFFFFFFu, red_);
    drawScreenQuad(100, 10, 180, 60, 0xFF40C0FFu);
    gfx->setVertexFormat(FVF_POS_COLOR_TEX);
    gfx->setTexture(0, halfGreen_);
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(0.0f, 3.0f, 5.0f));
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, q, sizeof q[0]);
  }
};

TEST_F(UploadTest, ChangedOnlyUploadsAndModulatingShadersDrawTheSamePixelsAsTheReference) {
  makeResources();
  // Changed-only first, from the fresh device, then the reference.
  glDeviceReferenceDraws(0, 0);
  drawMixedFrame();
  const std::vector<uint32_t> changedOnly = pixels(0, 0, 800, 600);
  glDeviceReferenceDraws(1, 1);
  drawMixedFrame();
  const std::vector<uint32_t> reference = pixels(0, 0, 800, 600);
  glDeviceReferenceDraws(0, 0);
  // And changed-only again after the reference, whose uploads the device must not trust.
  drawMixedFrame();
  const std::vector<uint32_t> again = pixels(0, 0, 800, 600);

  // The frame is not empty: most of its draws show.
  int lit = 0;
  for (uint32_t p : reference) lit += p != NIGHT;
  EXPECT_GT(lit, 800 * 600 / 10);

  int differ = 0, differAgain = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    if (changedOnly[i] != reference[i] && differ++ < 4)
      ADD_FAILURE() << "pixel " << i % 800 << "," << i / 800 << std::hex << " 0x" << changedOnly[i] << " vs 0x"
                    << reference[i];
    if (again[i] != reference[i]) ++differAgain;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(differAgain, 0);
  gfx->releaseMesh(mesh_);
  gfx->releaseTexture(red_);
  gfx->releaseTexture(halfGreen_);
  gfx->releaseTexture(blue_);
}

// Gathered draws keep their order and their own texture and matrix: many
// overlapping half-transparent quads (fans and lists) cycling through six
// textures, more than a batch can hold, with a change of alpha reference
// between them, blend exactly as they do drawn one by one, in far fewer draws.
TEST_F(UploadTest, GatheredDrawsBlendInOrderWithTheirOwnTexturesAndMatrices) {
  TextureId textures[6];
  for (int t = 0; t < 6; ++t) {
    textures[t] = gfx->createTexture(solidImage(8, 0x90000000u | (0x2A1F37u * static_cast<uint32_t>(t + 1))), 0);
    ASSERT_NE(textures[t], 0);
  }
  auto frame = [&](int gather) {
    glDeviceBatchDraws(gather);
    gfx->clear(NIGHT, 1.0f);
    gfx->setTransform(TRANSFORM_PROJECTION, matrixPerspectiveFovLH(1.3089967f, 1.3333334f, 0.1f, 150.0f));
    gfx->setTransform(TRANSFORM_VIEW, matrixIdentity());
    gfx->setRenderState(RS_LIGHTING, 0);
    gfx->setVertexFormat(FVF_POS_COLOR_TEX);
    const uint32_t before = glDeviceDrawsSent();
    VertexPosColorTex q[4], list[6];
    for (int i = 0; i < 120; ++i) {
      if (i == 60) gfx->setRenderState(RS_ALPHAREF, 100);
      quadAt(q, 0.5f, 0xC0FFFFFFu);
      gfx->setTexture(0, textures[(i * 5) % 6]);
      const float x = -3.0f + 0.05f * static_cast<float>(i), y = std::sin(static_cast<float>(i)) * 1.5f;
      gfx->setTransform(TRANSFORM_WORLD, matrixMultiply(matrixRotationZ(0.3f * static_cast<float>(i)),
                                                        matrixTranslation(x, y, 6.0f - 0.01f * static_cast<float>(i))));
      if (i % 3) {
        gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, q, sizeof q[0]);
      } else {
        const int fan[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) list[k] = q[fan[k]];
        gfx->drawPrimitiveUP(PRIM_TRIANGLE_LIST, 2, list, sizeof list[0]);
      }
    }
    gfx->setRenderState(RS_ALPHAREF, 1);
    const uint32_t draws = glDeviceDrawsSent() - before;
    glDeviceBatchDraws(1);
    return std::make_pair(pixels(0, 0, 800, 600), draws);
  };
  const auto [plain, plainDraws] = frame(0);
  const auto [gathered, gatheredDraws] = frame(1);
  int differ = 0, shown = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    shown += plain[i] != NIGHT;
    if (plain[i] != gathered[i] && differ++ < 4)
      ADD_FAILURE() << "pixel " << i % 800 << "," << i / 800 << std::hex << " 0x" << gathered[i] << " vs 0x"
                    << plain[i];
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(shown, 800 * 600 / 10);
  EXPECT_EQ(plainDraws, 120u);
  // Four textures to a batch: the cycle of six breaks it every fourth new one.
  EXPECT_LT(gatheredDraws, 50u);
  EXPECT_GT(gatheredDraws, 2u);
  for (TextureId t : textures) gfx->releaseTexture(t);
}

// Making a texture binds it and then none; a draw with the texture bound
// before must bind that one again.
TEST_F(UploadTest, ATextureMadeBetweenTwoDrawsLeavesTheFirstTextureDrawn) {
  const TextureId first = gfx->createTexture(solidImage(4, 0xFFFF0000u), 0);
  ASSERT_NE(first, 0);
  drawScreenQuad(10, 10, 50, 50, 0xFFFFFFFFu, first);
  EXPECT_EQ(pixel(30, 30), 0xFFFF0000u);
  const TextureId second = gfx->createTexture(solidImage(4, 0xFF00FF00u), 0);
  ASSERT_NE(second, 0);
  drawScreenQuad(60, 10, 100, 50, 0xFFFFFFFFu, first);
  EXPECT_EQ(pixel(80, 30), 0xFFFF0000u);
  gfx->releaseTexture(first);
  gfx->releaseTexture(second);
}

}  // namespace
