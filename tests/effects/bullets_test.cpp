// Bullets on small levels: a head-on and a grazing ricochet, a graze that
// never touches, a hit from behind, people passed through one after another,
// the edges of a person's body, the whole flight of a bullet that meets
// nothing, and the table's slots.
#include "effects/bullets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/random.h"
#include "base/slots.h"
#include "effects/particles.h"
#include "tests/effects/sound_log.h"
#include "tests/world/world_fixtures.h"
#include "world/vector.h"

namespace {

constexpr float POWER = 37.0f;
constexpr int LIFE = 80;
// After gravity this vertical speed is exactly 0: the flight stays level.
constexpr float LEVEL_FLIGHT = 0.012f;

void addFloor(std::vector<Triangle>& t, float y) { addQuad(t, {-60, y, -60}, {-60, y, 60}, {60, y, 60}, {60, y, -60}); }
// A wall across x = x0 facing -x.
void addWall(std::vector<Triangle>& t, float x0) {
  addQuad(t, {x0, -10, -10}, {x0, -10, 10}, {x0, 10, 10}, {x0, 10, -10});
}

int liveParticles() {
  int n = 0;
  for (const Particle& p : particleTable.slots) n += p.life != 0;
  return n;
}

class BulletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&bulletTable, 0, sizeof bulletTable);
    std::memset(&actorTable, 0, sizeof actorTable);
    particleTable = {};
    std::memset(&camera, 0, sizeof camera);
    clearLevel(0);
    seedRandom(17);
    bindSoundLog();
  }
  void TearDown() override {
    serveRandomDraws(nullptr, 0);
    unbindSoundLog();
    clearLevel(0);
  }
  static void load(const std::vector<Triangle>& t) { ASSERT_EQ(loadTriangles(t), 1); }
  static Bullet& fire(Vec3 pos, Vec3 vel, float power = POWER, int life = LIFE) {
    spawnBullet(pos, vel, power, life);
    return bulletTable.slots[0];
  }
  void serve(const std::vector<int32_t>& draws) {
    served = draws;
    serveRandomDraws(served.data(), static_cast<int>(served.size()));
  }
  std::vector<int32_t> served;
};

TEST_F(BulletTest, HeadOnIntoAWallLeavesWithATenthMirroredAndEnds) {
  std::vector<Triangle> t;
  addWall(t, 5);
  load(t);
  ASSERT_EQ(levelTable.slots[0].normals[0].x, -1.0f);
  Bullet& b = fire({4, 1, 0.3f}, {2, LEVEL_FLIGHT, 0});
  updateBullets();
  // The frame's displacement was 0.99 x 2 along +x; t = 1 gives k = 0.1.
  EXPECT_NEAR(b.vel.x, -0.198f, 1e-5f);
  EXPECT_NEAR(b.vel.y, 0.0f, 1e-6f);
  EXPECT_NEAR(b.vel.z, 0.0f, 1e-6f);
  EXPECT_NEAR(b.power, POWER * 0.999f * 0.08f, 1e-4f);
  EXPECT_EQ(b.life, 0);
  // Put back to 0.99 of the way from the frame's start to the wall.
  EXPECT_NEAR(b.pos.x, 4.99f, 1e-5f);
  // One wall puff off the surface, and one of the two ricochet sounds.
  ASSERT_EQ(liveParticles(), 1);
  const Particle& puff = particleTable.slots[0];
  EXPECT_EQ(puff.type, TEX_SMOKE);
  EXPECT_NEAR(puff.vel.x, -0.1f, 1e-7f);
  EXPECT_EQ(puff.size, 0.35f);
  EXPECT_EQ(puff.color.a, 150);
  EXPECT_EQ(puff.colorDelta.a, -30);
  EXPECT_EQ(puff.pos.x, b.pos.x);
  ASSERT_EQ(playedSounds().size(), 1u);
  EXPECT_TRUE(playedSounds()[0].slot == SND_WHIT1 || playedSounds()[0].slot == SND_WHIT2);
}

TEST_F(BulletTest, NearGrazingHitKeepsMostOfItsSpeedAndAboutTwoThirdsOfItsPower) {
  std::vector<Triangle> t;
  addFloor(t, 0);
  load(t);
  // A slope of 1/1000 into the floor once gravity has acted.
  Bullet& b = fire({0, 0.001f, 0.3f}, {2, LEVEL_FLIGHT - 0.002f, 0});
  updateBullets();
  EXPECT_NEAR(b.power, 23.64f, 0.01f);
  EXPECT_EQ(b.life, LIFE - 1);
  // k is nearly 0.8 and the bullet leaves upward.
  EXPECT_NEAR(b.vel.x, 0.8f * 1.98f, 0.002f);
  EXPECT_GT(b.vel.y, 0.0f);
  EXPECT_GT(b.pos.y, 0.0f);
  updateBullets();
  EXPECT_EQ(b.life, LIFE - 2);
}

