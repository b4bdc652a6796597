#include "gfx/gl_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/device.h"
#include "gfx/matrix.h"
#include "tests/gl/gl_fixture.h"

namespace {

TEST_F(GlDeviceTest, ClearFillsTheWholeBackBufferWithTheExactColour) {
  const std::vector<uint32_t> all = pixels(0, 0, 800, 600);
  int wrong = 0;
  for (uint32_t p : all) wrong += p != NIGHT;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(all[0], NIGHT);
  gfx->clear(0xFF000000u, 1.0f);
  EXPECT_EQ(pixel(799, 599), 0xFF000000u);
}

TEST_F(GlDeviceTest, ClockwiseScreenQuadIsDrawnAndCounterClockwiseIsCulled) {
  drawScreenQuad(0, 0, 800, 600, 0xFFFFFFFFu);
  EXPECT_EQ(pixel(400, 300), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(799, 599), 0xFFFFFFFFu);

  gfx->clear(NIGHT, 1.0f);
  drawScreenQuad(0, 0, 800, 600, 0xFFFFFFFFu, 0, true);
  EXPECT_EQ(pixel(400, 300), NIGHT);

  // With culling off both windings draw.
  gfx->setRenderState(RS_CULLMODE, CULL_NONE);
  drawScreenQuad(0, 0, 800, 600, 0xFFFF0000u, 0, true);
  EXPECT_EQ(pixel(400, 300), 0xFFFF0000u);
}

struct EdgeCase {
  const char* name;
  float l, t, r, b;
  int firstX, lastX, firstY, lastY;  // the pixels covered, inclusive
};

// Pixel centres on whole coordinates, top-left rule: an edge through centres
// keeps them on the left and top sides only.
const EdgeCase EDGE_CASES[] = {
    {"wholeEdges", 10, 20, 30, 50, 10, 29, 20, 49},
    {"halfEdges", 10.5f, 20.5f, 30.5f, 50.5f, 11, 30, 21, 50},
    {"nearHalfEdges", 10.4f, 20.6f, 30.6f, 50.4f, 11, 30, 21, 50},
    {"onePixel", 5, 5, 6, 6, 5, 5, 5, 5},
};

TEST_F(GlDeviceTest, ScreenQuadEdgesFollowTheTopLeftRuleOnWholePixelCentres) {
  for (const EdgeCase& c : EDGE_CASES) {
    SCOPED_TRACE(c.name);
    gfx->clear(NIGHT, 1.0f);
    drawScreenQuad(c.l, c.t, c.r, c.b, 0xFFFFFFFFu);
    const std::vector<uint32_t> px = pixels(0, 0, 64, 64);
    int wrong = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool inside = x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
        const uint32_t p = px[static_cast<size_t>(y) * 64 + x];
        if (p != (inside ? 0xFFFFFFFFu : NIGHT)) {
          if (wrong < 4) ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " 0x" << p;
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

struct AlphaCase {
  const char* name;
  uint32_t vertexAlpha;
  uint32_t texelAlpha;  // 0x100: no texture
  bool kept;
};

const AlphaCase ALPHA_CASES[] = {
    {"vertex2", 2, 0x100, true},
    {"vertex1", 1, 0x100, false},
    {"vertex0", 0, 0x100, false},
    {"texel2", 255, 2, true},
    {"texel1", 255, 1, false},
    // Texel times vertex alpha: 128/255 * 3 is 1.51, which rounds to 2: kept; 128/255 * 2 is 1: dropped.
    {"product3", 128, 3, true},
    {"product1", 128, 2, false},
};

TEST_F(GlDeviceTest, AlphaTestKeepsTwoOutOf255AndDropsOne) {
  // Blending off shows kept fragments at full strength.
  gfx->setRenderState(RS_ALPHABLENDENABLE, 0);
  for (const AlphaCase& c : ALPHA_CASES) {
    SCOPED_TRACE(c.name);
    gfx->clear(NIGHT, 1.0f);
    TextureId tex = 0;
    if (c.texelAlpha <= 0xFF) {
      Image img;
      img.levels.resize(1);
      img.levels[0].width = img.levels[0].height = 4;
      img.levels[0].argb.assign(16, (c.texelAlpha << 24) | 0x00FFFFFFu);
      tex = gfx->createTexture(img, 1);
      ASSERT_NE(tex, 0);
    }
    drawScreenQuad(100, 100, 200, 200, (c.vertexAlpha << 24) | 0x00FFFFFFu, tex);
    const uint32_t p = pixel(150, 150) | 0xFF000000u;
    EXPECT_EQ(p, c.kept ? 0xFFFFFFFFu : NIGHT);
    if (tex) gfx->releaseTexture(tex);
  }
}

struct StageCase {
  const char* name;
  uint32_t colorOp, alphaOp;  // with the texture first and the diffuse colour second
  uint32_t vertex, texel, expected;
};

constexpr uint32_t TOP_SELECT_FIRST = 2, TOP_SELECT_SECOND = 3, TOP_ADD = 7;

const StageCase STAGE_CASES[] = {
    {"modulateBoth", TOP_MODULATE, TOP_MODULATE, 0xFF808080u, 0xFF40C0FFu, 0xFF206080u},
    {"textureColourOnly", TOP_SELECT_FIRST, TOP_MODULATE, 0xFF808080u, 0xFF40C0FFu, 0xFF40C0FFu},
    {"diffuseColourOnly", TOP_SELECT_SECOND, TOP_MODULATE, 0xFF808080u, 0xFF40C0FFu, 0xFF808080u},
    {"sum", TOP_ADD, TOP_MODULATE, 0xFF808080u, 0xFF40C0FFu, 0xFFC0FFFFu},
    // Alpha from the texture alone keeps what the vertex alpha would drop, and the reverse.
    {"textureAlphaOnly", TOP_MODULATE, TOP_SELECT_FIRST, 0x01FFFFFFu, 0xFF00FF00u, 0xFF00FF00u},
    {"diffuseAlphaOnly", TOP_MODULATE, TOP_SELECT_SECOND, 0xFFFFFFFFu, 0x0100FF00u, 0xFF00FF00u},
    {"diffuseAlphaDrops", TOP_MODULATE, TOP_SELECT_SECOND, 0x01FFFFFFu, 0xFF00FF00u, NIGHT},
};

TEST_F(GlDeviceTest, StageZeroCombinesTextureAndDiffuseAsSet) {
  gfx->setRenderState(RS_ALPHABLENDENABLE, 0);
  for (const StageCase& c : STAGE_CASES) {
    SCOPED_TRACE(c.name);
    gfx->clear(NIGHT, 1.0f);
    Image img;
    img.levels.resize(1);
    img.levels[0].width = img.levels[0].height = 2;
    img.levels[0].argb.assign(4, c.texel);
    const TextureId tex = gfx->createTexture(img, 1);
    ASSERT_NE(tex, 0);
    gfx->setTextureStageState(0, TSS_COLOROP, c.colorOp);
    gfx->setTextureStageState(0, TSS_ALPHAOP, c.alphaOp);
    drawScreenQuad(100, 100, 200, 200, c.vertex, tex);
    EXPECT_TRUE(colorNear(pixel(150, 150), c.expected, 1));
    gfx->releaseTexture(tex);
  }
}

TEST_F(GlDeviceTest, KeptLowAlphaBlendsOverTheBackground) {
  drawScreenQuad(100, 100, 200, 200, 0x02FFFFFFu);
  // 255 * 2/255 + c * 253/255 for each channel of the night colour.
  const auto blend = [](int c) { return static_cast<int>(std::lround(2.0 + c * 253.0 / 255.0)); };
  const uint32_t expected = 0xFF000000u | blend(0x14) << 16 | blend(0x23) << 8 | blend(0x32);
  EXPECT_TRUE(colorNear(pixel(150, 150), expected, 1));
  EXPECT_NE(pixel(150, 150), NIGHT);
}

// The camera of the playing scene, looking along +z from the origin.
void setPlayingProjection(const Mat4& view) {
  gfx->setTransform(TRANSFORM_PROJECTION, matrixPerspectiveFovLH(1.3089967f, 1.3333334f, 0.1f, 150.0f));
  gfx->setTransform(TRANSFORM_VIEW, view);
  gfx->setTransform(TRANSFORM_WORLD, matrixIdentity());
}

// A square facing the eye at depth z, half side h, clockwise on screen, with
// one normal for all corners.
// The corners are divided by the world scaling so the square lands in the same place.
void drawFacingSquare(float z, float h, const float normal[3], const float scale[3]) {
  const float x = h / scale[0], y = h / scale[1];
  z /= scale[2];
  MeshVertex v[4] = {
      {x, y, z, normal[0], normal[1], normal[2], 1, 0},
      {x, -y, z, normal[0], normal[1], normal[2], 1, 1},
      {-x, -y, z, normal[0], normal[1], normal[2], 0, 1},
      {-x, y, z, normal[0], normal[1], normal[2], 0, 0},
  };
  gfx->setVertexFormat(FVF_MESH);
  gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, v, sizeof(MeshVertex));
}

struct LightCase {
  const char* name;
  float normal[3];
  float scale[3];  // world scaling: normals go by its inverse and are not renormalised
  float roll;      // the view turned about its axis: lighting follows the world, not the view
};

const LightCase LIGHT_CASES[] = {
    {"towardLight", {0, 0, -1}, {1, 1, 1}, 0},
    {"upFacingTowardLight", {0, 0.6f, -0.8f}, {1, 1, 1}, 0},
    {"awayFromLight", {0, -1, 0}, {1, 1, 1}, 0},
    {"sideAwayFromLight", {1, 0, 0}, {1, 1, 1}, 0},
    {"towardLightScaledWorld", {0, 0, -1}, {2, 2, 2}, 0},
    {"grazing", {0.8f, 0.6f, 0}, {1, 1, 1}, 0},
    {"grazingStretchedWorld", {0.8f, 0.6f, 0}, {1, 2, 1}, 0},
    {"grazingSquashedWorld", {0.8f, 0.6f, 0}, {1, 0.5f, 1}, 0},
    {"grazingRolledView", {0.8f, 0.6f, 0}, {1, 1, 1}, 0.7f},
};

TEST_F(GlDeviceTest, LitFacesMatchTheFixedFunctionFormula) {
  const uint32_t TEXEL = 0xFFC08040u;
  Image img;
  img.levels.resize(1);
  img.levels[0].width = img.levels[0].height = 2;
  img.levels[0].argb.assign(4, TEXEL);
  const TextureId tex = gfx->createTexture(img, 0);
  ASSERT_NE(tex, 0);
  gfx->setRenderState(RS_LIGHTING, 1);
  gfx->setTexture(0, tex);
  const double d[3] = {6, -10, 2};
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (const LightCase& c : LIGHT_CASES) {
    SCOPED_TRACE(c.name);
    gfx->clear(NIGHT, 1.0f);
    setPlayingProjection(matrixRotationZ(c.roll));
    gfx->setTransform(TRANSFORM_WORLD, matrixScaling(c.scale[0], c.scale[1], c.scale[2]));
    drawFacingSquare(5, 1, c.normal, c.scale);
    double n[3];
    for (int i = 0; i < 3; ++i) n[i] = c.normal[i] / c.scale[i];
    const double nDotL = -(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / len;
    const double light = std::min(1.0, 160.0 / 255.0 + std::max(0.0, nDotL));
    uint32_t expected = 0xFF000000u;
    for (int shift : {16, 8, 0})
      expected |= static_cast<uint32_t>(std::lround(channelOf(TEXEL, shift) * light)) << shift;
    EXPECT_TRUE(colorNear(pixel(400, 300), expected, 1)) << "light " << light;
  }
  // Lighting off shows the texture as it is.
  gfx->clear(NIGHT, 1.0f);
  gfx->setRenderState(RS_LIGHTING, 0);
  setPlayingProjection(matrixIdentity());
  const float away[3] = {0, -1, 0}, unit[3] = {1, 1, 1};
  drawFacingSquare(5, 1, away, unit);
  EXPECT_EQ(pixel(400, 300), TEXEL);
  gfx->releaseTexture(tex);
}

struct DepthCase {
  const char* name;
  float z;
  bool drawn;
};

const DepthCase DEPTH_CASES[] = {
    {"nearInside", 0.2f, true},  {"nearClipped", 0.05f, false}, {"nearClippedHalfway", 0.07f, false},
    {"farInside", 149.0f, true}, {"farClipped", 150.5f, false},
};

TEST_F(GlDeviceTest, NearAndFarPlanesClipAtTheirDistances) {
  gfx->setRenderState(RS_LIGHTING, 0);
  setPlayingProjection(matrixIdentity());
  for (const DepthCase& c : DEPTH_CASES) {
    SCOPED_TRACE(c.name);
    gfx->clear(NIGHT, 1.0f);
    const float h = 0.2f * c.z;
    VertexPosColorTex v[4] = {
        {h, h, c.z, 0xFFFF8000u, 1, 0},
        {h, -h, c.z, 0xFFFF8000u, 1, 1},
        {-h, -h, c.z, 0xFFFF8000u, 0, 1},
        {-h, h, c.z, 0xFFFF8000u, 0, 0},
    };
    gfx->setVertexFormat(FVF_POS_COLOR_TEX);
    gfx->setTexture(0, 0);
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, v, sizeof(VertexPosColorTex));
    EXPECT_EQ(pixel(400, 300), c.drawn ? 0xFFFF8000u : NIGHT);
  }
}

TEST_F(GlDeviceTest, DepthTestKeepsTheNearerSurfaceWhateverTheOrder) {
  gfx->setRenderState(RS_LIGHTING, 0);
  setPlayingProjection(matrixIdentity());
  gfx->setVertexFormat(FVF_POS_COLOR_TEX);
  auto square = [](float z, uint32_t color) {
    VertexPosColorTex v[4] = {
        {1, 1, z, color, 1, 0}, {1, -1, z, color, 1, 1}, {-1, -1, z, color, 0, 1}, {-1, 1, z, color, 0, 0}};
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, v, sizeof(VertexPosColorTex));
  };
  square(5, 0xFF00FF00u);
  square(10, 0xFFFF0000u);
  EXPECT_EQ(pixel(400, 300), 0xFF00FF00u);
  // Equal depth passes (less or equal).
  square(5, 0xFF0000FFu);
  EXPECT_EQ(pixel(400, 300), 0xFF0000FFu);
}

// The depth the projection gives a point straight ahead, in steps of a 16-bit buffer.
double depthSteps(double z) { return 150.0 / (150.0 - 0.1) * (z - 0.1) / z * 65535.0; }

// The distance ahead whose depth is `steps` (bisection; depth grows with distance).
double distanceAt(double steps) {
  double lo = 1, hi = 149;
  for (int i = 0; i < 80; ++i) {
    const double mid = (lo + hi) / 2;
    (depthSteps(mid) < steps ? lo : hi) = mid;
  }
  return lo;
}

TEST_F(GlDeviceTest, DepthBufferHoldsSixteenBits) {
  gfx->setRenderState(RS_LIGHTING, 0);
  setPlayingProjection(matrixIdentity());
  gfx->setVertexFormat(FVF_POS_COLOR_TEX);
  auto square = [](double z, uint32_t color) {
    const float zf = static_cast<float>(z), h = zf;
    VertexPosColorTex v[4] = {
        {h, h, zf, color, 1, 0}, {h, -h, zf, color, 1, 1}, {-h, -h, zf, color, 0, 1}, {-h, h, zf, color, 0, 0}};
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, v, sizeof(VertexPosColorTex));
  };
  // Two surfaces a third of a step apart share one stored depth, so the
  // farther one drawn second passes the less-or-equal test; one and a half
  // steps apart, it does not. A deeper buffer would keep the nearer one in both.
  const double base = std::floor(depthSteps(60.0)) + 0.1;
  square(distanceAt(base), 0xFF00FF00u);
  square(distanceAt(base + 0.3), 0xFFFF0000u);
  EXPECT_EQ(pixel(400, 300), 0xFFFF0000u);
  gfx->clear(NIGHT, 1.0f);
  square(distanceAt(base), 0xFF00FF00u);
  square(distanceAt(base + 1.5), 0xFFFF0000u);
  EXPECT_EQ(pixel(400, 300), 0xFF00FF00u);
}

TEST_F(GlDeviceTest, UntexturedFormatsWithoutColourDrawWhite) {
  gfx->setRenderState(RS_LIGHTING, 0);
  setPlayingProjection(matrixIdentity());
  VertexPosTex v[4] = {{1, 1, 5, 1, 0}, {1, -1, 5, 1, 1}, {-1, -1, 5, 0, 1}, {-1, 1, 5, 0, 0}};
  gfx->setVertexFormat(FVF_POS_TEX);
  gfx->setTexture(0, 0);
  gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, v, sizeof(VertexPosTex));
  EXPECT_EQ(pixel(400, 300), 0xFFFFFFFFu);
}

