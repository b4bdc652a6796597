// The decals and particles as drawn through the recording device: the far to
// near order of the particles, their texture runs and quads, and the decal
// quads on their surfaces.
#include "render/effects_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "gfx/matrix.h"
#include "render_fixture.h"
#include "world/vector.h"

namespace {

void clearEffects() {
  particleTable = {};
  std::memset(&decalTable, 0, sizeof decalTable);
  std::memset(&particleDrawOrder, 0x55, sizeof particleDrawOrder);  // neither a slot nor -1
}

class EffectsDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    clearEffects();
    // Texture slot t holds the handle 100 + t, so a recorded texture names its slot.
    for (int t = 0; t < TEXTURE_SLOTS; ++t) textureTable.slots[t] = 100 + t;
  }
  void TearDown() override {
    clearEffects();
    RenderTest::TearDown();
  }

  static Particle& live(int slot, Vec3 pos, int8_t type = TEX_SMOKE) {
    Particle& p = particleTable.slots[slot];
    p.pos = pos;
    p.life = 10;
    p.size = 0.5f;
    p.type = type;
    return p;
  }
};

struct Placed {
  int slot;
  Vec3 pos;
  int16_t life;
};

struct SortCase {
  const char* name;
  Camera camera;
  std::vector<Placed> particles;
  std::vector<int32_t> order;  // up to and with the closing -1
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

const float HALF_PI = 1.5707963f;

const std::vector<SortCase> SORT_CASES = {
    {"NoneLiveGivesMinusOneFirst", {{0, 0, 0}, 0, 0, 0}, {}, {-1}},
    {"FarthestFirst", {{0, 0, 0}, 0, 0, 0}, {{0, {0, 0, 2}, 5}, {1, {0, 0, 9}, 5}, {2, {0, 0, 4}, 5}}, {1, 2, 0, -1}},
    // A particle at the eye itself lies at depth 0 exactly.
    {"DepthZeroListedBehindNot",
     {{2, 1, 3}, 0, 0, 0},
     {{3, {2, 1, 3}, 5}, {5, {2, 1, 2.999f}, 5}, {6, {2, 3, 0}, 5}},
     {3, -1}},
    {"EqualDepthsLowerSlotFirst",
     {{0, 0, 0}, 0, 0, 0},
     {{7, {3, 0, 5}, 5}, {2, {-3, 1, 5}, 5}, {4, {0, 0, 9}, 5}, {9, {0, -1, 5}, 5}},
     {4, 2, 7, 9, -1}},
    {"FreeSlotsAreNotListed", {{0, 0, 0}, 0, 0, 0}, {{0, {0, 0, 50}, 0}, {1, {0, 0, 3}, 5}}, {1, -1}},
    {"EndlessLifeIsLive", {{0, 0, 0}, 0, 0, 0}, {{299, {0, 0, 3}, -1}, {0, {0, 0, 1}, 1}}, {299, 0, -1}},
    // Looking along +x: depth is the distance along x from the eye.
    {"YawQuarterLooksAlongX",
     {{10, 1, 0}, HALF_PI, 0, 0},
     {{0, {12, 1, 0}, 5}, {1, {18, 1, 3}, 5}, {2, {9, 1, 0}, 5}, {3, {5, 1, 20}, 5}},
     {1, 0, -1}},
    // Looking up at 45 degrees: a point straight above is in front, one on the
    // ground ahead and far below is behind the eye's plane.
    {"PitchedUp",
     {{0, 0, 0}, 0, 0.78539816f, 0},
     {{0, {0, 5, 0}, 5}, {1, {0, -10, 4}, 5}, {2, {0, 1, 1}, 5}},
     {0, 2, -1}},
};

class SortTest : public EffectsDrawTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortTest, ListsLiveParticlesInFrontFarthestFirst) {
  const SortCase& c = GetParam();
  camera = c.camera;
  for (const Placed& p : c.particles) {
    live(p.slot, p.pos);
    particleTable.slots[p.slot].life = p.life;
  }
  sortParticles();
  const std::vector<int32_t> listed(particleDrawOrder.slots, particleDrawOrder.slots + c.order.size());
  EXPECT_EQ(listed, c.order);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortTest, ::testing::ValuesIn(SORT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectsDrawTest, AllSlotsLiveInFrontListsEverySlotOnceFarthestFirstWithNoMinusOne) {
  camera = {{1, 2, 3}, 0.4f, -0.2f, 0};
  Vec3 forward = {0, 0, 1};
  rotateRollPitchYaw(forward, 0, camera.pitch, camera.yaw);
  // Depths scattered over the slots, some equal.
  for (int i = 0; i < PARTICLE_SLOTS; ++i) {
    const float d = 1.0f + static_cast<float>((i * 37) % 101);
    live(i, {camera.eye.x + forward.x * d, camera.eye.y + forward.y * d, camera.eye.z + forward.z * d});
  }
  sortParticles();
  std::vector<int> seen(PARTICLE_SLOTS, 0);
  for (int k = 0; k < PARTICLE_SLOTS; ++k) {
    const int32_t j = particleDrawOrder.slots[k];
    ASSERT_GE(j, 0) << "entry " << k;
    ASSERT_LT(j, PARTICLE_SLOTS);
    ++seen[j];
    if (k > 0) {
      const int32_t before = particleDrawOrder.slots[k - 1];
      const int dj = (j * 37) % 101, db = (before * 37) % 101;
      EXPECT_TRUE(dj < db || (dj == db && j > before)) << "entry " << k;
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), PARTICLE_SLOTS);
}

// The draws the particles make: texture settings and quads, in order.
std::vector<const GfxCall*> drawCalls(const std::vector<GfxCall>& calls) {
  std::vector<const GfxCall*> out;
  for (const GfxCall& c : calls)
    if (c.kind == CALL_SET_TEXTURE || c.kind == CALL_DRAW_PRIMITIVE_UP) out.push_back(&c);
  return out;
}

TEST_F(EffectsDrawTest, ParticlesSetATextureOncePerRunOfEqualTypesInDrawOrder) {
  // Far to near: smoke, smoke, blood, a type beyond the table, another one
  // below it, blood, blood, smoke.
  const int8_t types[] = {TEX_SMOKE, TEX_SMOKE, TEX_BLOOD1, 20, -3, TEX_BLOOD1, TEX_BLOOD1, TEX_SMOKE};
  for (int i = 0; i < 8; ++i) live(i * 3, {0, 0, 20.0f - static_cast<float>(i)}, types[i]);
  textureTable.slots[TEX_BLOOD1] = 0;  // an empty slot draws untextured too
  log().clearCalls();
  drawParticles();
  std::vector<std::string> got;
  for (const GfxCall* c : drawCalls(calls())) got.push_back(describeCall(*c));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "texture 112",
                     "draw 6 x2 fvf 0x0",
                     "draw 6 x2 fvf 0x0",
                     "texture 0",
                     "draw 6 x2 fvf 0x0",
                     "texture 0",  // type 20
                     "draw 6 x2 fvf 0x0",
                     "texture 0",  // type -3
                     "draw 6 x2 fvf 0x0",
                     "texture 0",
                     "draw 6 x2 fvf 0x0",
                     "draw 6 x2 fvf 0x0",
                     "texture 112",
                     "draw 6 x2 fvf 0x0",
                 }));
}