TEST_F(BulletTest, AnExactGrazeRunsInThePlaneAndNeverHits) {
  std::vector<Triangle> t;
  addFloor(t, 0);
  load(t);
  Bullet& b = fire({0, 0, 0.3f}, {2, LEVEL_FLIGHT, 0});
  updateBullets();
  EXPECT_EQ(b.pos.y, 0.0f);
  EXPECT_NEAR(b.pos.x, 1.98f, 1e-5f);
  EXPECT_EQ(b.power, POWER * 0.999f);
  EXPECT_EQ(b.life, LIFE - 1);
  EXPECT_EQ(liveParticles(), 0);
  EXPECT_TRUE(playedSounds().empty());
}

TEST_F(BulletTest, ASurfaceStruckFromBehindEndsTheBulletButKeepsItsNewVelocity) {
  std::vector<Triangle> t;
  addFloor(t, 0);
  load(t);
  // Rising through a floor whose normal faces up: it moves along the normal.
  Bullet& b = fire({0.2f, -0.5f, 0.3f}, {0, 1 + 0.012f, 0});
  updateBullets();
  EXPECT_EQ(b.life, 0);
  const Bounce expected = surfaceBounce({0, 0.99f, 0}, {0, 1, 0}, 0.1f, 0.8f);
  EXPECT_LT(expected.slant, 0.0f);
  EXPECT_NEAR(b.vel.y, expected.velocity.y, 1e-5f);
  EXPECT_NE(b.vel.y, 0.0f);
  EXPECT_NEAR(b.pos.y, 0.99f * 0.0f + 0.01f * -0.5f, 1e-5f);
}

TEST_F(BulletTest, TheRicochetSoundIsChosenByTheDrawAfterThePuff) {
  std::vector<Triangle> t;
  addFloor(t, 0);
  load(t);
  struct Case {
    const char* name;
    int32_t which;  // the draw after the puff's angle
    int slot;
  } cases[] = {{"even draw", 6, SND_WHIT1}, {"odd draw", 7, SND_WHIT2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&bulletTable, 0, sizeof bulletTable);
    particleTable = {};
    playedSounds().clear();
    // Straight down onto the floor: put back to y = 0.01, straight below the start.
    camera.eye = {2 + 12.0f, 0.01f, 0.5f};
    fire({2, 1, 0.5f}, {0, -1, 0});
    serve({90, c.which});
    updateBullets();
    EXPECT_EQ(servedDrawsLeft(), 0);
    EXPECT_NEAR(particleTable.slots[0].angle, 90 * 0.017453289f, 1e-6f);
    ASSERT_EQ(playedSounds().size(), 1u);
    EXPECT_EQ(playedSounds()[0].slot, c.slot);
    // Heard 12 away within a range of 30 at volume 98.
    EXPECT_EQ(playedSounds()[0].volume, static_cast<int>((1.0f - 12.0f / 30.0f) * 98.0f));
  }
}

// The draws of one person hit: damage spread, the splash's angle, the drop's
// angle, size and velocity x, y, z, and the second drop's when power >= 30.
std::vector<int32_t> hitDraws(int32_t spread, int drops) {
  std::vector<int32_t> d = {spread, 45};
  for (int k = 0; k < drops; ++k) d.insert(d.end(), {30, 0, 0, 120, 200});
  return d;
}

