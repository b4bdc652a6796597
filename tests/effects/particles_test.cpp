// Particles and decals: spawning into the first free slot, the order of a
// particle's update, fading, blood that lands and leaves a decal, shell cases
// that bounce, and the decals' own countdown and fade.
#include "effects/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/random.h"
#include "tests/world/world_fixtures.h"
#include "world/vector.h"

namespace {

// These stand for the types that updateParticles moves without testing them against the level, so
// a test can use them at any height without a landing ending them.
constexpr int8_t TYPE_MUZZLE_FLASH = 6;
constexpr int8_t TYPE_SMOKE = 12;

// A floor at y = 0 facing up and a wall at x = 5 facing -x, both 20 across.
std::vector<Triangle> floorAndWall() {
  // The corner order of each quad decides which way its normal points. Each quad takes two
  // triangles, so the floor's normal is at index 0 and the wall's at index 2, which SetUp relies
  // on.
  std::vector<Triangle> t;
  addQuad(t, {-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10});
  addQuad(t, {5, -10, -10}, {5, -10, 10}, {5, 10, 10}, {5, 10, -10});
  return t;
}

// The tables are globals, so each test starts from empty ones and can expect its first spawn in
// slot 0. Tests keep a reference to that slot and read it again after each update, since the
// update changes the entry in place.
class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    particleTable = {};
    std::memset(&decalTable, 0, sizeof decalTable);
    // A fixed seed makes the drawn decal angles repeat from run to run; tests that compare the
    // generator's state seed it again themselves.
    seedRandom(11);
    ASSERT_EQ(loadTriangles(floorAndWall()), 1);
    const Level& level = levelTable.slots[0];
    // Landing offsets and bounces go along the normal, so a flipped triangle would make later
    // expectations fail for the wrong reason. These two checks stop the test at once instead.
    ASSERT_EQ(level.normals[0].y, 1.0f);
    ASSERT_EQ(level.normals[2].x, -1.0f);
  }
  // The level is global as well and would otherwise stay loaded for whatever test runs next in the
  // same process.
  void TearDown() override { clearLevel(0); }

  // A drop of the given type falling straight down at speed, no acceleration,
  // growth or fade delay.
  static void spawnFalling(float y, float speed, uint8_t alpha, int8_t alphaDelta, int8_t type, int16_t life = -1) {
    // The point is well inside the floor, off both diagonals of the quad, so the path never runs
    // along the shared edge of its two triangles, and 4.7 short of the wall. Speed is given as a
    // positive number and negated here.
    spawnParticle({.pos = {0.3f, y, -1.7f},
                   .angle = 0,
                   .size = 0.5f,
                   .color = {255, 255, 255, alpha},
                   .vel = {0, -speed, 0},
                   .colorDelta = {0, 0, 0, alphaDelta},
                   .life = life,
                   .type = type});
  }
  static int liveDecals() {
    int n = 0;
    // Any life other than 0 marks a slot as taken, including -1, which means no time limit.
    for (const Decal& d : decalTable.slots) n += d.life != 0;
    return n;
  }
};

TEST_F(ParticleTest, SpawnCopiesTheValuesInFieldOrderIntoTheFirstFreeSlot) {
  // Slots 0 and 2 are taken, one with a countdown and one without a limit, so the first free slot
  // is 1. Slot 3 is checked at the end to show that nothing was written further on.
  particleTable.slots[0].life = 5;
  particleTable.slots[2].life = -1;
  // Every field gets a different value, so two fields swapped in the copy would fail. The negative
  // colour deltas also show that these are kept signed, unlike the colour itself.
  spawnParticle({.pos = {1, 2, 3},
                 .angle = 4,
                 .size = 5,
                 .color = {6, 7, 8, 9},
                 .vel = {10, 11, 12},
                 .spin = 13,
                 .accelY = 14,
                 .growth = 15,
                 .colorDelta = {-16, 17, -18, 19},
                 .fadeDelay = 20,
                 .life = 21,
                 .type = 22});
  const Particle& p = particleTable.slots[1];
  EXPECT_EQ(p.pos.x, 1.0f);
  EXPECT_EQ(p.pos.y, 2.0f);
  EXPECT_EQ(p.pos.z, 3.0f);
  EXPECT_EQ(p.angle, 4.0f);
  EXPECT_EQ(p.size, 5.0f);
  EXPECT_EQ(p.color.r, 6);
  EXPECT_EQ(p.color.g, 7);
  EXPECT_EQ(p.color.b, 8);
  EXPECT_EQ(p.color.a, 9);
  EXPECT_EQ(p.vel.x, 10.0f);
  EXPECT_EQ(p.vel.y, 11.0f);
  EXPECT_EQ(p.vel.z, 12.0f);
  EXPECT_EQ(p.spin, 13.0f);
  EXPECT_EQ(p.accelY, 14.0f);
  EXPECT_EQ(p.growth, 15.0f);
  EXPECT_EQ(p.colorDelta.r, -16);
  EXPECT_EQ(p.colorDelta.g, 17);
  EXPECT_EQ(p.colorDelta.b, -18);
  EXPECT_EQ(p.colorDelta.a, 19);
  EXPECT_EQ(p.fadeDelay, 20);
  EXPECT_EQ(p.life, 21);
  EXPECT_EQ(p.type, 22);
  EXPECT_EQ(particleTable.slots[0].life, 5);
  EXPECT_EQ(particleTable.slots[3].life, 0);
}