TEST_F(EffectsDrawTest, NoLiveParticleDrawsNothing) {
  drawParticles();
  EXPECT_EQ(particleDrawOrder.slots[0], -1);
  EXPECT_TRUE(callsOfKind(calls(), CALL_DRAW_PRIMITIVE_UP).empty());
  EXPECT_TRUE(callsOfKind(calls(), CALL_SET_TRANSFORM).empty());
}

// A world point of a draw: the local point through the recorded world transform.
Vec3 placed(const Mat4& world, float x, float y, float z) {
  float out[4];
  transformPoint(world, x, y, z, out);
  return {out[0], out[1], out[2]};
}

struct FacingCase {
  const char* name;
  Camera camera;
  float angle;
  float upright;  // where the sprite's local +x ends up: 0 along the camera's right, 1 along its up
};

void PrintTo(const FacingCase& c, std::ostream* os) { *os << c.name; }

const FacingCase FACING_CASES[] = {
    {"Level", {{0, 1, 0}, 0, 0, 0}, 0, 0},
    {"TurnedAndPitched", {{4, 2, -3}, 0.9f, 0.35f, 0}, 0, 0},
    {"LookingDown", {{0, 5, 0}, -2.2f, -1.1f, 0}, 0, 0},
    {"QuarterTurnPointsRightToUp", {{4, 2, -3}, 0.9f, 0.35f, 0}, HALF_PI, 1},
    {"RollTurnsBack", {{0, 1, 0}, 0.3f, 0.1f, 0.5f}, 0.5f, 0},
};

class FacingTest : public EffectsDrawTest, public ::testing::WithParamInterface<FacingCase> {};