TEST_F(BulletTest, ThroughThreePeopleInARowEachTakesThePowerOfThatMoment) {
  struct Case {
    const char* name;
    int32_t spreadDraw;  // of 0..200
    float spread;
  } cases[] = {{"no spread", 100, 0.0f}, {"five more", 200, 5.0f}, {"five less", 0, -5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&bulletTable, 0, sizeof bulletTable);
    std::memset(&actorTable, 0, sizeof actorTable);
    particleTable = {};
    playedSounds().clear();
    // One person at each sub-step of a bullet at 4 per frame, which slows by 0.9 at each.
    const float xs[3] = {1.32f, 1.32f + 1.188f, 1.32f + 1.188f + 1.0692f};
    for (float x : xs) spawnActor(x, 0, 0.3f, 0, 1);
    Bullet& b = fire({0, 1, 0.3f}, {4, LEVEL_FLIGHT, 0});
    std::vector<int32_t> draws = hitDraws(c.spreadDraw, 2);
    for (int k = 0; k < 2; ++k) {
      const std::vector<int32_t> more = hitDraws(c.spreadDraw, 1);
      draws.insert(draws.end(), more.begin(), more.end());
    }
    serve(draws);
    updateBullets();
    EXPECT_EQ(servedDrawsLeft(), 0);

    const float p0 = POWER * 0.999f, p1 = p0 * 0.7f, p2 = p1 * 0.7f, p3 = p2 * 0.7f;
    EXPECT_NEAR(p1, 25.87f, 0.005f);
    EXPECT_NEAR(p2, 18.11f, 0.005f);
    EXPECT_NEAR(p3, 12.68f, 0.005f);
    EXPECT_FLOAT_EQ(actorTable.slots[0].health, 100.0f - (p0 + c.spread));
    EXPECT_FLOAT_EQ(actorTable.slots[1].health, 100.0f - (p1 + c.spread));
    EXPECT_FLOAT_EQ(actorTable.slots[2].health, 100.0f - (p2 + c.spread));
    EXPECT_FLOAT_EQ(b.power, p3);
    EXPECT_EQ(b.life, 0);
    // Each is pushed along by 0.06 of the bullet's velocity as it was then.
    EXPECT_NEAR(actorTable.slots[0].vel.x, 0.06f * 4.0f, 1e-6f);
    EXPECT_NEAR(actorTable.slots[1].vel.x, 0.06f * 3.6f, 1e-6f);
    EXPECT_NEAR(actorTable.slots[2].vel.x, 0.06f * 3.24f, 1e-6f);
    EXPECT_NEAR(b.vel.x, 4.0f * 0.729f, 1e-5f);
    // A splash and a drop from each, a second drop from the first (power still 30 or more).
    const int8_t types[] = {5, 4, 4, 5, 4, 5, 4};
    ASSERT_EQ(liveParticles(), 7);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(particleTable.slots[k].type, types[k]) << k;
    EXPECT_EQ(soundsOfSlot(SND_HHIT), 3);
    EXPECT_EQ(playedSounds().size(), 3u);
  }
}

TEST_F(BulletTest, BloodOfAHitIsASplashAlongTheBulletAndADropThrownUp) {
  spawnActor(0, 0, 0, 0, 1);
  // The bullet starts at 1.32 short of the person at 4 per frame: its first sub-step is inside.
  fire({-1.32f, 1, 0}, {4, LEVEL_FLIGHT, 0}, 20.0f);
  std::vector<int32_t> draws = hitDraws(100, 1);
  serve(draws);
  updateBullets();
  ASSERT_EQ(liveParticles(), 2);
  const Particle& splash = particleTable.slots[0];
  EXPECT_NEAR(splash.pos.x, 0.0f, 1e-6f);
  EXPECT_EQ(splash.pos.y, 1.0f);
  EXPECT_NEAR(splash.angle, 45 * 0.017453289f, 1e-6f);
  EXPECT_EQ(splash.size, 0.3f);
  EXPECT_EQ(splash.color.a, 190);
  // 0.45 of the bullet's velocity before the person slowed it.
  EXPECT_NEAR(splash.vel.x, 0.45f * 4.0f, 1e-6f);
  EXPECT_EQ(splash.accelY, -0.05f);
  EXPECT_EQ(splash.growth, 0.12f);
  EXPECT_EQ(splash.colorDelta.a, -16);
  EXPECT_EQ(splash.life, -1);
  const Particle& drop = particleTable.slots[1];
  EXPECT_EQ(drop.type, PARTICLE_BLOOD_DROP);
  EXPECT_NEAR(drop.angle, 30 * 0.017453289f, 1e-6f);
  EXPECT_NEAR(drop.size, 0.12f - 4 * 0.005f, 1e-7f);
  EXPECT_NEAR(drop.vel.x, -100 * 0.003f, 1e-7f);
  EXPECT_NEAR(drop.vel.y, 0.12f + 60 * 0.003f, 1e-7f);
  EXPECT_NEAR(drop.vel.z, 100 * 0.003f, 1e-7f);
  EXPECT_EQ(drop.color.a, 220);
  EXPECT_EQ(drop.accelY, -0.07f);
  EXPECT_EQ(drop.growth, 0.03f);
  EXPECT_EQ(drop.colorDelta.a, -12);
  // Power 20 * 0.999 was below 30: one drop; 0.7 of it is below 15: the bullet ends.
  EXPECT_EQ(bulletTable.slots[0].life, 0);
}