TEST_F(ParticleTest, AFullParticleTableDropsTheNewParticle) {
  // Each x holds the spawn's own number, so finding PARTICLE_SLOTS - 1 in the last slot proves
  // that the table filled in order and is full.
  for (int i = 0; i < PARTICLE_SLOTS; ++i)
    spawnParticle(
        {.pos = {static_cast<float>(i), 0, 0}, .angle = 0, .size = 1, .color = {0, 0, 0, 0}, .life = -1, .type = 6});
  ASSERT_EQ(particleTable.slots[PARTICLE_SLOTS - 1].pos.x, PARTICLE_SLOTS - 1.0f);
  // The whole table is compared afterwards, so overwriting any slot, not just the first or last,
  // would be noticed.
  const ParticleTable before = particleTable;
  spawnParticle({.pos = {-5, 0, 0}, .angle = 0, .size = 1, .color = {0, 0, 0, 0}, .life = 7, .type = 6});
  EXPECT_EQ(std::memcmp(&before, &particleTable, sizeof before), 0);
  clearParticles();
  for (const Particle& p : particleTable.slots) EXPECT_EQ(p.life, 0);
}

TEST_F(ParticleTest, PositionMovesBeforeTheFallSpeedGrows) {
  // The steps are binary fractions, so the sums are exact and can be compared with EXPECT_EQ:
  // angle 0.25 + 0.125 = 0.375, size 0.5 + 0.0625 = 0.5625.
  spawnParticle({.pos = {1, 5, 1},
                 .angle = 0.25f,
                 .size = 0.5f,
                 .color = {10, 20, 30, 40},
                 .vel = {0.5f, 0, -0.25f},
                 .spin = 0.125f,
                 .accelY = -1,
                 .growth = 0.0625f,
                 .life = -1,
                 .type = TYPE_SMOKE});
  updateParticles();
  const Particle& p = particleTable.slots[0];
  EXPECT_EQ(p.pos.x, 1.5f);
  EXPECT_EQ(p.pos.y, 5.0f);  // this frame's step used vel.y before the acceleration
  EXPECT_EQ(p.pos.z, 0.75f);
  EXPECT_EQ(p.vel.y, -1.0f);
  EXPECT_EQ(p.angle, 0.375f);
  EXPECT_EQ(p.size, 0.5625f);
  updateParticles();
  // The second step uses the -1 stored by the first: 5 - 1 = 4, and only then does the speed
  // become -2. Accelerating first would give 4 after one frame and 2 after two.
  EXPECT_EQ(p.pos.y, 4.0f);
  EXPECT_EQ(p.vel.y, -2.0f);
}

TEST_F(ParticleTest, ALifeOfOneEndsInTheFirstPassAfterTheSpawn) {
  // The muzzle flash is spawned after the particle pass, drawn once, and gone in the next pass.
  spawnParticle({.pos = {0, 3, 0},
                 .angle = 0,
                 .size = 1,
                 .color = {255, 255, 255, 255},
                 .colorDelta = {0, 0, 0, -30},
                 .life = 1,
                 .type = TYPE_MUZZLE_FLASH});
  EXPECT_EQ(particleTable.slots[0].life, 1);
  // Alpha would still be 225 after this pass, so it is the countdown from 1 to 0 that ends the
  // particle, not the fade.
  updateParticles();
  EXPECT_EQ(particleTable.slots[0].life, 0);
}

