// Actor movement on small levels: standing or falling by the ground's slope,
// walking and its settle speeds, jumping, turning and the pitch limit,
// separation, wall feelers, the feet and head sweeps and impact damage.
#include "actors/movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/game_state.h"
#include "base/random.h"
#include "effects/particles.h"
#include "tests/world/world_fixtures.h"
#include "world/vector.h"

namespace {

constexpr float TURN_STEP = 0.013962631f;
constexpr float PITCH_LIMIT = 0.785398f;
constexpr float GRAVITY = 0.03f;

// Level pieces, each two triangles wound so that their normals face as named.
void addFloor(std::vector<Triangle>& t, float y, float half) {
  addQuad(t, {-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half});
}
void addCeiling(std::vector<Triangle>& t, float y, float half) {
  addQuad(t, {-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half});
}
// A wall across x = x0 facing -x.
void addWall(std::vector<Triangle>& t, float x0, float half) {
  addQuad(t, {x0, -half, -half}, {x0, -half, half}, {x0, half, half}, {x0, half, -half});
}
// A slope rising toward +x by the given angle from the horizontal, through y = 0 at x = 0.
void addRamp(std::vector<Triangle>& t, float degrees, float half) {
  const float rise = half * std::tan(degrees * 3.14159265f / 180.0f);
  addQuad(t, {-half, -rise, -half}, {-half, -rise, half}, {half, rise, half}, {half, rise, -half});
}

class MovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&actorTable, 0, sizeof actorTable);
    particleTable = {};
    std::memset(&gameState, 0, sizeof gameState);
    seedRandom(3);
  }
  void TearDown() override { clearLevel(0); }

  static void load(const std::vector<Triangle>& t) { ASSERT_EQ(loadTriangles(t), 1); }
  static void loadFloor() {
    std::vector<Triangle> t;
    addFloor(t, 0, 60);
    load(t);
  }
  // An actor standing 0.05 above y, as every placement puts it.
  static Actor& place(float x, float y, float z, float yaw, int kind) {
    const int i = spawnActor(x, y + 0.05f, z, yaw, kind);
    EXPECT_GE(i, 0);
    Actor& a = actorTable.slots[i];
    if (kind == PLAYER_KIND) a.checkInterval = 1;
    return a;
  }
  static int liveParticles() {
    int n = 0;
    for (const Particle& p : particleTable.slots) n += p.life != 0;
    return n;
  }
  // The health lost to damage dmg when the next draw is the spread.
  static float spreadOf(float dmg) {
    const uint32_t state = randomState();
    const int32_t spread = rnd(31);
    seedRandom(state);
    return (1.0f + static_cast<float>(spread - 15) * 0.01f) * dmg;
  }
};