TEST_F(BulletTest, APersonIsTheOpenCylinderAboveTheFeetAndBelowTheHead) {
  struct Case {
    const char* name;
    int kind;
    Vec3 offset;  // of the (resting) bullet from the person's feet
    int hit;
  } cases[] = {
      {"middle of the body", 1, {0, 0.75f, 0}, 1},
      {"at the feet", 1, {0, 0, 0}, 0},
      {"just above the feet", 1, {0, 0.001f, 0}, 1},
      {"below the feet", 1, {0, -0.3f, 0}, 0},
      {"at the top of the head", 1, {0, 1.5f, 0}, 0},
      {"just below the top of the head", 1, {0, 1.499f, 0}, 1},
      {"above a person, inside the taller player", PLAYER_KIND, {0, 1.8f, 0}, 1},
      {"at the top of the player's head", PLAYER_KIND, {0, 1.9f, 0}, 0},
      {"on the radius", 1, {0.6f, 0.75f, 0}, 0},
      {"just inside the radius", 1, {0, 0.75f, -0.599f}, 1},
      {"diagonally inside", 1, {0.42f, 0.75f, 0.42f}, 1},
      {"diagonally outside", 1, {0.43f, 0.75f, 0.43f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&bulletTable, 0, sizeof bulletTable);
    std::memset(&actorTable, 0, sizeof actorTable);
    playedSounds().clear();
    const Vec3 feet = {0, 2, 0};  // x and z 0: the offsets are the exact distances
    spawnActor(feet.x, feet.y, feet.z, 0, c.kind);
    const float health = actorTable.slots[0].health;
    // At rest once gravity has acted: every sub-step tests the same point.
    fire({feet.x + c.offset.x, feet.y + c.offset.y, feet.z + c.offset.z}, {0, LEVEL_FLIGHT, 0}, 100.0f);
    updateBullets();
    EXPECT_EQ(actorTable.slots[0].health < health, c.hit == 1);
    EXPECT_EQ(soundsOfSlot(SND_HHIT), c.hit ? 3 : 0);
  }
}

TEST_F(BulletTest, ThePersonHitSoundIsHeardWithinTwentyFourAtFullVolumeHundred) {
  spawnActor(0, 0, 0, 0, 5);
  camera.eye = {12, 1, 0};
  fire({0, 1, 0}, {0, LEVEL_FLIGHT, 0}, 100.0f);
  updateBullets();
  ASSERT_EQ(playedSounds().size(), 3u);
  for (const PlayedSound& s : playedSounds()) {
    EXPECT_EQ(s.slot, SND_HHIT);
    EXPECT_EQ(s.volume, 50);
  }
}

TEST_F(BulletTest, ABulletThatMeetsNothingFliesItsEightyFramesFalling) {
  Bullet& b = fire({0, 50, 0}, {2.5f, 0, 0});
  for (int frame = 1; frame < LIFE; ++frame) updateBullets();
  EXPECT_EQ(b.life, 1);
  updateBullets();
  EXPECT_EQ(b.life, 0);
  EXPECT_NEAR(b.vel.y, -0.012f * LIFE, 1e-4f);
  EXPECT_NEAR(b.power, POWER * std::pow(0.999f, LIFE), 1e-3f);
  EXPECT_LT(b.pos.y, 50.0f - 30.0f);
  // A free slot is not moved any more.
  const Vec3 at = b.pos;
  updateBullets();
  EXPECT_EQ(b.pos.x, at.x);
  EXPECT_EQ(b.pos.y, at.y);
}

TEST_F(BulletTest, SpawningFillsTheFirstFreeSlotAndNothingWhenAllThirtyFly) {
  for (int k = 0; k < BULLET_SLOTS; ++k) spawnBullet({static_cast<float>(k), 0, 0}, {1, 0, 0}, POWER, LIFE);
  spawnBullet({99, 0, 0}, {1, 0, 0}, POWER, LIFE);
  for (int k = 0; k < BULLET_SLOTS; ++k) EXPECT_EQ(bulletTable.slots[k].pos.x, static_cast<float>(k));
  bulletTable.slots[7].life = 0;
  spawnBullet({99, 1, 2}, {3, 4, 5}, 6, 7);
  const Bullet& b = bulletTable.slots[7];
  EXPECT_EQ(b.pos.x, 99.0f);
  EXPECT_EQ(b.pos.z, 2.0f);
  EXPECT_EQ(b.vel.y, 4.0f);
  EXPECT_EQ(b.power, 6.0f);
  EXPECT_EQ(b.life, 7);
  clearBullets();
  for (const Bullet& s : bulletTable.slots) EXPECT_EQ(s.life, 0);
}

}  // namespace