TEST_F(GlDeviceTest, MeshSubsetsDrawTheirOwnFaces) {
  MeshData mesh;
  // Two squares side by side, left one subset 0, right one subset 1.
  const float n[3] = {0, 0, -1};
  auto corner = [&](float x, float y) { return MeshVertex{x, y, 5, n[0], n[1], n[2], 0, 0}; };
  mesh.vertices = {corner(-2, 1),   corner(-2, -1),   corner(-0.1f, -1), corner(-0.1f, 1),
                   corner(0.1f, 1), corner(0.1f, -1), corner(2, -1),     corner(2, 1)};
  // Clockwise on screen: right top, right bottom, left bottom and right top, left bottom, left top.
  mesh.indices = {3, 2, 1, 3, 1, 0, 7, 6, 5, 7, 5, 4};
  mesh.subsets = {{0, 2}, {2, 2}};
  mesh.materials.resize(2);
  const MeshId id = gfx->createMesh(mesh);
  ASSERT_NE(id, 0);
  EXPECT_EQ(gfx->meshSubsetCount(id), 2u);
  gfx->setRenderState(RS_LIGHTING, 0);
  setPlayingProjection(matrixIdentity());
  gfx->setTexture(0, 0);
  gfx->drawSubset(id, 1);
  EXPECT_EQ(pixel(300, 300), NIGHT);
  EXPECT_EQ(pixel(500, 300), 0xFFFFFFFFu);
  gfx->drawSubset(id, 0);
  gfx->drawSubset(id, 2);  // no such subset: nothing
  EXPECT_EQ(pixel(300, 300), 0xFFFFFFFFu);
  gfx->releaseMesh(id);
  EXPECT_EQ(gfx->meshSubsetCount(id), 0u);

  // An index past the vertices is refused.
  mesh.indices[0] = 8;
  EXPECT_EQ(gfx->createMesh(mesh), 0);
}

