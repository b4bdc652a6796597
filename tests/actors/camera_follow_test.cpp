// The camera follow: each view mode's step, the pull-in in front of walls and
// ceilings, the fixed mode and the changes between modes.
#include "actors/camera_follow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "tests/world/world_fixtures.h"
#include "world/level.h"

namespace {

// Every table the camera reads or writes at zero.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { resetTables(); }
  void TearDown() override { resetTables(); }
  static void resetTables() {
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&camera, 0, sizeof camera);
    std::memset(&actorTable, 0, sizeof actorTable);
    std::memset(&levelTable, 0, sizeof levelTable);
  }
};

struct Pose {
  Vec3 pos;
  float yaw, pitch;
};

void placePlayer(int slot, const Pose& pose, int32_t kind = PLAYER_KIND) {
  Actor& a = actorTable.slots[slot];
  a.kind = kind;
  a.pos = pose.pos;
  a.yaw = pose.yaw;
  a.pitch = pose.pitch;
}

struct StepCase {
  const char* name;
  int32_t mode;
  Pose player;
  Camera before;
  Camera expected;  // worked out by hand from the mode's blend factors and offsets
  float tolerance;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

const StepCase STEP_CASES[] = {
    {"FirstPersonTakesTheHead",
     VIEW_FIRST_PERSON,
     {{2, 3, -4}, 0.75f, 0.3f},
     {{9, 9, 9}, 1, -0.2f, 0.4f},
     {{2, 4.3f, -4}, 0.75f, 0.3f, 0},
     1e-6f},
    {"FirstPersonKeepsAnUnwrappedHeading",
     VIEW_FIRST_PERSON,
     {{0, 0, 0}, 100.5f, -0.1f},
     {{0, 0, 0}, 0, 0, 0},
     {{0, 1.3f, 0}, 100.5f, -0.1f, 0},
     1e-6f},
    // yaw 0.5 * 0.2 + 0.1 * 0.8 = 0.18; pitch (0.2 * 0.6 - 0.2967059) * 0.3 - 0.1 * 0.7;
    // the eye 40 % of the way to 3.0 above the feet, 2.2 back along (pitch, yaw).
    {"HighGlidesFromBehindAndAbove",
     VIEW_HIGH,
     {{1, 2, 3}, 0.5f, 0.2f},
     {{0, 5, 0}, 0.1f, -0.1f, 0.3f},
     {{0.2436445f, 5.1079776f, 0.3407598f}, 0.18f, -0.1230118f, 0},
     2e-5f},
    {"HighFollowsAnUnwrappedHeading",
     VIEW_HIGH,
     {{-4, 0.5f, 7}, -31.0f, 0.7f},
     {{-3, 2, 5}, -30.0f, 0.05f, 0},
     {{-4.2230315f, 2.5367051f, 5.4950199f}, -30.2f, 0.0719882f, 0},
     1e-4f},
    // yaw (0.5 - 10 degrees) * 0.2 + 0.1 * 0.8; pitch (0.2 * 0.6 - 12 degrees) * 0.3 - 0.1 * 0.7;
    // the eye from 1.8 above the feet, back along a direction 20 degrees left of that yaw.
    {"ShoulderGlidesBehindTheRightShoulder",
     VIEW_SHOULDER,
     {{1, 2, 3}, 0.5f, 0.2f},
     {{0, 5, 0}, 0.1f, -0.1f, 0.3f},
     {{0.5774186f, 4.6050789f, 0.3422796f}, 0.1450934f, -0.0968318f, 0},
     2e-5f},
    {"ShoulderFollowsAnUnwrappedHeading",
     VIEW_SHOULDER,
     {{-4, 0.5f, 7}, 50.0f, -0.3f},
     {{-3, 2, 5}, 49.0f, 0.05f, 0},
     {{-2.5293937f, 2.1919317f, 5.6938378f}, 49.1650934f, -0.0818318f, 0},
     1e-4f},
    {"FixedChangesNothingNotEvenTheRoll",
     VIEW_FIXED,
     {{1, 2, 3}, 0.5f, 0.2f},
     {{7, 8, 9}, 0.1f, -0.1f, 0.3f},
     {{7, 8, 9}, 0.1f, -0.1f, 0.3f},
     0},
};

class CameraStep : public CameraTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(CameraStep, Case) {
  const StepCase& c = GetParam();
  placePlayer(3, c.player);
  gameState.viewMode = c.mode;
  camera = c.before;
  updateCamera(3);
  EXPECT_NEAR(camera.eye.x, c.expected.eye.x, c.tolerance);
  EXPECT_NEAR(camera.eye.y, c.expected.eye.y, c.tolerance);
  EXPECT_NEAR(camera.eye.z, c.expected.eye.z, c.tolerance);
  EXPECT_NEAR(camera.yaw, c.expected.yaw, c.tolerance);
  EXPECT_NEAR(camera.pitch, c.expected.pitch, c.tolerance);
  EXPECT_EQ(camera.roll, c.expected.roll);
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraStep, ::testing::ValuesIn(STEP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class CameraFollow : public CameraTest {
 protected:
  void TearDown() override {
    clearLevel(0);
    CameraTest::TearDown();
  }
};

// A free slot keeps its last record: the camera goes on reading it.
TEST_F(CameraFollow, AFreeSlotIsReadAsItStands) {
  placePlayer(0, {{4, 1, -2}, 1.5f, 0.1f}, 0);
  gameState.viewMode = VIEW_FIRST_PERSON;
  updateCamera(0);
  EXPECT_EQ(camera.eye.x, 4.0f);
  EXPECT_EQ(camera.eye.y, 2.3f);
  EXPECT_EQ(camera.eye.z, -2.0f);
  EXPECT_EQ(camera.yaw, 1.5f);
}

// A wall at z = -1 facing the player, who stands at the origin facing +z:
// the eye the step aims behind the wall is pulled onto the line from the
// chest, 0.1 in front of the wall.
struct WallCase {
  const char* name;
  int32_t mode;
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class WallBehind : public CameraFollow, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallBehind, PutsTheEyeOffTheWall) {
  const std::vector<Triangle> wall = {facing({{-20, -20, -1}, {20, -20, -1}, {0, 40, -1}}, {0, 0, 1})};
  const Camera start{{0.5f, 3, -5}, 0.05f, -0.1f, 0};
  placePlayer(0, {{0, 0, 0}, 0, 0});
  gameState.viewMode = GetParam().mode;

  // A level not loaded pulls nothing in, even with its triangles in place.
  ASSERT_EQ(loadTriangles(wall), 1);
  levelTable.slots[0].loaded = 0;
  camera = start;
  updateCamera(0);
  const Camera free = camera;
  ASSERT_LT(free.eye.z, -1.5f);

  ASSERT_EQ(loadTriangles(wall), 1);
  ASSERT_GT(levelTable.slots[0].normals[0].z, 0.99f);
  camera = start;
  updateCamera(0);
  EXPECT_EQ(camera.yaw, free.yaw);
  EXPECT_EQ(camera.pitch, free.pitch);
  // Where the segment from (0, 1, 0) to the free eye meets z = -1.
  const float t = -1.0f / free.eye.z;
  EXPECT_NEAR(camera.eye.x, t * free.eye.x, 1e-4f);
  EXPECT_NEAR(camera.eye.y, 1.0f + t * (free.eye.y - 1.0f), 1e-4f);
  EXPECT_NEAR(camera.eye.z, -0.9f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Camera, WallBehind,
                         ::testing::Values(WallCase{"High", VIEW_HIGH}, WallCase{"Shoulder", VIEW_SHOULDER}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ceiling at 1.2, below the first-person eye's 1.3: the eye sits 0.1 under
// it, as the pull-in looks up from 1.0 above the feet. Not loaded, the same
// triangles pull nothing in.
TEST_F(CameraFollow, ALowCeilingHoldsTheFirstPersonEyeUnderIt) {
  const std::vector<Triangle> ceiling = {facing({{-30, 1.2f, -30}, {-30, 1.2f, 60}, {60, 1.2f, -30}}, {0, -1, 0})};
  placePlayer(0, {{2, 0, 3}, 0.3f, 0});
  gameState.viewMode = VIEW_FIRST_PERSON;
  ASSERT_EQ(loadTriangles(ceiling), 1);
  updateCamera(0);
  EXPECT_NEAR(camera.eye.x, 2.0f, 1e-4f);
  EXPECT_NEAR(camera.eye.y, 1.1f, 1e-4f);
  EXPECT_NEAR(camera.eye.z, 3.0f, 1e-4f);

  levelTable.slots[0].loaded = 0;
  updateCamera(0);
  EXPECT_NEAR(camera.eye.y, 1.3f, 1e-6f);
}

// Mode 3 entered from mode 2 freezes the view while the player walks away;
// mode 0 then snaps into the head at once and mode 1 glides from there.
TEST_F(CameraFollow, FixedFreezesThenFirstPersonSnapsAndHighGlides) {
  placePlayer(0, {{0, 0, 0}, 0.2f, 0});
  gameState.viewMode = VIEW_SHOULDER;
  for (int i = 0; i < 5; ++i) updateCamera(0);

  gameState.viewMode = VIEW_FIXED;
  const Camera frozen = camera;
  for (int i = 0; i < 10; ++i) {
    actorTable.slots[0].pos.x += 0.5f;
    actorTable.slots[0].yaw += 0.1f;
    updateCamera(0);
    ASSERT_EQ(std::memcmp(&camera, &frozen, sizeof camera), 0) << i;
  }

  gameState.viewMode = VIEW_FIRST_PERSON;
  updateCamera(0);
  const Actor& p = actorTable.slots[0];
  EXPECT_EQ(camera.eye.x, p.pos.x);
  EXPECT_EQ(camera.eye.y, 1.3f);
  EXPECT_EQ(camera.eye.z, p.pos.z);
  EXPECT_EQ(camera.yaw, p.yaw);
  const Vec3 head = camera.eye;

  // From the head, 40 % of the way toward the mode's eye position.
  gameState.viewMode = VIEW_HIGH;
  updateCamera(0);
  const float yaw = camera.yaw, pitch = camera.pitch;
  EXPECT_NEAR(yaw, p.yaw, 1e-6f);  // the head's yaw was the player's already
  const Vec3 target{p.pos.x - std::cos(pitch) * std::sin(yaw) * 2.2f, 3.0f - std::sin(pitch) * 2.2f,
                    p.pos.z - std::cos(pitch) * std::cos(yaw) * 2.2f};
  EXPECT_NEAR(camera.eye.x, head.x + 0.4f * (target.x - head.x), 1e-4f);
  EXPECT_NEAR(camera.eye.y, head.y + 0.4f * (target.y - head.y), 1e-4f);
  EXPECT_NEAR(camera.eye.z, head.z + 0.4f * (target.z - head.z), 1e-4f);
}

}  // namespace
