// Mesh placement and subset drawing.
#include "render/mesh_draw.h"

#include <cmath>

#include "gfx/matrix.h"
#include "render_fixture.h"

namespace {

// Adds a shot mesh of three subsets and texture id 9 to the empty tables of RenderTest.
class MeshDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    // Has to come first: it sets the device makeTestMesh uses, and it zeroes the tables filled
    // below.
    RenderTest::SetUp();
    meshTable.meshes[MESH_SHOT] = makeTestMesh(3);
    meshTable.materialCounts[MESH_SHOT] = 3;
    textureTable.slots[TEX_SHOT] = 9;
    // Leaves only what the test itself draws in the recorded calls.
    log().clearCalls();
  }
  // The first transform recorded since the last clear. The reference points into the log, so copy
  // the matrix before clearing; with no transform recorded, at(0) throws and the test fails.
  const Mat4& world() { return callsOfKind(calls(), CALL_SET_TRANSFORM).at(0)->matrix; }
};

// model is a point in the mesh's own coordinates, expected the place in the world where drawing
// must put it.
struct PlacementCase {
  const char* name;
  float x, y, z, rotX, rotY, rotZ, scale;
  Vec3 model;
  Vec3 expected;
};
// gtest shows the case by its name.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// A quarter turn in radians.
const float QUARTER = 1.5707963f;

// The combined rows pin the order of the steps. In ScaleTurnMove (0, 0, 1) doubles to (0, 0, 2),
// turns to (2, 0, 0) and moves to (12, 0, 0); moved before turning it would end at (2, 0, -10).
const PlacementCase PLACEMENT_CASES[] = {
    {"MovedOnly", 1, 2, 3, 0, 0, 0, 1, {0, 0, 0}, {1, 2, 3}},
    {"MovedOnlyKeepsAxes", 1, 2, 3, 0, 0, 0, 1, {1, 1, 1}, {2, 3, 4}},
    {"TurnQuarterPointsZAlongX", 0, 0, 0, 0, QUARTER, 0, 1, {0, 0, 1}, {1, 0, 0}},
    {"PitchPositiveTipsZDown", 0, 0, 0, 0.5f, 0, 0, 1, {0, 0, 1}, {0, -std::sin(0.5f), std::cos(0.5f)}},
    {"RollQuarterTurnsXToY", 0, 0, 0, 0, 0, QUARTER, 1, {1, 0, 0}, {0, 1, 0}},
    // Scaled before turning, turned before moving.
    {"ScaleTurnMove", 10, 0, 0, 0, QUARTER, 0, 2, {0, 0, 1}, {12, 0, 0}},
    // Rolled before pitched: x rolls to y, which the pitch then tips to z.
    {"RollThenPitch", 0, 0, 0, QUARTER, 0, QUARTER, 1, {1, 0, 0}, {0, 0, 1}},
    // Pitched before turned: z tips down, then turns toward x.
    {"PitchThenTurn", 0, 0, 0, QUARTER, QUARTER, 0, 1, {0, 1, 0}, {1, 0, 0}},
};

class PlacementTest : public MeshDrawTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, WorldTransformPlacesTheModel) {
  const PlacementCase& c = GetParam();
  drawMesh(c.x, c.y, c.z, c.rotX, c.rotY, c.rotZ, c.scale, TEX_SHOT, MESH_SHOT);
  float out[4];
  transformPoint(world(), c.model.x, c.model.y, c.model.z, out);
  EXPECT_NEAR(out[0], c.expected.x, 1e-5f);
  EXPECT_NEAR(out[1], c.expected.y, 1e-5f);
  EXPECT_NEAR(out[2], c.expected.z, 1e-5f);
  // w stays 1, so x, y and z need no division.
  EXPECT_NEAR(out[3], 1.0f, 1e-6f);