TEST_F(GlDeviceTest, InjectedResetIsADeviceLostThatCannotBeReset) {
  EXPECT_EQ(gfx->present(), PRESENT_OK);
  glDeviceInjectReset();
  EXPECT_EQ(gfx->present(), PRESENT_DEVICE_LOST);
  EXPECT_EQ(gfx->reset(), 0);
}

TEST_F(GlDeviceTest, SoftwareRasterizerUnderTheVirtualDisplay) {
  // Xvfb renders GL with Mesa's software rasterizers only.
  EXPECT_EQ(gfx->softwareRasterizer(), 1);
}

struct RendererCase {
  const char* renderer;
  int software;
};

const RendererCase RENDERER_CASES[] = {
    {"llvmpipe (LLVM 15.0.6, 256 bits)", 1},
    {"softpipe", 1},
    {"Mesa X11 swrast", 1},
    {"LLVMPIPE", 1},
    {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 0},
    {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", 0},
    {"", 0},
    {nullptr, 0},
};

TEST(RendererKind, SoftwareRasterizersAreNamedByTheirRendererString) {
  for (const RendererCase& c : RENDERER_CASES) {
    SCOPED_TRACE(c.renderer ? c.renderer : "null");
    EXPECT_EQ(rendererIsSoftware(c.renderer), c.software);
  }
}

}  // namespace