// The quad lies in the view plane around the particle: its local x along the
// camera's right (turned toward up by the angle), its local y along the
// camera's up, and the picture's front toward the eye.
TEST_P(FacingTest, SpriteQuadLiesInTheViewPlaneAroundItsCentre) {
  const FacingCase& c = GetParam();
  camera = c.camera;
  Vec3 forward = {0, 0, 1}, right = {1, 0, 0}, up = {0, 1, 0};
  rotateRollPitchYaw(forward, camera.roll, camera.pitch, camera.yaw);
  rotateRollPitchYaw(right, camera.roll, camera.pitch, camera.yaw);
  rotateRollPitchYaw(up, camera.roll, camera.pitch, camera.yaw);
  const Vec3 pos = {camera.eye.x + 6 * forward.x, camera.eye.y + 6 * forward.y, camera.eye.z + 6 * forward.z};
  Particle& p = live(11, pos);
  p.angle = c.angle;
  p.size = 0.75f;
  p.color = {10, 20, 30, 200};
  log().clearCalls();
  drawParticles();
  const std::vector<const GfxCall*> worlds = callsOfKind(calls(), CALL_SET_TRANSFORM);
  const std::vector<const GfxCall*> draws = callsOfKind(calls(), CALL_DRAW_PRIMITIVE_UP);
  ASSERT_EQ(worlds.size(), 1u);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(worlds[0]->a, TRANSFORM_WORLD);
  EXPECT_EQ(draws[0]->a, PRIM_TRIANGLE_FAN);
  EXPECT_EQ(draws[0]->b, 2u);
  EXPECT_EQ(draws[0]->c, sizeof(VertexPosColorTex));
  const VertexPosColorTex* v = log().vertices<VertexPosColorTex>(*draws[0]);
  const float s = 0.75f;
  const float expected[4][5] = {{s, s, 0, 1, 0}, {s, -s, 0, 1, 1}, {-s, -s, 0, 0, 1}, {-s, s, 0, 0, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].x, expected[k][0]);
    EXPECT_EQ(v[k].y, expected[k][1]);
    EXPECT_EQ(v[k].z, expected[k][2]);
    EXPECT_EQ(v[k].u, expected[k][3]);
    EXPECT_EQ(v[k].v, expected[k][4]);
    EXPECT_EQ(v[k].color, 0xC80A141Eu);  // R, G, B, A stored; A, R, G, B drawn
  }
  const Mat4& world = worlds[0]->matrix;
  const Vec3 centre = placed(world, 0, 0, 0);
  EXPECT_NEAR(centre.x, pos.x, 1e-4f);
  EXPECT_NEAR(centre.y, pos.y, 1e-4f);
  EXPECT_NEAR(centre.z, pos.z, 1e-4f);
  // Local +x and +y: the camera's right and up, turned by the angle less the roll.
  const float turn = c.angle - camera.roll;
  const Vec3 lx = placed(world, 1, 0, 0), ly = placed(world, 0, 1, 0), lz = placed(world, 0, 0, 1);
  const float ct = std::cos(turn), st = std::sin(turn);
  // With roll the camera's own right and up are already turned: the sprite
  // comes out turned by its angle against the unrolled axes.
  Vec3 r0 = {1, 0, 0}, u0 = {0, 1, 0};
  rotateRollPitchYaw(r0, 0, camera.pitch, camera.yaw);
  rotateRollPitchYaw(u0, 0, camera.pitch, camera.yaw);
  const Vec3 wantX = {ct * r0.x + st * u0.x, ct * r0.y + st * u0.y, ct * r0.z + st * u0.z};
  const Vec3 wantY = {-st * r0.x + ct * u0.x, -st * r0.y + ct * u0.y, -st * r0.z + ct * u0.z};
  EXPECT_NEAR(lx.x - centre.x, wantX.x, 1e-4f);
  EXPECT_NEAR(lx.y - centre.y, wantX.y, 1e-4f);
  EXPECT_NEAR(lx.z - centre.z, wantX.z, 1e-4f);
  EXPECT_NEAR(ly.x - centre.x, wantY.x, 1e-4f);
  EXPECT_NEAR(ly.y - centre.y, wantY.y, 1e-4f);
  EXPECT_NEAR(ly.z - centre.z, wantY.z, 1e-4f);
  // Local +z points along the view, away from the eye.
  Vec3 f0 = {0, 0, 1};
  rotateRollPitchYaw(f0, 0, camera.pitch, camera.yaw);
  EXPECT_NEAR(lz.x - centre.x, f0.x, 1e-4f);
  EXPECT_NEAR(lz.y - centre.y, f0.y, 1e-4f);
  EXPECT_NEAR(lz.z - centre.z, f0.z, 1e-4f);
  if (c.upright == 1) {  // the quarter turn: +x along the camera's up
    EXPECT_NEAR(lx.x - centre.x, up.x, 1e-4f);
    EXPECT_NEAR(lx.y - centre.y, up.y, 1e-4f);
    EXPECT_NEAR(lx.z - centre.z, up.z, 1e-4f);
  } else if (camera.roll == 0 && c.angle == 0) {
    EXPECT_NEAR(lx.x - centre.x, right.x, 1e-4f);
    EXPECT_NEAR(lx.y - centre.y, right.y, 1e-4f);
    EXPECT_NEAR(lx.z - centre.z, right.z, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FacingTest, ::testing::ValuesIn(FACING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectsDrawTest, EveryLiveDecalIsTranslatedTexturedAndDrawnOnItsCorners) {
  Decal& a = decalTable.slots[2];
  a.pos = {4, 0.04f, -7};
  a.axisU = {0, 0, -1};
  a.axisV = {1, 0, 0};
  a.size = 0.5f;
  a.alpha = 150;
  a.kind = TEX_BLOOD2;
  a.life = -1;
  Decal& b = decalTable.slots[3];
  b = a;
  b.pos = {1, 2, 3};
  b.life = 40;
  Decal& outside = decalTable.slots[9];
  outside = a;
  outside.kind = 14;  // one past the table
  outside.alpha = 7;
  decalTable.slots[5] = a;
  decalTable.slots[5].life = 0;  // free: not drawn
  log().clearCalls();
  drawDecals();
  std::vector<std::string> got;
  for (const GfxCall& c : calls()) got.push_back(describeCall(c));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "transform 256",
                     "texture 105",
                     "draw 6 x2 fvf 0x0",
                     "transform 256",
                     "texture 105",  // set again for each decal
                     "draw 6 x2 fvf 0x0",
                     "transform 256",
                     "texture 0",
                     "draw 6 x2 fvf 0x0",
                 }));
  const std::vector<const GfxCall*> worlds = callsOfKind(calls(), CALL_SET_TRANSFORM);
  ASSERT_EQ(worlds.size(), 3u);
  const Mat4 at = matrixTranslation(1, 2, 3);
  EXPECT_EQ(std::memcmp(&worlds[1]->matrix, &at, sizeof at), 0);
  const std::vector<const GfxCall*> draws = callsOfKind(calls(), CALL_DRAW_PRIMITIVE_UP);
  const VertexPosColorTex* v = log().vertices<VertexPosColorTex>(*draws[0]);
  // A, B, -A, -B with u, v (0, 0), (0, 1), (1, 1), (1, 0).
  const float expected[4][5] = {{0, 0, -0.5f, 0, 0}, {0.5f, 0, 0, 0, 1}, {0, 0, 0.5f, 1, 1}, {-0.5f, 0, 0, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v[k].x, expected[k][0]);
    EXPECT_EQ(v[k].y, expected[k][1]);
    EXPECT_EQ(v[k].z, expected[k][2]);
    EXPECT_EQ(v[k].u, expected[k][3]);
    EXPECT_EQ(v[k].v, expected[k][4]);
    EXPECT_EQ(v[k].color, 0x96FFFFFFu);
  }
  EXPECT_EQ(log().vertices<VertexPosColorTex>(*draws[2])[0].color, 0x07FFFFFFu);
}

