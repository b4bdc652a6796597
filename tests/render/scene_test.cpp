// The camera transforms and the order of the frame and of the playing scene.
#include <cmath>

#include "effects/bullets.h"
#include "gfx/matrix.h"
#include "render_fixture.h"

namespace {

class FrameTest : public RenderTest {
 protected:
  // Returns the first recorded transform of the given type. The reference points into the log, so
  // use it before the log is cleared or grows.
  const Mat4& recordedTransform(TransformType type) {
    for (const GfxCall* c : callsOfKind(calls(), CALL_SET_TRANSFORM))
      if (c->a == type) return c->matrix;
    ADD_FAILURE() << "no transform " << type;
    // Static because a reference to it is returned; an ordinary local would be gone by then.
    static Mat4 none{};
    return none;
  }
  // A world point in view space.
  void toView(float x, float y, float z, float out[4]) {
    transformPoint(recordedTransform(TRANSFORM_VIEW), x, y, z, out);
  }
  // Depth after the projection's divide: inside the view volume in [0, 1].
  float depthOf(float x, float y, float z) {
    // The world point goes through the view transform first, since the projection expects view
    // space. The result is below 0 in front of the near plane and above 1 behind the far plane.
    float v[4], c[4];
    toView(x, y, z, v);
    transformPoint(recordedTransform(TRANSFORM_PROJECTION), v[0], v[1], v[2], c);
    return c[2] / c[3];
  }
};

// The camera is given as its eye position followed by three angles, of which the first is the yaw
// and the second the pitch.
struct CameraCase {
  const char* name;
  Camera camera;
  Vec3 point;     // a world point
  Vec3 expected;  // where it lies in view space: x right, y up, z ahead
};
// gtest shows the case by its name.
void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

const float HALF_PI = 1.5707963f;

// Subtract the eye, then turn. With a quarter yaw the view runs along +x, so (5, 1, 0) seen from
// (0, 1, 0) lies 5 ahead, and (0, 1, -2) lies 2 to the right. In PitchUp the distance is sqrt(9 +
// 9) = 4.2426.
const CameraCase CAMERA_CASES[] = {
    {"AheadAlongZ", {{0, 1, 0}, 0, 0, 0}, {0, 1, 5}, {0, 0, 5}},
    {"UpIsY", {{0, 1, 0}, 0, 0, 0}, {0, 3, 5}, {0, 2, 5}},
    {"RightIsX", {{0, 1, 0}, 0, 0, 0}, {2, 1, 5}, {2, 0, 5}},
    {"YawQuarterLooksAlongX", {{0, 1, 0}, HALF_PI, 0, 0}, {5, 1, 0}, {0, 0, 5}},
    {"YawQuarterRightIsMinusZ", {{0, 1, 0}, HALF_PI, 0, 0}, {0, 1, -2}, {2, 0, 0}},
    {"EyeMoved", {{10, -2, 4}, 0, 0, 0}, {10, -2, 7}, {0, 0, 3}},
    // Pitch 45 degrees up: a point up and ahead along the view is centred.
    {"PitchUp", {{0, 0, 0}, 0, 0.78539816f, 0}, {0, 3, 3}, {0, 0, 4.2426407f}},
};

class CameraTest : public FrameTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraTest, ViewTransformPlacesPointsAroundTheEye) {
  const CameraCase& c = GetParam();
  // setCameraMatrices reads the global camera, so it has to be filled in before the call.
  camera = c.camera;
  setCameraMatrices();
  float v[4];
  toView(c.point.x, c.point.y, c.point.z, v);
  EXPECT_NEAR(v[0], c.expected.x, 1e-5f);
  EXPECT_NEAR(v[1], c.expected.y, 1e-5f);
  EXPECT_NEAR(v[2], c.expected.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraTest, ::testing::ValuesIn(CAMERA_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, FarAndNearPlanesClip) {
  // With the eye at x = 3 and the view along +x, a point's distance ahead is its x minus 3. A
  // wrong eye offset or a wrong yaw would shift the depths below.
  camera = {{3, 1, -2}, HALF_PI, 0, 0};  // looking along +x
  setCameraMatrices();
  // The four checks bracket the planes: the far one lies between 149 and 150.5 ahead, the near one
  // between 0.05 and 0.2.
  EXPECT_LT(depthOf(3 + 149.0f, 1, -2), 1.0f);
  EXPECT_GT(depthOf(3 + 150.5f, 1, -2), 1.0f);
  EXPECT_GT(depthOf(3 + 0.2f, 1, -2), 0.0f);
  EXPECT_LT(depthOf(3 + 0.05f, 1, -2), 0.0f);
}

TEST_F(FrameTest, ProjectionIsSeventyFiveDegreesAtFourToThree) {
  setCameraMatrices();
  const Mat4& p = recordedTransform(TRANSFORM_PROJECTION);
  // 1.3089967 is 75 degrees in radians, taken as the vertical angle: 1 / tan(37.5 degrees) is
  // about 1.303. The horizontal scale is that divided by 4/3, about 0.977.
  const float yScale = 1.0f / std::tan(1.3089967f / 2.0f);
  EXPECT_NEAR(p.m[1][1], yScale, 1e-5f);
  EXPECT_NEAR(p.m[0][0], yScale / 1.3333334f, 1e-5f);
}

TEST_F(FrameTest, TitleFrameHoldsOnlyTheTitleScreen) {
  // Without a font the two text lines would be missing from the list; clearing the log afterwards
  // drops the font's own creation call.
  createHudFont(20);
  log().clearCalls();
  camera = {{5, 5, 5}, 1, 0.3f, 0};
  renderFrame();
  // The title slot is empty, hence texture 0. The transforms are listed by type only, so the
  // camera's values do not show here.
  EXPECT_EQ(describeCalls(calls()), (std::vector<std::string>{
                                        "transform 2",
                                        "transform 3",
                                        "clear FF142332 1",
                                        "begin",
                                        "format 0x144",
                                        "texture 0",
                                        "draw 6 x2 fvf 0x144",
                                        "text HIT ENTER KEY",
                                        "text Version 0.5  (c) kestrelmoor",
                                        "end",
                                        "present",
                                    }));
}

TEST_F(FrameTest, PlayingSceneOrder) {
  createHudFont(20);
  log().clearCalls();
  gameState.screen = SCREEN_PLAYING;
  frameClock.fps = 20;
  actorTable.slots[0].kind = PLAYER_KIND;
  actorTable.slots[1].kind = 1;
  // Each texture slot used in this test gets an id of its own, so a texture line in the expected
  // list tells which slot it came from.
  textureTable.slots[TEX_PASSERBY1] = 8;
  textureTable.slots[TEX_PASSERBY3] = 9;
  Level& level = levelTable.slots[0];
  // Level and its drawing data live in separate tables joined by the slot number, so both entries
  // have to be slot 0.
  LevelDraw& draw = levelDrawTable.slots[0];
  draw.mesh = makeTestMesh(2);
  // Two materials with different textures show that a texture is set ahead of each subset, not
  // once for the whole level.
  draw.materialCount = 2;
  draw.textures[0] = 4;
  draw.textures[1] = 6;
  level.loaded = 1;
  // One blood mark and one puff of smoke in front of the eye.
  textureTable.slots[TEX_BLOOD1] = 44;
  textureTable.slots[TEX_SMOKE] = 45;
  Decal& mark = decalTable.slots[0];
  // Just above the ground and 3 ahead, while the puff below is 4 ahead at height 1.
  mark.pos = {0, 0.04f, 3};
  mark.axisU = {0, 0, -1};
  mark.axisV = {1, 0, 0};
  mark.size = 0.3f;
  mark.alpha = 200;
  mark.kind = TEX_BLOOD1;
  mark.life = -1;
  Particle& puff = particleTable.slots[0];
  puff.pos = {0, 1, 4};
  puff.size = 0.5f;
  puff.color = {255, 255, 255, 128};
  puff.life = 20;
  puff.type = TEX_SMOKE;
  // Mesh ids are handed out at run time, so the expected lines are built from them rather than
  // written out.
  const std::string m = std::to_string(draw.mesh);
  // The machine gun in the player's hand and one bullet in flight.
  meshTable.meshes[MESH_W_MG] = makeTestMesh(1);
  meshTable.materialCounts[MESH_W_MG] = 1;
  meshTable.meshes[MESH_SHOT] = makeTestMesh(1);
  meshTable.materialCounts[MESH_SHOT] = 1;
  textureTable.slots[TEX_W_MG] = 19;
  textureTable.slots[TEX_SHOT] = 21;
  const std::string gun = std::to_string(meshTable.meshes[MESH_W_MG]);
  const std::string shot = std::to_string(meshTable.meshes[MESH_SHOT]);
  // Slots 0 to 2 stay free, so the bullet is found only if the drawing goes on past empty slots.
  bulletTable.slots[3] = Bullet{{1, 2, 3}, {0, 0, 2.5f}, 37, 80};
  // Cleared again after the last test mesh is made, so that only renderFrame's own calls are
  // compared.
  log().clearCalls();
  renderFrame();
  // The level and the held weapon are drawn between lighting on and lighting off; everything after
  // that is unlit. People, decals and particles follow the meshes because blending mixes a pixel
  // with what is already in the frame: moved ahead of the level, they would mix with the clear
  // colour instead. The text comes last and lies on top. Bullets set their texture before the
  // transform, while the level, the weapon, the decals and the particles set it after.
  EXPECT_EQ(describeCalls(calls()), (std::vector<std::string>{
                                        "transform 2",
                                        "transform 3",
                                        "clear FF142332 1",
                                        "begin",
                                        "state 137=1",  // lighting on
                                        "transform 256",
                                        "texture 4",
                                        "subset " + m + ".0 tex 4",
                                        "texture 6",
                                        "subset " + m + ".1 tex 6",
                                        "transform 256",  // the held weapon
                                        "texture 19",
                                        "subset " + gun + ".0 tex 19",
                                        "state 137=0",  // lighting off
                                        "texture 21",   // the bullets
                                        "transform 256",
                                        "subset " + shot + ".0 tex 21",
                                        "transform 256",  // the people
                                        "format 0x102",
                                        "texture 8",
                                        "draw 4 x4 fvf 0x102",
                                        "texture 9",
                                        "draw 4 x4 fvf 0x102",
                                        "format 0x142",
                                        "transform 256",  // the decals
                                        "texture 44",
                                        "draw 6 x2 fvf 0x142",
                                        "transform 256",  // the particles, far to near
                                        "texture 45",
                                        "draw 6 x2 fvf 0x142",
                                        "text 100%",
                                        "text \x8e\x80\x96\x53\x8e\xd2\x90\x94 0 +0",
                                        "text \x8e\xe5,\x96\xb3",
                                        "text \x83\x7d\x83\x56\x83\x93\x83\x4b\x83\x93",
                                        "end",
                                        "present",
                                    }));
}

}  // namespace
