// The held weapon's placement for every weapon and view mode, the empty hand
// while a thrown weapon cools down, and the bullets' angles and random roll.
#include "render/weapon_draw.h"

#include <cmath>

#include "base/random.h"
#include "effects/bullets.h"
#include "gfx/matrix.h"
#include "render/bullet_draw.h"
#include "render/mesh_draw.h"
#include "render_fixture.h"

namespace {

class WeaponDrawTest : public RenderTest {
 protected:
  // Every mesh slot gets one material, so one mesh draw is one subset call, and texture ids are
  // 100 plus the slot, so a recorded id leads straight back to its slot.
  void SetUp() override {
    RenderTest::SetUp();
    std::memset(&bulletTable, 0, sizeof bulletTable);
    for (int slot = 0; slot < MESH_SLOTS; ++slot) {
      meshTable.meshes[slot] = makeTestMesh(1);
      meshTable.materialCounts[slot] = 1;
    }
    for (int slot = 0; slot < TEXTURE_SLOTS; ++slot) textureTable.slots[slot] = 100 + slot;
    // A fixed seed makes draws that are not scripted repeat from run to run.
    seedRandom(31);
    log().clearCalls();
  }
  void TearDown() override {
    // Withdraws the scripted random values, so that none left unserved reach the next test.
    serveRandomDraws(nullptr, 0);
    std::memset(&bulletTable, 0, sizeof bulletTable);
    RenderTest::TearDown();
  }
  // The world transform drawMesh makes for these values.
  Mat4 placement(float x, float y, float z, float rotX, float rotY, float rotZ, float scale) {
    // The position of the next call to be recorded, which is the transform that drawMeshUntextured
    // makes first.
    const size_t before = calls().size();
    drawMeshUntextured(x, y, z, rotX, rotY, rotZ, scale, MESH_SHOT);
    // Taken by value, because the log is cleared on the next line. That clearing drops earlier
    // calls as well, so use placement before the draw under test, not after it.
    const Mat4 m = calls().at(before).matrix;
    log().clearCalls();
    return m;
  }
};

// Compares with a small tolerance because the two matrices may come from differently rounded
// angles and positions.
void expectSameMatrix(const Mat4& a, const Mat4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-6f) << r << "," << c;
}