  // drawMeshUntextured places it the same way.
  const Mat4 textured = world();
  log().clearCalls();
  drawMeshUntextured(c.x, c.y, c.z, c.rotX, c.rotY, c.rotZ, c.scale, MESH_SHOT);
  // Compared byte for byte, without the tolerance used above: both functions must arrive at the
  // very same floats.
  EXPECT_EQ(std::memcmp(&textured, &world(), sizeof textured), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest, ::testing::ValuesIn(PLACEMENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshDrawTest, DrawsEverySubsetWithTheTexture) {
  const MeshId mesh = meshTable.meshes[MESH_SHOT];
  drawMesh(0, 0, 0, 0, 0, 0, 1, TEX_SHOT, MESH_SHOT);
  // The device hands out the mesh id, so the expected lines are built from it.
  const std::string m = std::to_string(mesh);
  // One texture change serves all three subsets.
  EXPECT_EQ(describeCalls(calls()), (std::vector<std::string>{"transform 256", "texture 9", "subset " + m + ".0 tex 9",
                                                              "subset " + m + ".1 tex 9", "subset " + m + ".2 tex 9"}));
}

TEST_F(MeshDrawTest, UntexturedKeepsTheCallersTexture) {
  gfx->setTexture(0, 4);
  // Clears the recorded calls but not the texture set on the device, which is why each subset
  // below still reports 4.
  log().clearCalls();
  drawMeshUntextured(0, 0, 0, 0, 0, 0, 1, MESH_SHOT);
  const std::string m = std::to_string(meshTable.meshes[MESH_SHOT]);
  EXPECT_EQ(describeCalls(calls()), (std::vector<std::string>{"transform 256", "subset " + m + ".0 tex 4",
                                                              "subset " + m + ".1 tex 4", "subset " + m + ".2 tex 4"}));
}

TEST_F(MeshDrawTest, AnEmptyTextureSlotDrawsUntexturedAndAnEmptyMeshNothing) {
  textureTable.slots[TEX_SHOT] = 0;
  drawMesh(0, 0, 0, 0, 0, 0, 1, TEX_SHOT, MESH_SHOT);
  EXPECT_EQ(callsOfKind(calls(), CALL_DRAW_SUBSET).size(), 3u);
  // For a subset call, c is the texture it was drawn with.
  EXPECT_EQ(callsOfKind(calls(), CALL_DRAW_SUBSET).at(0)->c, 0u);
  log().clearCalls();
  // The last two calls use the indices just outside the mesh table, one at each end.
  drawMesh(0, 0, 0, 0, 0, 0, 1, TEX_W_MG, MESH_W_MG);  // never loaded: 0 subsets
  drawMesh(0, 0, 0, 0, 0, 0, 1, TEX_W_MG, -1);
  drawMesh(0, 0, 0, 0, 0, 0, 1, TEX_W_MG, MESH_SLOTS);
  EXPECT_TRUE(callsOfKind(calls(), CALL_DRAW_SUBSET).empty());
}

TEST_F(MeshDrawTest, LevelDrawsEachSubsetWithItsOwnTextureAtItsOrigin) {
  Level& level = levelTable.slots[0];
  LevelDraw& draw = levelDrawTable.slots[0];
  // The tables are filled by hand, so drawing is tested without loading a level.
  draw.mesh = makeTestMesh(3);
  draw.materialCount = 3;
  draw.textures[0] = 5;
  // The 0 has to be set like any other id, or subset 1 would be drawn with texture 5 left over
  // from subset 0.
  draw.textures[1] = 0;  // a material whose texture did not load
  draw.textures[2] = 8;
  level.origin = {1, 2, 3};
  level.loaded = 1;
  log().clearCalls();
  drawLevel(0);
  const std::string m = std::to_string(draw.mesh);
  EXPECT_EQ(describeCalls(calls()),
            (std::vector<std::string>{"transform 256", "texture 5", "subset " + m + ".0 tex 5", "texture 0",
                                      "subset " + m + ".1 tex 0", "texture 8", "subset " + m + ".2 tex 8"}));
  float out[4];
  transformPoint(world(), 1, 1, 1, out);
  // (1, 1, 1) moved by (1, 2, 3); such small whole numbers are exact in a float, so no tolerance
  // is needed.
  EXPECT_EQ(out[0], 2.0f);
  EXPECT_EQ(out[1], 3.0f);
  EXPECT_EQ(out[2], 4.0f);
}

TEST_F(MeshDrawTest, AnUnloadedLevelDrawsNothing) {
  drawLevel(0);
  // The first index past the table must be ignored just like the empty slot 0.
  drawLevel(LEVEL_SLOTS);
  EXPECT_TRUE(callsOfKind(calls(), CALL_DRAW_SUBSET).empty());
  EXPECT_TRUE(callsOfKind(calls(), CALL_SET_TEXTURE).empty());
}

}  // namespace