TEST_F(ParticleTest, NoTimeLimitAndNoFadeNeverEnds) {
  spawnParticle(
      {.pos = {0, 3, 0}, .angle = 0, .size = 1, .color = {255, 255, 255, 200}, .life = -1, .type = TYPE_SMOKE});
  // A life of -1 is not counted down, and with an alpha delta of 0 the sum stays at 200, above the
  // 0 at which a fade ends. Such a particle holds its slot until the table is cleared.
  for (int f = 0; f < 1000; ++f) updateParticles();
  EXPECT_EQ(particleTable.slots[0].life, -1);
  EXPECT_EQ(particleTable.slots[0].color.a, 200);
}

TEST_F(ParticleTest, FadeEndsWhenAlphaWouldReachZeroWithTheColourUnchanged) {
  spawnParticle({.pos = {0, 3, 0},
                 .angle = 0,
                 .size = 1,
                 .color = {255, 255, 255, 190},
                 .colorDelta = {0, 0, 0, -16},
                 .life = -1,
                 .type = TYPE_SMOKE});
  const Particle& p = particleTable.slots[0];
  // 190 - 11 x 16 = 14. The twelfth step would give -2, which is not above 0, so the particle is
  // freed and the sum is not stored: alpha still reads 14.
  for (int f = 0; f < 11; ++f) updateParticles();
  EXPECT_EQ(p.color.a, 14);
  EXPECT_EQ(p.life, -1);
  updateParticles();
  EXPECT_EQ(p.life, 0);
  EXPECT_EQ(p.color.a, 14);
}

TEST_F(ParticleTest, ADropFadingOutAsItLandsLeavesNoDecal) {
  // 190 with -16 reaches 14 after 11 frames and ends in the 12th, the frame in
  // which it crosses the floor (y 0.05 after 11 steps of 0.1, -0.05 after 12).
  spawnFalling(1.15f, 0.1f, 190, -16, PARTICLE_BLOOD_DROP);
  for (int f = 0; f < 11; ++f) updateParticles();
  ASSERT_EQ(particleTable.slots[0].life, -1);
  // Taken just before the twelfth update, so that the comparison below covers exactly the frame in
  // which the drop both fades out and crosses the floor.
  const uint32_t state = randomState();
  updateParticles();
  EXPECT_EQ(particleTable.slots[0].life, 0);
  EXPECT_EQ(particleTable.slots[0].color.a, 14);
  EXPECT_EQ(liveDecals(), 0);
  EXPECT_EQ(randomState(), state);  // no decal, no angle drawn
}

TEST_F(ParticleTest, ADropLandingInItsLastFrameStillLeavesADecal) {
  // The step goes from 0.05 to -0.05, through the floor, in the same pass that counts life from 1
  // to 0. Running out of time does not skip the landing, whereas fading out does; the order of
  // these checks in the update matters.
  spawnFalling(0.05f, 0.1f, 200, 0, PARTICLE_BLOOD_SPLASH, 1);
  updateParticles();
  EXPECT_EQ(particleTable.slots[0].life, 0);
  ASSERT_EQ(liveDecals(), 1);
  // The decal takes over the particle's type as its kind.
  EXPECT_EQ(decalTable.slots[0].kind, PARTICLE_BLOOD_SPLASH);
}

TEST_F(ParticleTest, FadeDelayHoldsTheColourWhileTheParticleMoves) {
  spawnParticle({.pos = {0, 3, 0},
                 .angle = 0,
                 .size = 1,
                 .color = {100, 100, 100, 100},
                 .vel = {0.5f, 0, 0},
                 .spin = 0.25f,
                 .growth = 0.125f,
                 .colorDelta = {1, 2, 3, -4},
                 .fadeDelay = 5,
                 .life = -1,
                 .type = TYPE_SMOKE});
  const Particle& p = particleTable.slots[0];
  // The delay counts 5 down to 0 over these five frames and the colour first changes in the sixth.
  // Movement, spin and growth do not wait: x = 5 x 0.5, angle = 5 x 0.25, size = 1 + 5 x 0.125.
  for (int f = 0; f < 5; ++f) updateParticles();
  EXPECT_EQ(p.color.r, 100);
  EXPECT_EQ(p.color.a, 100);
  EXPECT_EQ(p.fadeDelay, 0);
  EXPECT_EQ(p.pos.x, 2.5f);
  EXPECT_EQ(p.angle, 1.25f);
  EXPECT_EQ(p.size, 1.625f);
  updateParticles();
  EXPECT_EQ(p.color.r, 101);
  EXPECT_EQ(p.color.g, 102);
  EXPECT_EQ(p.color.b, 103);
  EXPECT_EQ(p.color.a, 96);
}

