// Particles and decals through the real device: a sprite faces the eye with
// its picture upright, and a decal shows only from its surface's side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "base/camera.h"
#include "effects/particles.h"
#include "render/effects_draw.h"
#include "render/scene.h"
#include "tests/gl/gl_fixture.h"
#include "world/vector.h"

namespace {

constexpr uint32_t RED = 0xFFFF0000u, GREEN = 0xFF00FF00u, BLUE = 0xFF0000FFu, WHITE = 0xFFFFFFFFu;

// 64 by 64 in four quadrants: red top left, green top right, blue bottom
// left, white bottom right (row 0 is the picture's top, v = 0).
Image quadrants() {
  Image img;
  img.levels.resize(1);
  ImageLevel& l = img.levels[0];
  l.width = l.height = 64;
  l.argb.resize(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) l.argb[y * 64 + x] = y < 32 ? (x < 32 ? RED : GREEN) : (x < 32 ? BLUE : WHITE);
  return img;
}

class EffectsPixelTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (!up_) return;
    particleTable = {};
    std::memset(&decalTable, 0, sizeof decalTable);
    std::memset(&textureTable, 0, sizeof textureTable);
    picture_ = gfx->createTexture(quadrants(), 1);
    ASSERT_NE(picture_, 0);
  }
  void TearDown() override {
    if (up_) gfx->releaseTexture(picture_);
    particleTable = {};
    std::memset(&decalTable, 0, sizeof decalTable);
    std::memset(&textureTable, 0, sizeof textureTable);
    std::memset(&camera, 0, sizeof camera);
    GlDeviceTest::TearDown();
  }

  // The scene's last layers as the frame draws them.
  static void drawEffects() {
    setCameraMatrices();
    gfx->clear(NIGHT, 1.0f);
    gfx->setRenderState(RS_LIGHTING, 0);
    gfx->setVertexFormat(FVF_POS_COLOR_TEX);
    drawDecals();
    drawParticles();
  }

  TextureId picture_ = 0;
};

struct SpriteCase {
  const char* name;
  Camera camera;
  float angle;
  // Colours a quarter of the sprite's width up-left, up-right, down-left and
  // down-right of its centre on screen.
  uint32_t upLeft, upRight, downLeft, downRight;
};

void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.name; }

const SpriteCase SPRITE_CASES[] = {
    {"LevelView", {{0, 1, 0}, 0, 0, 0}, 0, RED, GREEN, BLUE, WHITE},
    {"TurnedAndPitched", {{3, 2, -5}, 2.3f, -0.6f, 0}, 0, RED, GREEN, BLUE, WHITE},
    {"LookingUp", {{-4, 0, 7}, -1.1f, 0.9f, 0}, 0, RED, GREEN, BLUE, WHITE},
    // A quarter turn brings the picture's right edge to the top.
    {"QuarterTurn", {{3, 2, -5}, 2.3f, -0.6f, 0}, 1.5707963f, GREEN, WHITE, RED, BLUE},
};

class SpritePixelTest : public EffectsPixelTest, public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(SpritePixelTest, ParticleFacesTheEyeWithItsPictureUpright) {
  const SpriteCase& c = GetParam();
  camera = c.camera;
  textureTable.slots[TEX_SMOKE] = picture_;
  Vec3 forward = {0, 0, 1};
  rotateRollPitchYaw(forward, 0, camera.pitch, camera.yaw);
  // Size 1 at distance 5 is about 78 pixels from the centre to the edge.
  Particle& p = particleTable.slots[4];
  p.pos = {camera.eye.x + 5 * forward.x, camera.eye.y + 5 * forward.y, camera.eye.z + 5 * forward.z};
  p.size = 1.0f;
  p.angle = c.angle;
  p.color = {255, 255, 255, 255};
  p.life = -1;
  p.type = TEX_SMOKE;
  drawEffects();
  EXPECT_TRUE(colorNear(pixel(400 - 39, 300 - 39), c.upLeft, 2));
  EXPECT_TRUE(colorNear(pixel(400 + 39, 300 - 39), c.upRight, 2));
  EXPECT_TRUE(colorNear(pixel(400 - 39, 300 + 39), c.downLeft, 2));
  EXPECT_TRUE(colorNear(pixel(400 + 39, 300 + 39), c.downRight, 2));
  // A square of side 2 around the centre and nothing beyond it.
  EXPECT_EQ(pixel(400 - 90, 300), NIGHT);
  EXPECT_EQ(pixel(400 + 90, 300), NIGHT);
  EXPECT_EQ(pixel(400, 300 - 90), NIGHT);
  EXPECT_EQ(pixel(400, 300 + 90), NIGHT);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpritePixelTest, ::testing::ValuesIn(SPRITE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct DecalCase {
  const char* name;
  Vec3 normal;  // of the surface the mark lies on, through the origin
  Vec3 eye;     // the camera, 4 away, looking at the mark
  bool shown;
};

void PrintTo(const DecalCase& c, std::ostream* os) { *os << c.name; }

const DecalCase DECAL_CASES[] = {
    {"FloorFromAbove", {0, 1, 0}, {0, 4, 0.01f}, true},      {"FloorFromBelow", {0, 1, 0}, {0, -4, 0.01f}, false},
    {"WallFacingXFromItsFront", {1, 0, 0}, {4, 0, 0}, true}, {"WallFacingXFromBehind", {1, 0, 0}, {-4, 0, 0}, false},
    {"WallFacingZFromItsFront", {0, 0, 1}, {0, 0, 4}, true}, {"WallFacingZFromBehind", {0, 0, 1}, {0, 0, -4}, false},
};

class DecalPixelTest : public EffectsPixelTest, public ::testing::WithParamInterface<DecalCase> {};

TEST_P(DecalPixelTest, DecalShowsOnlyFromTheSideItsSurfaceFaces) {
  const DecalCase& c = GetParam();
  textureTable.slots[TEX_BLOOD1] = 0;  // untextured: white with the mark's alpha
  spawnDecal({.pos = {0, 0, 0},
              .normal = c.normal,
              .angle = 0.5f,
              .size = 1.0f,
              .alpha = 255,
              .alphaDelta = -1,
              .kind = TEX_BLOOD1,
              .life = -1,
              .fadeDelay = 100});
  // Looking from the eye at the origin.
  const Vec3 to = {-c.eye.x, -c.eye.y, -c.eye.z};
  camera.eye = c.eye;
  camera.yaw = atan2Safe(to.x, to.z);
  camera.pitch = atan2Safe(to.y, std::sqrt(to.x * to.x + to.z * to.z));
  drawEffects();
  EXPECT_EQ(pixel(400, 300), c.shown ? WHITE : NIGHT);
  EXPECT_EQ(pixel(400 + 20, 300 + 20), c.shown ? WHITE : NIGHT);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecalPixelTest, ::testing::ValuesIn(DECAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