TEST_F(MovementTest, GroundIsASurfaceNoSteeperThanFiftyDegrees) {
  struct Case {
    const char* name;
    float degrees;  // slope under the actor; negative for no level at all
    float vy;       // vertical speed before the pass
    int grounded;
  } cases[] = {
      {"flat floor", 0, 0, 1},  {"landing on a floor is braked", 0, -0.01f, 1},
      {"45 degrees", 45, 0, 1}, {"55 degrees slides", 55, 0, 0},
      {"60 degrees", 60, 0, 0}, {"nothing below", -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    clearLevel(0);
    std::vector<Triangle> t;
    if (c.degrees >= 0) {
      addRamp(t, c.degrees, 20);
      load(t);
      ASSERT_EQ(levelTable.slots[0].normals[0].y >= 0.6427876f, c.degrees < 50);
    }
    const float x = 0.3f, ground = x * std::tan(c.degrees * 3.14159265f / 180.0f);
    Actor& a = place(x, c.degrees >= 0 ? ground : 0, -1.7f, 0, 1);
    a.vel.y = c.vy;
    a.controls = CTRL_FORWARD;
    gameState.frameCounter = 3;  // feeler ahead (along +z, level), no sweep for slot 0
    updateActors();
    // Walking is cut to 0.3 off the ground; velocity is kept by 0.85 on it and 0.98 off it.
    const float walk = c.grounded ? 0.04f * 0.85f : 0.3f * 0.04f * 0.98f;
    const float vy = c.grounded ? (c.vy < 0 ? c.vy * 0.9f * 0.85f : 0.0f) : (c.vy - GRAVITY) * 0.98f;
    EXPECT_NEAR(a.vel.z, walk, 1e-7f);
    EXPECT_NEAR(a.vel.y, vy, 1e-7f);
  }
}

TEST_F(MovementTest, WalkingIsTheMeanOfThePressedBitsAlongAUnitDirection) {
  loadFloor();
  const float yaw = 0.7f, A = 0.05f;
  struct Case {
    const char* name;
    uint16_t bits;
    float factor;   // of A, before friction
    float heading;  // walking direction relative to the actor's heading
  } cases[] = {
      {"forward", CTRL_FORWARD, 1.0f, 0},
      {"back", CTRL_BACK, 0.5f, 3.14159265f},
      {"strafe left", CTRL_STRAFE_LEFT, 0.75f, -1.5707963f},
      {"strafe right", CTRL_STRAFE_RIGHT, 0.75f, 1.5707963f},
      {"forward and left on the diagonal", CTRL_FORWARD | CTRL_STRAFE_LEFT, 0.875f, -0.78539816f},
      {"forward and back", CTRL_FORWARD | CTRL_BACK, 0, 0},
      {"left and right", CTRL_STRAFE_LEFT | CTRL_STRAFE_RIGHT, 0, 0},
      {"forward, back and left", CTRL_FORWARD | CTRL_BACK | CTRL_STRAFE_LEFT, 0.75f, -1.5707963f},
      {"forward, left and right", CTRL_FORWARD | CTRL_STRAFE_LEFT | CTRL_STRAFE_RIGHT, 2.5f / 3, 0},
      {"all four", CTRL_FORWARD | CTRL_BACK | CTRL_STRAFE_LEFT | CTRL_STRAFE_RIGHT, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    Actor& a = place(0.3f, 0, -1.7f, yaw, PLAYER_KIND);
    a.controls = c.bits;
    gameState.frameCounter = 0;
    updateActors();
    const float speed = c.factor * A * 0.85f;
    EXPECT_NEAR(a.vel.x, speed * std::sin(yaw + c.heading), 1e-7f);
    EXPECT_NEAR(a.vel.z, speed * std::cos(yaw + c.heading), 1e-7f);
    EXPECT_EQ(a.vel.y, 0.0f);
  }
}

TEST_F(MovementTest, WalkingSettlesWhereFrictionEatsTheAcceleration) {
  loadFloor();
  struct Case {
    int kind;
    float speed, step;  // (v + A) x 0.85 = v; a step of v + A per frame
  } cases[] = {{1, 0.22667f, 0.26667f}, {PLAYER_KIND, 0.28333f, 0.33333f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::memset(&actorTable, 0, sizeof actorTable);
    Actor& a = place(0.3f, 0, -40.0f, 0, c.kind);
    a.controls = CTRL_FORWARD;
    for (uint32_t f = 0; f < 60; ++f) {
      gameState.frameCounter = f;
      updateActors();
    }
    const float before = a.pos.z;
    gameState.frameCounter = 60;
    updateActors();
    EXPECT_NEAR(a.vel.z, c.speed, 1e-4f);
    EXPECT_NEAR(a.pos.z - before, c.step, 1e-4f);
    EXPECT_EQ(a.pos.y, 0.05f);
  }
}

TEST_F(MovementTest, AJumpLeavesTheGroundAndTheBitStays) {
  loadFloor();
  Actor& a = place(0.3f, 0, -1.7f, 0, PLAYER_KIND);
  a.controls = CTRL_JUMP;
  updateActors();
  EXPECT_NEAR(a.pos.y, 0.05f + 0.44f, 1e-6f);
  EXPECT_NEAR(a.vel.y, 0.374f, 1e-6f);
  EXPECT_EQ(a.controls, CTRL_JUMP);
  // In the air the held bit does nothing; gravity and air drag act.
  gameState.frameCounter = 1;
  updateActors();
  EXPECT_NEAR(a.vel.y, (0.374f - GRAVITY) * 0.98f, 1e-6f);
  EXPECT_NEAR(a.pos.y, 0.05f + 0.44f + 0.374f - GRAVITY, 1e-6f);
}

TEST_F(MovementTest, TurningBuildsUpToFourDegreesAFrameAndDecays) {
  struct Case {
    const char* name;
    uint16_t bit;
    int pitch;  // 1 looks, 0 turns
    float sign;
  } cases[] = {
      {"turn right", CTRL_TURN_RIGHT, 0, 1},
      {"turn left", CTRL_TURN_LEFT, 0, -1},
      {"look up", CTRL_LOOK_UP, 1, 1},
      {"look down", CTRL_LOOK_DOWN, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    Actor& a = place(0, 100, 0, 0, 1);  // in the air, no level: nothing else acts on the angles
    a.controls = c.bit;
    float* angle = c.pitch ? &a.pitch : &a.yaw;
    float* rate = c.pitch ? &a.pitchRate : &a.yawRate;
    updateActors();
    EXPECT_NEAR(*angle, c.sign * TURN_STEP, 1e-9f);
    EXPECT_NEAR(*rate, c.sign * TURN_STEP * 0.8f, 1e-9f);
    if (c.pitch) continue;  // the pitch limit stops looking before the rate builds up
    for (int f = 0; f < 60; ++f) updateActors();
    const float before = *angle;
    updateActors();
    EXPECT_NEAR(*angle - before, c.sign * 0.0698132f, 1e-6f);  // 0.8 degrees / (1 - 0.8)
    a.controls = 0;
    const float held = *rate;
    updateActors();
    EXPECT_NEAR(*rate, held * 0.8f, 1e-9f);
  }
}

TEST_F(MovementTest, PitchStaysWithinFortyFiveDegreesAndYawIsNotWrapped) {
  // High enough to fall for all these frames without leaving the world.
  Actor& a = place(0, 1000, 0, 0, 1);
  a.controls = CTRL_LOOK_UP | CTRL_TURN_RIGHT;
  for (int f = 0; f < 200; ++f) updateActors();
  EXPECT_EQ(a.pitch, PITCH_LIMIT);
  EXPECT_GT(a.yaw, 6.2831853f);  // grows past a full turn
  a.controls = 0;
  a.pitchRate = -5.0f;
  updateActors();
  EXPECT_EQ(a.pitch, -PITCH_LIMIT);
  a.pitchRate = 5.0f;
  updateActors();
  EXPECT_EQ(a.pitch, PITCH_LIMIT);
}

TEST_F(MovementTest, SeparationPushesOverlappingBodiesApart) {
  struct Case {
    const char* name;
    Vec3 other;  // relative to an actor at (0, 0, 0)
    int kind, otherKind;
    int pushed;
  } cases[] = {
      {"1.0 apart, 0.5 higher", {1.0f, 0.5f, 0}, 1, 1, 1},
      {"1.0 apart, 0.5 lower", {0, -0.5f, 1.0f}, 1, 1, 1},
      {"same feet height", {0.5f, 0, 0}, 1, 1, 0},
      {"1.1 apart", {1.1f, 0.5f, 0}, 1, 1, 0},
      {"1.1 apart diagonally", {0.7778175f, 0.5f, 0.7778175f}, 1, 1, 0},
      {"above the other's head", {0.5f, 1.5f, 0}, 1, 1, 0},
      {"just under the other's head", {0.5f, 1.49f, 0}, 1, 1, 1},
      {"the player's body reaches 1.7 up", {0.5f, 1.7f, 0}, PLAYER_KIND, 1, 1},
      {"a person's body does not reach 1.7 up", {0.5f, 1.7f, 0}, 1, PLAYER_KIND, 0},
      {"standing on the body of the player 1.7 lower", {0.5f, -1.7f, 0}, 1, PLAYER_KIND, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    Actor& a = actorTable.slots[spawnActor(0, 0, 0, 0, c.kind)];
    Actor& b = actorTable.slots[spawnActor(c.other.x, c.other.y, c.other.z, 0, c.otherKind)];
    gameState.frameCounter = 0;  // slot 0 scans the lower half, which holds slot 1
    binActors();
    separateActor(0);
    if (!c.pushed) {
      EXPECT_EQ(a.vel.x, 0.0f);
      EXPECT_EQ(a.vel.y, 0.0f);
      EXPECT_EQ(b.vel.z, 0.0f);
      continue;
    }
    const float d = std::sqrt(c.other.x * c.other.x + c.other.z * c.other.z);
    const float length = std::sqrt(d * d + c.other.y * c.other.y);
    const float s = (1.1f - d) * 0.4f;
    const Vec3 p{-s * c.other.x / length, -0.5f * s * c.other.y / length, -s * c.other.z / length};
    EXPECT_NEAR(a.vel.x, p.x, 1e-6f);
    EXPECT_NEAR(a.vel.y, p.y, 1e-6f);
    EXPECT_NEAR(a.vel.z, p.z, 1e-6f);
    EXPECT_NEAR(b.vel.x, -p.x, 1e-6f);
    EXPECT_NEAR(b.vel.y, -p.y, 1e-6f);
    EXPECT_NEAR(b.vel.z, -p.z, 1e-6f);
  }
}

TEST_F(MovementTest, EachActorScansTheHalfChosenByFramePlusSlot) {
  struct Case {
    const char* name;
    int i, j;
    uint32_t frame;
    int pushes;  // how often the pair is pushed when both take their turn
  } cases[] = {
      {"0 and 1 on an even frame: only 0 sees 1", 0, 1, 0, 1}, {"0 and 1 on an odd frame: only 1 sees 0", 0, 1, 1, 1},
      {"0 and 2 on an even frame: both", 0, 2, 0, 2},          {"0 and 2 on an odd frame: neither", 0, 2, 1, 0},
      {"0 and 251 on an odd frame: both", 0, 251, 1, 2},       {"0 and 250 on an odd frame: only 0", 0, 250, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    for (int k = 0; k <= c.j; ++k) spawnActor(1000.0f + 10 * k, 0, 0, 0, 1);  // fillers far away
    Actor& a = actorTable.slots[c.i];
    Actor& b = actorTable.slots[c.j];
    a.pos = {0, 0, 0};
    b.pos = {1.0f, 0.5f, 0};
    gameState.frameCounter = c.frame;
    binActors();
    separateActor(c.i);
    separateActor(c.j);
    const float once = (1.1f - 1.0f) * 0.4f / std::sqrt(1.25f);
    EXPECT_NEAR(b.vel.x, c.pushes * once, 1e-6f);
    EXPECT_NEAR(a.vel.x, -c.pushes * once, 1e-6f);
  }
}

TEST_F(MovementTest, OneWallFeelerAFramePushesOffWhatItTouches) {
  std::vector<Triangle> t;
  addFloor(t, 0, 20);
  addWall(t, 5, 20);
  load(t);
  struct Case {
    const char* name;
    float yaw;
    uint32_t frame;  // with slot 0: frame mod 3 picks the feeler
    float phi;       // pushed against this heading, or no push when NaN
  } cases[] = {
      {"ahead, facing the wall", 1.5707963f, 0, 1.5707963f},
      {"ahead, the sides are clear", 1.5707963f, 1, NAN},
      {"right side feeler at 110 degrees", 1.5707963f - 1.9198618f, 1, 1.5707963f},
      {"left side feeler at -110 degrees", 1.5707963f + 1.9198618f, 2, 1.5707963f},
      {"facing away", -1.5707963f, 0, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    Actor& a = place(4.5f, 0, 0.3f, c.yaw, 1);  // 0.5 from the wall
    gameState.frameCounter = c.frame;
    moveActor(0);
    if (std::isnan(c.phi)) {
      EXPECT_EQ(a.vel.x, 0.0f);
      continue;
    }
    const float phi = c.frame % 3 == 0 ? c.yaw : (c.frame % 3 == 1 ? c.yaw + 1.9198618f : c.yaw - 1.9198618f);
    EXPECT_NEAR(a.vel.x, -0.06f * std::sin(phi) * 0.85f, 1e-7f);
    EXPECT_NEAR(a.vel.z, -0.06f * std::cos(phi) * 0.85f, 1e-7f);
  }
}

TEST_F(MovementTest, ThePlayerRunningIntoAWallBouncesBackAndIsHurtAboveWalkingSpeed) {
  std::vector<Triangle> t;
  addFloor(t, 0, 20);
  addWall(t, 5, 20);
  load(t);
  struct Case {
    const char* name;
    float speed;  // the step into the wall this frame
    int hurt;
  } cases[] = {{"running at 0.5", 0.5f, 1}, {"walking at 0.33", 0.328125f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    // 0.25 from the wall at 5, facing -z so that its feelers stay clear.
    Actor& a = place(4.75f, 0, 0.3f, 3.14159265f, PLAYER_KIND);
    a.vel = {c.speed, 0, 0};
    gameState.frameCounter = 0;
    seedRandom(9);
    const float damage = spreadOf((c.speed - 0.4f) * 300.0f);
    moveActor(0);
    // Head-on: t = 1, k = 0.1, so a tenth of the step back out, placed
    // halfway between the wall and the last sweep position plus 0.7 of that.
    EXPECT_NEAR(a.vel.x, -0.1f * c.speed, 1e-6f);
    EXPECT_NEAR(a.vel.z, 0.0f, 1e-6f);
    EXPECT_NEAR(a.pos.x, (5.0f + 4.75f) * 0.5f - 0.07f * c.speed, 1e-5f);
    EXPECT_EQ(a.lastCheckPos.x, a.pos.x);
    if (c.hurt)
      EXPECT_NEAR(a.health, 2000.0f - damage, 1e-3f);
    else
      EXPECT_EQ(a.health, 2000.0f);
    EXPECT_EQ(liveParticles(), 0);  // 30 damage spills no blood
  }
}

TEST_F(MovementTest, PeopleSweepOnAlternateFramesWithHalfTheirTwoFrameStep) {
  std::vector<Triangle> t;
  addFloor(t, 0, 20);
  addWall(t, 5, 20);
  load(t);
  // Slot 1 sweeps on odd frames; the player (interval 1) on every frame.
  place(-10, 0, 10, 0, PLAYER_KIND);
  Actor& a = place(4.25f, 0, 0.3f, -1.5707963f, 1);  // facing -x: its feelers stay clear
  ASSERT_EQ(a.checkInterval, 2);
  a.vel = {0.5f, 0, 0};
  gameState.frameCounter = 0;
  updateActors();
  EXPECT_EQ(a.lastCheckPos.x, 4.25f);  // no sweep: the step to 4.75 stands
  EXPECT_EQ(a.pos.x, 4.75f);
  EXPECT_EQ(actorTable.slots[0].lastCheckPos.x, actorTable.slots[0].pos.x);
  a.vel = {0.5f, 0, 0};
  gameState.frameCounter = 1;
  updateActors();
  // Swept from 4.25 to 5.25: d is half of that, 0.5 per frame, head-on.
  EXPECT_NEAR(a.vel.x, -0.05f, 1e-6f);
  EXPECT_NEAR(a.pos.x, (5.0f + 4.25f) * 0.5f - 0.035f, 1e-5f);
  EXPECT_EQ(a.lastCheckPos.x, a.pos.x);
  EXPECT_LT(a.health, 100.0f);  // an impact of 0.5
}

TEST_F(MovementTest, AnIntervalBelowOneSweepsEveryFrame) {
  // Only spawnActor and the new game set intervals (2 and 1); a table written
  // otherwise must not divide by zero.
  for (int32_t interval : {0, -3}) {
    SCOPED_TRACE(interval);
    std::memset(&actorTable, 0, sizeof actorTable);
    Actor& a = place(0, 100, 0, 0, 1);
    a.checkInterval = interval;
    for (uint32_t f = 0; f < 3; ++f) {
      gameState.frameCounter = f;
      updateActors();
      EXPECT_EQ(a.lastCheckPos.y, a.pos.y);
    }
  }
}

TEST_F(MovementTest, AFallIsCaughtByTheFeetSegment) {
  loadFloor();
  Actor& a = place(0.3f, 0.55f, -1.7f, 0, PLAYER_KIND);  // feet at 0.6, well off the ground
  a.vel.y = -0.7f;
  seedRandom(5);
  const float dy = -0.7f - GRAVITY;
  const float damage = spreadOf((-dy - 0.4f) * 300.0f);
  updateActors();
  // Straight down onto flat ground: a tenth of d back up, placed halfway plus 0.7 of that.
  EXPECT_NEAR(a.vel.y, -0.1f * dy, 1e-6f);
  EXPECT_NEAR(a.pos.y, (0.0f + 0.6f) * 0.5f + 0.7f * -0.1f * dy, 1e-5f);
  EXPECT_EQ(a.lastCheckPos.y, a.pos.y);
  EXPECT_NEAR(a.health, 2000.0f - damage, 1e-2f);
  // 99 damage: one splash at 0.4 of the player's height, flying down into the floor.
  ASSERT_EQ(liveParticles(), 1);
  const Particle& p = particleTable.slots[0];
  EXPECT_NEAR(p.pos.y, a.pos.y + 0.4f * 1.9f, 1e-5f);
  EXPECT_NEAR(p.vel.y, -0.01f * (-dy - 0.4f) * 300.0f, 1e-5f);
  EXPECT_EQ(p.type, PARTICLE_BLOOD_SPLASH);
}

TEST_F(MovementTest, APlacementThroughAWallGoesBackToTheLastSweep) {
  // A fast, shallow fall meets the floor just short of a wall; the grazing
  // bounce keeps most of the speed along the floor, and 0.7 of it would
  // place the player beyond the wall.
  std::vector<Triangle> t;
  addFloor(t, 0, 20);
  addWall(t, 4.6f, 20);
  load(t);
  Actor& a = place(3.5f, 0.25f, 0.3f, -1.5707963f, PLAYER_KIND);
  a.vel = {1.5f, -0.42f, 0};
  updateActors();
  EXPECT_EQ(a.pos.x, 3.5f);
  EXPECT_EQ(a.pos.y, 0.3f);
  EXPECT_EQ(a.lastCheckPos.x, 3.5f);
  EXPECT_GT(a.vel.x, 1.0f);  // the bounce off the floor stands
  EXPECT_GT(a.vel.y, 0.0f);
}

TEST_F(MovementTest, TheHeadSegmentStopsARiseUnderALowCeiling) {
  std::vector<Triangle> t;
  addFloor(t, 0, 20);
  addCeiling(t, 2.5f, 20);
  load(t);
  ASSERT_EQ(levelTable.slots[0].normals[2].y, -1.0f);
  struct Case {
    const char* name;
    float vy;  // before gravity
    int splash;
  } cases[] = {{"gently: no damage", 0.374f, 0}, {"hard: 36 damage and a splash", 0.53f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    particleTable = {};
    Actor& a = place(0.3f, 0.25f, -1.7f, 0, PLAYER_KIND);  // feet at 0.3, head at 2.2
    a.vel.y = c.vy;
    const float d = c.vy - GRAVITY;
    updateActors();
    EXPECT_EQ(a.pos.y, 0.3f);  // back to the last sweep position
    EXPECT_EQ(a.lastCheckPos.y, 0.3f);
    EXPECT_NEAR(a.vel.y, -0.1f * d, 1e-6f);
    ASSERT_EQ(liveParticles(), c.splash);
    if (c.splash) {
      EXPECT_LT(a.health, 2000.0f);
      EXPECT_NEAR(particleTable.slots[0].pos.y, 0.3f + 0.6f * 1.9f, 1e-5f);
      EXPECT_GT(particleTable.slots[0].vel.y, 0.0f);  // up into the ceiling
    } else {
      EXPECT_EQ(a.health, 2000.0f);
    }
  }
}

TEST_F(MovementTest, ImpactDamageAndTheSplashOfAHardImpact) {
  struct Case {
    const char* name;
    float v;
    int draws;  // 0 none, 1 the spread, 2 the spread and the splash's angle
    float dmg, size;
    int alpha;
  } cases[] = {
      {"at the threshold", 0.4f, 0, 0, 0, 0},
      {"0.5: 30 and no blood", 0.5f, 1, 30, 0, 0},
      {"0.6: 60 and a splash", 0.6f, 2, 60, 1.24f, 147},
      {"1.0: the splash is capped", 1.0f, 2, 180, 1.7f, 230},
  };
  const Vec3 n{0, 0.6f, 0.8f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    particleTable = {};
    Actor a{};
    a.kind = 1;
    a.pos = {1, 2, 3};
    a.health = 100;
    seedRandom(17);
    const int32_t spread = rnd(31);
    const float angle = randomAngle();
    const uint32_t afterTwo = randomState();
    seedRandom(17);
    rnd();
    const uint32_t afterOne = randomState();
    seedRandom(17);
    applyImpactDamage(a, c.v, 0.4f, n, 0.4f);
    EXPECT_EQ(randomState(), c.draws == 0 ? 17u : c.draws == 1 ? afterOne : afterTwo);
    EXPECT_NEAR(a.health, 100 - (1 + (spread - 15) * 0.01f) * c.dmg, 1e-3f);
    ASSERT_EQ(liveParticles(), c.draws == 2);
    if (c.draws < 2) continue;
    const Particle& p = particleTable.slots[0];
    EXPECT_EQ(p.pos.x, 1.0f);
    EXPECT_NEAR(p.pos.y, 2.0f + 0.4f * 1.5f, 1e-6f);
    EXPECT_EQ(p.pos.z, 3.0f);
    EXPECT_EQ(p.angle, angle);
    EXPECT_NEAR(p.size, c.size, 1e-5f);
    EXPECT_EQ(p.color.r, 255);
    EXPECT_EQ(p.color.a, c.alpha);
    EXPECT_NEAR(p.vel.y, -0.01f * c.dmg * n.y, 1e-5f);
    EXPECT_NEAR(p.vel.z, -0.01f * c.dmg * n.z, 1e-5f);
    EXPECT_EQ(p.spin, 0.0f);
    EXPECT_EQ(p.accelY, -0.04f);
    EXPECT_EQ(p.growth, 0.02f);
    EXPECT_EQ(p.colorDelta.r, 0);
    EXPECT_EQ(p.colorDelta.a, -6);
    EXPECT_EQ(p.fadeDelay, 0);
    EXPECT_EQ(p.life, -1);
    EXPECT_EQ(p.type, PARTICLE_BLOOD_SPLASH);
  }
}

TEST_F(MovementTest, ASplashIntoAFullParticleTableStillDrawsItsAngle) {
  for (Particle& p : particleTable.slots) p.life = -1;
  Actor a{};
  a.kind = 1;
  a.health = 100;
  seedRandom(17);
  rnd();
  randomAngle();
  const uint32_t afterTwo = randomState();
  seedRandom(17);
  applyImpactDamage(a, 0.6f, 0.4f, {0, 1, 0}, 0.4f);
  EXPECT_EQ(randomState(), afterTwo);
  EXPECT_LT(a.health, 50.0f);
}

TEST_F(MovementTest, FreeSlotsAreNotMoved) {
  Actor& a = place(0, 100, 0, 0, 1);
  a.kind = 0;
  updateActors();
  EXPECT_EQ(a.pos.y, 100.05f);
  EXPECT_EQ(a.vel.y, 0.0f);
}

}  // namespace