// The quad's front, where it winds clockwise on screen, is the side that
// axisU x axisV points to: for a decal spawned on a surface, its normal.
TEST_F(EffectsDrawTest, DecalQuadFacesAlongItsSurfaceNormal) {
  for (const Vec3 n : {Vec3{0, 1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, -1, 0}}) {
    SCOPED_TRACE(testing::Message() << n.x << "," << n.y << "," << n.z);
    clearEffects();
    spawnDecal({.pos = {0, 0, 0},
                .normal = n,
                .angle = 0.7f,
                .size = 1.0f,
                .alpha = 200,
                .alphaDelta = -1,
                .kind = TEX_BLOOD1,
                .life = -1,
                .fadeDelay = 100});
    log().clearCalls();
    drawDecals();
    const std::vector<const GfxCall*> draws = callsOfKind(calls(), CALL_DRAW_PRIMITIVE_UP);
    ASSERT_EQ(draws.size(), 1u);
    const VertexPosColorTex* v = log().vertices<VertexPosColorTex>(*draws[0]);
    const Vec3 e1 = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
    const Vec3 e2 = {v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z};
    const Vec3 cross = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    // Left-handed: clockwise seen from the normal's side means the cross
    // product points toward the viewer, along n.
    EXPECT_GT(cross.x * n.x + cross.y * n.y + cross.z * n.z, 0.5f);
  }
}

}  // namespace