TEST_F(ParticleTest, ChannelsWrapModulo256) {
  struct Case {
    const char* name;
    uint8_t value;
    int8_t delta;
    uint8_t after;
  } cases[] = {
      {"up past 255", 250, 10, 4},
      {"down past 0", 3, -10, 249},
      {"to 255", 245, 10, 255},
      {"to 0", 10, -10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearParticles();
    // Alpha 200 with delta 1 keeps the particle alive while the colour channels change.
    spawnParticle({.pos = {0, 3, 0},
                   .angle = 0,
                   .size = 1,
                   .color = {c.value, c.value, c.value, 200},
                   .colorDelta = {c.delta, c.delta, c.delta, 1},
                   .life = -1,
                   .type = TYPE_SMOKE});
    updateParticles();
    const Particle& p = particleTable.slots[0];
    EXPECT_EQ(p.color.r, c.after);
    EXPECT_EQ(p.color.g, c.after);
    EXPECT_EQ(p.color.b, c.after);
  }
  // Alpha itself wraps upward: A + dA above 0 is not an end.
  clearParticles();
  // The end test must look at the full sum, 260, before it is cut to 8 bits and stored as 4. Only
  // a sum of 0 or less frees the particle.
  spawnParticle({.pos = {0, 3, 0},
                 .angle = 0,
                 .size = 1,
                 .color = {0, 0, 0, 250},
                 .colorDelta = {0, 0, 0, 10},
                 .life = -1,
                 .type = TYPE_SMOKE});
  updateParticles();
  EXPECT_EQ(particleTable.slots[0].color.a, 4);
  EXPECT_EQ(particleTable.slots[0].life, -1);
}

TEST_F(ParticleTest, LandedBloodLeavesADecalByItsAlpha) {
  struct Case {
    const char* name;
    uint8_t alpha;
    int8_t type;
    int decal;
    int16_t fadeDelay;
  } cases[] = {
      {"alpha 20 leaves none", 20, PARTICLE_BLOOD_DROP, 0, 0},
      {"alpha 21 waits 80", 21, PARTICLE_BLOOD_DROP, 1, 80},
      {"alpha 60 waits 80", 60, PARTICLE_BLOOD_SPLASH, 1, 80},
      {"alpha 61 waits 100", 61, PARTICLE_BLOOD_SPLASH, 1, 100},
      {"alpha 255 waits 100", 255, PARTICLE_BLOOD_DROP, 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearParticles();
    clearDecals();
    seedRandom(23);
    // The landing draws one angle for its decal. Drawing it here first and then seeding again
    // gives the test the very angle that the update will use.
    const float angle = randomAngle();
    seedRandom(23);
    // Growth 0.25 shows the size is taken after this frame's growth.
    spawnParticle({.pos = {0.3f, 0.05f, -1.7f},
                   .angle = 0,
                   .size = 0.5f,
                   .color = {255, 255, 255, c.alpha},
                   .vel = {0, -0.1f, 0},
                   .growth = 0.25f,
                   .life = -1,
                   .type = c.type});
    updateParticles();
    EXPECT_EQ(particleTable.slots[0].life, 0);
    ASSERT_EQ(liveDecals(), c.decal);
    if (!c.decal) {
      // The state is still the seed itself, so a drop too faint for a decal takes nothing from the
      // random sequence.
      EXPECT_EQ(randomState(), 23u);
      continue;
    }
    const Decal& d = decalTable.slots[0];
    EXPECT_NEAR(d.pos.x, 0.3f, 1e-6f);
    // The decal is set 0.04 off the surface along its normal, not at the particle's end position
    // of -0.05.
    EXPECT_NEAR(d.pos.y, 0.04f, 1e-6f);
    EXPECT_NEAR(d.pos.z, -1.7f, 1e-6f);
    EXPECT_EQ(d.vel.x, 0.0f);
    EXPECT_EQ(d.vel.y, 0.0f);
    EXPECT_EQ(d.vel.z, 0.0f);
    // The drop grew from 0.5 to 0.75 in this frame, and the decal is 1.2 times that, 0.9.
    EXPECT_EQ(d.size, 0.75f * 1.2f);
    EXPECT_EQ(d.growth, 0.0f);
    EXPECT_EQ(d.alpha, c.alpha);
    EXPECT_EQ(d.alphaDelta, -1);
    EXPECT_EQ(d.kind, c.type);
    EXPECT_EQ(d.life, -1);
    EXPECT_EQ(d.fadeDelay, c.fadeDelay);
    // On a floor the unturned U axis is (0, 0, -1), and the decal's angle turns it about the
    // floor's normal. The same rotation of the same start vector must give equal floats.
    Vec3 u{0, 0, -1};
    rotateAboutAxis(u, {0, 1, 0}, angle);
    EXPECT_EQ(d.axisU.x, u.x);
    EXPECT_EQ(d.axisU.z, u.z);
  }
}

TEST_F(ParticleTest, BloodStopsAtAWallAndSitsOffItsFace) {
  // Any type-4 or type-5 hit ends the drop, whatever the angle it came in at.
  spawnParticle({.pos = {4.9f, 3, 0.4f},
                 .angle = 0,
                 .size = 0.5f,
                 .color = {255, 255, 255, 100},
                 .vel = {0.3f, -0.05f, 0.1f},
                 .life = -1,
                 .type = PARTICLE_BLOOD_SPLASH});
  updateParticles();
  EXPECT_EQ(particleTable.slots[0].life, 0);
  ASSERT_EQ(liveDecals(), 1);
  const Decal& d = decalTable.slots[0];
  EXPECT_NEAR(d.pos.x, 5.0f - 0.04f, 1e-6f);
  EXPECT_NEAR(d.axisU.x, 0.0f, 1e-6f);  // both axes in the wall's plane
  EXPECT_NEAR(d.axisV.x, 0.0f, 1e-6f);
}

TEST_F(ParticleTest, OtherTypesPassThroughTheLevel) {
  for (int8_t type : {TYPE_MUZZLE_FLASH, int8_t{8}, TYPE_SMOKE}) {
    SCOPED_TRACE(static_cast<int>(type));
    clearParticles();
    // The same fall that makes blood land and a shell case bounce. Here the particle ends at 0.05
    // - 0.1 = -0.05, below the floor, and is still alive.
    spawnFalling(0.05f, 0.1f, 200, 0, type);
    updateParticles();
    EXPECT_EQ(particleTable.slots[0].life, -1);
    EXPECT_NEAR(particleTable.slots[0].pos.y, -0.05f, 1e-6f);
  }
  EXPECT_EQ(liveDecals(), 0);
}

TEST_F(ParticleTest, AShellCaseBouncesOffTheFloor) {
  // Straight down at 0.1: 0.1 x 0.8 up along the normal plus 0.4 of -0.1.
  spawnFalling(0.05f, 0.1f, 255, 0, PARTICLE_SHELL_CASE, 30);
  updateParticles();
  const Particle& p = particleTable.slots[0];
  EXPECT_EQ(p.life, 29);
  // The case is put back 0.001 above the floor, so its next step starts on the open side of the
  // surface. The new speed is 0.08 - 0.04 = 0.04 upward, and unlike blood it lives on with only
  // the usual countdown.
  EXPECT_NEAR(p.pos.y, 0.001f, 1e-6f);
  EXPECT_NEAR(p.vel.y, 0.04f, 1e-7f);
  EXPECT_EQ(p.vel.x, 0.0f);
  EXPECT_EQ(liveDecals(), 0);
  // Flying up again, it is above the floor in the next frame.
  updateParticles();
  EXPECT_GT(p.pos.y, 0.001f);
}

TEST_F(ParticleTest, AShellCaseBouncesAlsoInTheFrameItEnds) {
  // A life of 1 reaches 0 in this pass, yet the case is still put back above the floor: the
  // countdown does not cut the level test short, just as with blood.
  spawnFalling(0.05f, 0.1f, 255, 0, PARTICLE_SHELL_CASE, 1);
  updateParticles();
  const Particle& p = particleTable.slots[0];
  EXPECT_EQ(p.life, 0);
  EXPECT_NEAR(p.pos.y, 0.001f, 1e-6f);
}

TEST_F(ParticleTest, ADropLandingOnAFullDecalTableStillDrawsItsAngle) {
  // Every slot is marked as taken, so the landing finds no room for its decal.
  for (Decal& d : decalTable.slots) d.life = -1;
  const DecalTable before = decalTable;
  spawnFalling(0.05f, 0.1f, 200, 0, PARTICLE_BLOOD_DROP);
  seedRandom(23);
  randomAngle();
  // The state that exactly one angle draw leaves behind. The update must reach it too: the angle
  // is drawn before a free slot is known to exist, and skipping the draw when the table is full
  // would shift all later random numbers.
  const uint32_t afterOneDraw = randomState();
  seedRandom(23);
  updateParticles();
  EXPECT_EQ(particleTable.slots[0].life, 0);
  EXPECT_EQ(randomState(), afterOneDraw);
  EXPECT_EQ(std::memcmp(&before, &decalTable, sizeof before), 0);
}

TEST_F(ParticleTest, DecalAxesLieInTheSurface) {
  struct Case {
    const char* name;
    Vec3 normal;
    Vec3 axisU, axisV;  // before any turn (angle 0)
  } cases[] = {
      {"floor", {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},         {"ceiling", {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
      {"wall facing +x", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {"wall facing +z", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {"wall facing -x", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
  };
  auto dot = [](const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearDecals();
    spawnDecal({.pos = {1, 2, 3},
                .normal = c.normal,
                .angle = 0,
                .size = 0.5f,
                .alpha = 100,
                .alphaDelta = -1,
                .kind = 4,
                .life = -1,
                .fadeDelay = 80});
    // The reference stays good for the second spawn below: the table is cleared first, so that
    // decal goes into slot 0 again.
    const Decal& d = decalTable.slots[0];
    EXPECT_NEAR(d.axisU.x, c.axisU.x, 1e-6f);
    EXPECT_NEAR(d.axisU.y, c.axisU.y, 1e-6f);
    EXPECT_NEAR(d.axisU.z, c.axisU.z, 1e-6f);
    EXPECT_NEAR(d.axisV.x, c.axisV.x, 1e-6f);
    EXPECT_NEAR(d.axisV.y, c.axisV.y, 1e-6f);
    EXPECT_NEAR(d.axisV.z, c.axisV.z, 1e-6f);
    // Turned by any angle the axes stay unit, perpendicular and in the surface.
    clearDecals();
    spawnDecal({.pos = {1, 2, 3},
                .normal = c.normal,
                .angle = 2.1f,
                .size = 0.5f,
                .alpha = 100,
                .alphaDelta = -1,
                .kind = 4,
                .life = -1,
                .fadeDelay = 80});
    EXPECT_NEAR(dot(d.axisU, d.axisU), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(d.axisV, d.axisV), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(d.axisU, d.axisV), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(d.axisU, c.normal), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(d.axisV, c.normal), 0.0f, 1e-5f);
    // Axes that ignored the angle would pass all the checks above, so this one makes sure that the
    // turn really happened.
    EXPECT_GT(std::fabs(d.axisU.x - c.axisU.x) + std::fabs(d.axisU.y - c.axisU.y) + std::fabs(d.axisU.z - c.axisU.z),
              0.1f);
  }
}

TEST_F(ParticleTest, SpawnDecalTakesTheFirstFreeSlotAndItsDrift) {
  // Slot 0 is taken, so the decal must go into slot 1 and leave this countdown at 7.
  decalTable.slots[0].life = 7;
  const Vec3 drift{0.5f, 0, -0.25f};
  spawnDecal({.pos = {1, 2, 3},
              .vel = drift,
              .normal = {0, 1, 0},
              .angle = 0,
              .size = 0.5f,
              .growth = 0.125f,
              .alpha = 90,
              .alphaDelta = -3,
              .kind = 5,
              .life = 40,
              .fadeDelay = 6});
  const Decal& d = decalTable.slots[1];
  EXPECT_EQ(d.pos.y, 2.0f);
  EXPECT_EQ(d.vel.x, 0.5f);
  EXPECT_EQ(d.vel.z, -0.25f);
  EXPECT_EQ(d.size, 0.5f);
  EXPECT_EQ(d.growth, 0.125f);
  EXPECT_EQ(d.alpha, 90);
  EXPECT_EQ(d.alphaDelta, -3);
  EXPECT_EQ(d.kind, 5);
  EXPECT_EQ(d.life, 40);
  EXPECT_EQ(d.fadeDelay, 6);
  EXPECT_EQ(decalTable.slots[0].life, 7);
  // With no free slot the new decal is dropped and no older one gives way, as with particles.
  for (Decal& e : decalTable.slots) e.life = -1;
  const DecalTable before = decalTable;
  spawnDecal({.pos = {9, 9, 9},
              .normal = {0, 1, 0},
              .angle = 0,
              .size = 0.5f,
              .alpha = 90,
              .alphaDelta = -1,
              .kind = 4,
              .life = -1,
              .fadeDelay = 80});
  EXPECT_EQ(std::memcmp(&before, &decalTable, sizeof before), 0);
  clearDecals();
  EXPECT_EQ(liveDecals(), 0);
}

TEST_F(ParticleTest, DecalsWaitThenGrowAndFadeUntilAlphaIsGone) {
  const Vec3 drift{0.25f, 0, 0};
  spawnDecal({.pos = {0, 1, 0},
              .vel = drift,
              .normal = {0, 1, 0},
              .angle = 0,
              .size = 1.0f,
              .growth = 0.5f,
              .alpha = 3,
              .alphaDelta = -1,
              .kind = 4,
              .life = -1,
              .fadeDelay = 2});
  const Decal& d = decalTable.slots[0];
  struct Frame {
    float x, size;
    int alpha, fadeDelay, life;
  } frames[] = {
      {0.25f, 1.0f, 3, 1, -1}, {0.5f, 1.0f, 3, 0, -1}, {0.75f, 1.5f, 2, 0, -1},
      {1.0f, 2.0f, 1, 0, -1},  {1.25f, 2.5f, 1, 0, 0},  // 1 - 1 is not above 0: freed
  };
  int n = 0;
  for (const Frame& f : frames) {
    // The trace gives the frame's number, counted from 1, when one of its checks fails.
    SCOPED_TRACE(++n);
    updateDecals();
    EXPECT_EQ(d.pos.x, f.x);
    EXPECT_EQ(d.size, f.size);
    EXPECT_EQ(d.alpha, f.alpha);
    EXPECT_EQ(d.fadeDelay, f.fadeDelay);
    EXPECT_EQ(d.life, f.life);
  }
}

TEST_F(ParticleTest, ADecalWithATimeLimitEndsWhenItCountsDown) {
  // The time limit runs during the fade delay: life goes 3, 2, 1, 0 while most of the 100 frames
  // are still to wait, so the decal ends at its full alpha of 200.
  spawnDecal({.pos = {0, 1, 0},
              .normal = {0, 1, 0},
              .angle = 0,
              .size = 1.0f,
              .alpha = 200,
              .alphaDelta = -1,
              .kind = 4,
              .life = 3,
              .fadeDelay = 100});
  updateDecals();
  updateDecals();
  EXPECT_EQ(decalTable.slots[0].life, 1);
  updateDecals();
  EXPECT_EQ(decalTable.slots[0].life, 0);
  EXPECT_EQ(decalTable.slots[0].alpha, 200);
}

TEST_F(ParticleTest, AGameDecalStaysFullThenFadesOneStepAFrame) {
  // The drop has no fade of its own, so it lands with alpha 61, the lowest that gives a delay of
  // 100 frames.
  spawnFalling(0.05f, 0.1f, 61, 0, PARTICLE_BLOOD_DROP);
  updateParticles();
  ASSERT_EQ(liveDecals(), 1);
  const Decal& d = decalTable.slots[0];
  // The whole course takes 161 updates: 100 that only count the delay down, 60 that bring alpha
  // from 61 to 1, and one in which 1 - 1 is not above 0 and the slot is freed. Life stays at -1
  // until then, as the fade alone ends such a decal.
  for (int f = 0; f < 100; ++f) updateDecals();
  EXPECT_EQ(d.alpha, 61);
  updateDecals();
  EXPECT_EQ(d.alpha, 60);
  for (int f = 0; f < 59; ++f) updateDecals();
  EXPECT_EQ(d.alpha, 1);
  EXPECT_EQ(d.life, -1);
  updateDecals();
  EXPECT_EQ(d.life, 0);
}

}  // namespace