struct HeldCase {
  const char* name;
  int weapon;
  int viewMode;
  int cooldown;  // of the selected weapon
  // When 0, the hand is empty and the remaining fields are unused.
  int drawn;
  // The weapon lies side away from the player on the ground plane, in the direction yaw +
  // sideAngle, and height above the player's position.
  float side, sideAngle, height;
  float pitchFactor;  // rotX = pitchFactor * pitch
  float yawOffset;    // rotY = yaw + yawOffset
  float scale;
  int texture, mesh;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

// The machine gun keeps one placement in view modes 0 and 2 and stays visible while cooling down.
// The bomb and the present vanish during their cooldown, even with 1 left, and have one placement
// for view mode 0 and another for the other modes listed. They also differ from each other: the
// bomb is turned by half a circle and its pitch has the opposite sign.
const HeldCase HELD_CASES[] = {
    {"MachineGun", WEAPON_MG, 2, 0, 1, 0.15f, 0.87266445f, 0.9f, -1, 0, 0.25f, TEX_W_MG, MESH_W_MG},
    {"MachineGunInViewMode0", WEAPON_MG, 0, 0, 1, 0.15f, 0.87266445f, 0.9f, -1, 0, 0.25f, TEX_W_MG, MESH_W_MG},
    {"MachineGunCoolingDown", WEAPON_MG, 2, 3, 1, 0.15f, 0.87266445f, 0.9f, -1, 0, 0.25f, TEX_W_MG, MESH_W_MG},
    {"BombInViewMode0", WEAPON_BOMB, 0, 0, 1, 0.2f, 0.69813156f, 1.0f, 0.8f, 3.141592f, 0.14f, TEX_W_C4, MESH_W_C4},
    {"BombInViewMode2", WEAPON_BOMB, 2, 0, 1, 0.15f, 0.87266445f, 0.7f, 1, 3.141592f, 0.2f, TEX_W_C4, MESH_W_C4},
    {"BombInViewMode3", WEAPON_BOMB, 3, 0, 1, 0.15f, 0.87266445f, 0.7f, 1, 3.141592f, 0.2f, TEX_W_C4, MESH_W_C4},
    {"BombCoolingDown", WEAPON_BOMB, 2, 59, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"PresentInViewMode0", WEAPON_PRESENT, 0, 0, 1, 0.2f, 0.69813156f, 1.0f, -0.8f, 0, 0.14f, TEX_W_PRE, MESH_W_PRE},
    {"PresentInViewMode2", WEAPON_PRESENT, 2, 0, 1, 0.15f, 0.87266445f, 0.7f, -1, 0, 0.2f, TEX_W_PRE, MESH_W_PRE},
    {"PresentInViewMode1", WEAPON_PRESENT, 1, 0, 1, 0.15f, 0.87266445f, 0.7f, -1, 0, 0.2f, TEX_W_PRE, MESH_W_PRE},
    {"PresentCoolingDownInViewMode0", WEAPON_PRESENT, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

class HeldWeaponTest : public WeaponDrawTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldWeaponTest, EachRowIsOneMeshDrawWithItsValues) {
  const HeldCase& c = GetParam();
  // Distinct values other than zero, so that a swapped axis or a forgotten term changes the
  // matrix.
  const float px = 4, py = 1.5f, pz = -7, yaw = 2.3f, pitch = -0.4f;
  // For the machine gun the direction is 2.3 + 0.8727 = 3.1727, which puts it at about x = 4 -
  // 0.005, y = 1.5 + 0.9 and z = -7 - 0.15, with rotX = -1 * -0.4 = 0.4.
  const Mat4 expected =
      placement(px + c.side * std::sin(yaw + c.sideAngle), py + c.height, pz + c.side * std::cos(yaw + c.sideAngle),
                c.pitchFactor * pitch, yaw + c.yawOffset, 0, c.scale);
  // A slot other than 0 shows that the player is found through playerActor and not assumed to be
  // the first actor.
  gameState.playerActor = 7;
  gameState.viewMode = c.viewMode;
  Actor& p = actorTable.slots[7];
  p = Actor{{px, py, pz}, {0, 0, 0}, yaw, pitch, PLAYER_KIND, 100, 0, 0, 0, {px, py, pz}, 1, c.weapon, {0, 0, 0}};
  // Only the selected weapon's own cooldown hides it.
  for (int w = 0; w < WEAPON_COUNT; ++w) p.cooldown[w] = w == c.weapon ? c.cooldown : 5;
  drawHeldWeapon();
  if (!c.drawn) {
    // Not even the texture may be set for an empty hand.
    EXPECT_TRUE(calls().empty());
    return;
  }
  const std::string m = std::to_string(meshTable.meshes[c.mesh]);
  const std::string t = std::to_string(textureTable.slots[c.texture]);
  EXPECT_EQ(describeCalls(calls()),
            (std::vector<std::string>{"transform 256", "texture " + t, "subset " + m + ".0 tex " + t}));
  expectSameMatrix(calls().at(0).matrix, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldWeaponTest, ::testing::ValuesIn(HELD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponDrawTest, SwitchingViewModeMovesTheHeldPresentInTheSameFrame) {
  Actor& p = actorTable.slots[0];
  p.kind = PLAYER_KIND;
  p.weapon = WEAPON_PRESENT;
  p.pos = {0, 0, 0};
  gameState.viewMode = 0;
  drawHeldWeapon();
  float close[4];
  // The mesh's origin maps to the spot where the weapon is held.
  transformPoint(calls().at(0).matrix, 0, 0, 0, close);
  log().clearCalls();
  // Nothing but the view mode changes between the two draws, so the placement must be worked out
  // anew at each draw and not kept from an earlier one.
  gameState.viewMode = 2;
  drawHeldWeapon();
  float low[4];
  transformPoint(calls().at(0).matrix, 0, 0, 0, low);
  EXPECT_NEAR(close[1], 1.0f, 1e-6f);
  EXPECT_NEAR(low[1], 0.7f, 1e-6f);
  // The player stands at the origin, so this is the sideways distance itself, whatever the yaw.
  EXPECT_NEAR(std::hypot(close[0], close[2]), 0.2f, 1e-6f);
  EXPECT_NEAR(std::hypot(low[0], low[2]), 0.15f, 1e-6f);
}

// Elevation is the angle above the horizontal; heading is measured from +z toward +x.
struct BulletCase {
  const char* name;
  Vec3 vel;
  float elevation, heading;
};

void PrintTo(const BulletCase& c, std::ostream* os) { *os << c.name; }

const float HALF_PI = 1.5707964f;

// For (-1, 1, 0) the rise equals the level distance, so the elevation is 45 degrees, and -x lies a
// quarter turn below zero heading. Straight up, straight down and at rest have no level direction;
// their heading is 0.
const BulletCase BULLET_CASES[] = {
    {"StraightUp", {0, 2, 0}, HALF_PI, 0},
    {"StraightDown", {0, -2, 0}, -HALF_PI, 0},
    {"LevelAlongZ", {0, 0, 2.5f}, 0, 0},
    {"LevelAlongX", {2.5f, 0, 0}, 0, HALF_PI},
    {"RisingTowardMinusX", {-1, 1, 0}, 0.7853982f, -HALF_PI},
    {"AtRest", {0, 0, 0}, 0, 0},
};

class BulletDrawTest : public WeaponDrawTest, public ::testing::WithParamInterface<BulletCase> {};

TEST_P(BulletDrawTest, TheMeshPointsAlongTheVelocityWithARandomRoll) {
  const BulletCase& c = GetParam();
  const int32_t roll = 77;
  // Both angles carry an extra half turn. The random value is a roll in degrees: 77 * 0.017453289
  // is about 1.344 radians.
  const Mat4 expected = placement(1, 2, 3, c.elevation + 3.141592f, c.heading + 3.141592f, roll * 0.017453289f, 0.5f);
  bulletTable.slots[4] = Bullet{{1, 2, 3}, c.vel, 30, 10};
  serveRandomDraws(&roll, 1);
  drawBullets();
  // The one scripted value is used up, so the bullet did take its roll from the random source.
  EXPECT_EQ(servedDrawsLeft(), 0);
  const std::string m = std::to_string(meshTable.meshes[MESH_SHOT]);
  const std::string t = std::to_string(textureTable.slots[TEX_SHOT]);
  EXPECT_EQ(describeCalls(calls()),
            (std::vector<std::string>{"texture " + t, "transform 256", "subset " + m + ".0 tex " + t}));
  // Call 0 is the texture, so the transform is call 1.
  expectSameMatrix(calls().at(1).matrix, expected);
  // The mesh's +z axis lies along a moving bullet's flight.
  const float speed = std::sqrt(c.vel.x * c.vel.x + c.vel.y * c.vel.y + c.vel.z * c.vel.z);
  // A bullet at rest has no direction, and dividing by its speed would divide by zero.
  if (speed > 0) {
    float tip[4];
    // The tip lies 0.5 from the bullet, the scale, along its velocity. For (-1, 1, 0) with speed
    // 1.414 the offset is about (-0.354, 0.354, 0), and the roll does not move it.
    transformPoint(calls().at(1).matrix, 0, 0, 1, tip);
    EXPECT_NEAR(tip[0] - 1, 0.5f * c.vel.x / speed, 1e-5f);
    EXPECT_NEAR(tip[1] - 2, 0.5f * c.vel.y / speed, 1e-5f);
    EXPECT_NEAR(tip[2] - 3, 0.5f * c.vel.z / speed, 1e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BulletDrawTest, ::testing::ValuesIn(BULLET_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponDrawTest, TheShotTextureIsSetOnceAndEachLiveBulletDrawsANewRoll) {
  // With no live bullet the texture is still set, and nothing else is.
  drawBullets();
  const std::string t = std::to_string(textureTable.slots[TEX_SHOT]);
  EXPECT_EQ(describeCalls(calls()), (std::vector<std::string>{"texture " + t}));

  log().clearCalls();
  bulletTable.slots[0] = Bullet{{0, 0, 0}, {1, 0, 0}, 30, 5};
  bulletTable.slots[2] = Bullet{{5, 0, 0}, {1, 0, 0}, 30, 5};
  // Slot 29 lies far behind the others, so stopping at the first free slot would miss it.
  bulletTable.slots[29] = Bullet{{9, 0, 0}, {1, 0, 0}, 30, 1};
  const int32_t rolls[] = {10, 20, 30, 40};
  // One value more than there are bullets, so a surplus draw would show in the count of values
  // left.
  serveRandomDraws(rolls, 4);
  drawBullets();
  // Three live bullets, three draws; the free slot between them is skipped.
  EXPECT_EQ(servedDrawsLeft(), 1);
  const auto transforms = callsOfKind(calls(), CALL_SET_TRANSFORM);
  ASSERT_EQ(transforms.size(), 3u);
  EXPECT_EQ(callsOfKind(calls(), CALL_SET_TEXTURE).size(), 1u);
  // Row 3 holds the translation; the second transform belongs to slot 2, whose bullet is at x = 5.
  EXPECT_NEAR(transforms[1]->matrix.m[3][0], 5.0f, 1e-6f);
  // Copied by value, since the pointer leads into a log that is cleared before the next frame.
  const Mat4 first = transforms[0]->matrix;
  // The same bullet turns to a different roll in the next frame.
  log().clearCalls();
  // A life of 0 frees the slot, which leaves the bullet of slot 0 as the only one drawn.
  bulletTable.slots[2].life = 0;
  bulletTable.slots[29].life = 0;
  // Slot 0 drew the roll 10 in the first frame and now gets the remaining value, 40. The bullet
  // itself has not changed, so any difference in the matrix comes from the roll.
  drawBullets();
  const Mat4 again = callsOfKind(calls(), CALL_SET_TRANSFORM).at(0)->matrix;
  EXPECT_GT(std::fabs(again.m[0][1] - first.m[0][1]) + std::fabs(again.m[1][1] - first.m[1][1]), 0.01f);
}

}  // namespace
