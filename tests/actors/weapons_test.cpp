// The end of an actor's turn: death at no health with its spray, sound and
// count, falling out of the level, and the player's weapons with their
// cooldowns: the machine gun's shot with its bullet, flash, smoke and shell
// case, the thrown bomb and present, and full tables.
#include "actors/weapons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "actors/actor.h"
#include "actors/movement.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "base/random.h"
#include "base/slots.h"
#include "effects/bullets.h"
#include "effects/particles.h"
#include "effects/thrown_items.h"
#include "tests/effects/sound_log.h"
#include "tests/world/world_fixtures.h"

namespace {

// Counts any nonzero life, since the spray and smoke particles carry a life of -1.
int liveParticles() {
  int n = 0;
  for (const Particle& p : particleTable.slots) n += p.life != 0;
  return n;
}
int liveBullets() {
  int n = 0;
  for (const Bullet& b : bulletTable.slots) n += b.life != 0;
  return n;
}
int liveThrownItems() {
  int n = 0;
  for (const ThrownItem& t : thrownItemTable.slots) n += t.kind != 0;
  return n;
}

// SetUp runs once per test, so tests that loop over cases must clear the tables they reuse
// themselves.
class WeaponsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&actorTable, 0, sizeof actorTable);
    std::memset(&bulletTable, 0, sizeof bulletTable);
    particleTable = {};
    std::memset(&thrownItemTable, 0, sizeof thrownItemTable);
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&camera, 0, sizeof camera);
    clearLevel(0);
    seedRandom(23);
    bindSoundLog();
  }
  void TearDown() override {
    // Served draws are withdrawn before the fixture, and with it the vector they point into, is
    // destroyed.
    serveRandomDraws(nullptr, 0);
    unbindSoundLog();
    clearLevel(0);
  }
  // The draws are kept in a member because serveRandomDraws receives only a pointer and a count; a
  // local vector would be gone before the code under test draws.
  void serve(const std::vector<int32_t>& draws) {
    served = draws;
    serveRandomDraws(served.data(), static_cast<int>(served.size()));
  }
  // The player in slot `slot`, standing at (x, y, z) facing psi, pitch theta.
  static Actor& player(Vec3 at, float psi, float theta, int weapon, int slot = 0) {
    // Fillers take the slots below the wanted one, far from the scene, so that the player lands in
    // it. This works only on an empty table.
    for (int k = 0; k < slot; ++k) spawnActor(100.0f + 3 * k, 0, 100, 0, 1);
    const int i = spawnActor(at.x, at.y, at.z, psi, PLAYER_KIND);
    EXPECT_EQ(i, slot);
    gameState.playerActor = i;
    Actor& a = actorTable.slots[i];
    a.pitch = theta;
    a.weapon = weapon;
    // Fire is held from the start; a test that wants no shot has to clear the controls.
    a.controls = CTRL_FIRE;
    return a;
  }
  std::vector<int32_t> served;
};

// The NaN case fixes the form of the check: NaN <= 0 is false, so a test written that way would
// keep the actor alive, while the negation of health > 0 ends it.
TEST_F(WeaponsTest, AnActorDiesWhenItsHealthIsNotAboveZero) {
  struct Case {
    const char* name;
    float health;
    int dies;
  } cases[] = {
      {"exactly zero", 0.0f, 1},
      {"a thousandth left", 0.001f, 0},
      {"below zero", -40.0f, 1},
      {"not a number", NAN, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    particleTable = {};
    playedSounds().clear();
    // Starting from 2 shows that a death adds to the count rather than setting it to 1.
    gameState.deathPending = 2;
    gameState.lastKillFrame = 7;
    gameState.frameCounter = 1234;
    const int i = spawnActor(1, 2, 3, 0, 2);
    actorTable.slots[i].health = c.health;
    EXPECT_EQ(endActorIfDead(i), c.dies);
    EXPECT_EQ(actorTable.slots[i].kind, c.dies ? 0 : 2);
    EXPECT_EQ(gameState.deathPending, c.dies ? 3 : 2);
    EXPECT_EQ(gameState.lastKillFrame, c.dies ? 1234u : 7u);
    EXPECT_EQ(liveParticles(), c.dies ? 5 : 0);
    EXPECT_EQ(soundsOfSlot(SND_HBREAK), c.dies);
  }
}

// Each served draw is turned into an exact position, size or velocity, so a change in the number
// or order of draws shows up as a wrong value or as draws left over.
TEST_F(WeaponsTest, TheDeathSprayIsABurstTwoSplashesAndTwoDropsInThatOrder) {
  const int i = spawnActor(10, 2, -4, 0, 1);
  Actor& a = actorTable.slots[i];
  a.vel = {0.5f, -1.0f, 0.25f};
  a.health = -1;
  // Placed 14 away along x only, which fixes the volume checked at the end.
  camera.eye = {10 + 14.0f, 2, -4};
  // burst: angle; each splash or drop: offsets x, y, z; angle; size; velocity x, y, z.
  serve({10,                                  //
         0,   60, 120, 20, 0,  0,   50, 100,  //
         120, 60, 0,   21, 30, 100, 50, 0,    //
         60,  0,  60,  22, 15, 0,   80, 160,  //
         60,  60, 60,  23, 30, 160, 0,  80});
  ASSERT_EQ(endActorIfDead(i), 1);
  // One draw for the burst and eight for each of the other four make 33, and all must be used.
  EXPECT_EQ(servedDrawsLeft(), 0);
  ASSERT_EQ(liveParticles(), 5);
  const Particle* p = particleTable.slots;
  const float deg = 0.017453289f;

  EXPECT_EQ(p[0].type, PARTICLE_BLOOD_SPLASH);
  EXPECT_EQ(p[0].pos.y, 2.8f);
  EXPECT_EQ(p[0].pos.x, 10.0f);
  EXPECT_NEAR(p[0].angle, 10 * deg, 1e-6f);
  EXPECT_EQ(p[0].size, 0.9f);
  EXPECT_EQ(p[0].color.a, 180);
  EXPECT_NEAR(p[0].vel.y, -0.3f, 1e-7f);
  EXPECT_EQ(p[0].accelY, -0.01f);
  EXPECT_EQ(p[0].growth, 0.3f);
  EXPECT_EQ(p[0].colorDelta.a, -26);
  EXPECT_EQ(p[0].life, -1);

  // Splashes: jitter -0.6, 0, +0.6 then the other way; size 0.6 -/+ 0.075.
  EXPECT_EQ(p[1].type, PARTICLE_BLOOD_SPLASH);
  // Offsets are the draw less 60, in hundredths: 0 gives -0.6, 60 gives 0 and 120 gives +0.6.
  EXPECT_NEAR(p[1].pos.x, 10 - 0.6f, 1e-5f);
  EXPECT_NEAR(p[1].pos.y, 2.8f, 1e-5f);
  EXPECT_NEAR(p[1].pos.z, -4 + 0.6f, 1e-5f);
  EXPECT_NEAR(p[1].angle, 20 * deg, 1e-6f);
  // Size varies by 0.005 for each step of the draw away from 15: 0 gives 0.525 and 30 gives 0.675.
  EXPECT_NEAR(p[1].size, 0.6f - 0.075f, 1e-6f);
  // Splashes take 0.8 of the actor's velocity plus 0.002 for each step from 50, so draw 0 gives
  // 0.4 - 0.1 = 0.3. The vertical part gets a further 0.05.
  EXPECT_NEAR(p[1].vel.x, 0.8f * 0.5f - 0.1f, 1e-6f);
  EXPECT_NEAR(p[1].vel.y, 0.8f * -1.0f + 0.0f + 0.05f, 1e-6f);
  EXPECT_NEAR(p[1].vel.z, 0.8f * 0.25f + 0.1f, 1e-6f);
  EXPECT_EQ(p[1].color.a, 220);
  EXPECT_EQ(p[1].accelY, -0.05f);
  EXPECT_EQ(p[1].growth, 0.08f);
  EXPECT_EQ(p[1].colorDelta.a, -7);
  EXPECT_EQ(p[2].type, PARTICLE_BLOOD_SPLASH);
  EXPECT_NEAR(p[2].pos.x, 10 + 0.6f, 1e-5f);
  EXPECT_NEAR(p[2].pos.z, -4 - 0.6f, 1e-5f);
  EXPECT_NEAR(p[2].size, 0.6f + 0.075f, 1e-6f);
  EXPECT_NEAR(p[2].vel.x, 0.8f * 0.5f + 0.1f, 1e-6f);

  // Drops: velocity steps of 0.002 over -80..80, 0.08 more upward.
  EXPECT_EQ(p[3].type, PARTICLE_BLOOD_DROP);
  // Only the y draw is off its middle of 60 here, so this drop starts 0.6 lower without moving
  // sideways.
  EXPECT_NEAR(p[3].pos.y, 2.8f - 0.6f, 1e-5f);
  EXPECT_NEAR(p[3].size, 0.35f, 1e-6f);
  // The middle draw is 80 for drops: 0 gives 0.4 - 0.16 = 0.24 in x, and 160 gives 0.2 + 0.16 =
  // 0.36 in z.
  EXPECT_NEAR(p[3].vel.x, 0.8f * 0.5f - 0.16f, 1e-6f);
  EXPECT_NEAR(p[3].vel.y, -0.8f + 0.0f + 0.08f, 1e-6f);
  EXPECT_NEAR(p[3].vel.z, 0.8f * 0.25f + 0.16f, 1e-6f);
  EXPECT_EQ(p[3].color.a, 240);
  EXPECT_EQ(p[3].accelY, -0.07f);
  EXPECT_EQ(p[3].growth, 0.04f);
  EXPECT_EQ(p[3].colorDelta.a, -5);
  EXPECT_EQ(p[4].type, PARTICLE_BLOOD_DROP);
  EXPECT_NEAR(p[4].size, 0.35f + 0.075f, 1e-6f);
  EXPECT_NEAR(p[4].angle, 23 * deg, 1e-6f);

  // Heard 14 away within 28 at volume 100.
  ASSERT_EQ(playedSounds().size(), 1u);
  EXPECT_EQ(playedSounds()[0].slot, SND_HBREAK);
  // Volume falls linearly with distance: 100 * (1 - 14 / 28) = 50.
  EXPECT_EQ(playedSounds()[0].volume, 50);
}

// The return value reports a death, not an emptied slot: falling out clears the slot yet returns
// 0, so a caller that needs to know must look at the kind. The limit itself, -20, still counts as
// inside.
TEST_F(WeaponsTest, BelowTheWorldsFloorAnActorIsGoneWithoutATrace) {
  struct Case {
    const char* name;
    float y;
    int gone;
  } cases[] = {{"just below", -20.01f, 1}, {"at the floor", -20.0f, 0}, {"far below", -500.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    gameState.deathPending = 0;
    const int i = spawnActor(0, c.y, 0, 0, 3);
    EXPECT_EQ(endActorIfDead(i), 0);
    EXPECT_EQ(actorTable.slots[i].kind, c.gone ? 0 : 3);
    EXPECT_EQ(gameState.deathPending, 0);
    EXPECT_EQ(liveParticles(), 0);
    EXPECT_TRUE(playedSounds().empty());
  }
}

// The scatter draws are all 60, their middle, so the bullet flies exactly along the aim and its
// speed can be checked without allowance for spread.
TEST_F(WeaponsTest, AMachineGunShotLeavesFromTheMuzzleAtTwoAndAHalfAlongTheAim) {
  const float psi = 0.6f, theta = 0.3f;
  Actor& a = player({5, 1, -2}, psi, theta, WEAPON_MG);
  a.vel = {0.1f, 0, -0.2f};
  // scatter x, y, z; flash angle; smoke angles; shell angle, scatter x, y, z, spin.
  serve({60, 60, 60, 1, 2, 3, 4, 20, 40, 0, 400});
  useWeapons(0);
  EXPECT_EQ(servedDrawsLeft(), 0);

  // This vector has length 2, not 1, which explains the factors below: 0.65 of it puts the muzzle
  // 1.3 ahead, and 1.25 of it gives the bullet its speed of 2.5.
  const Vec3 aim = {2 * std::sin(psi) * std::cos(theta), 2 * std::sin(theta), 2 * std::cos(psi) * std::cos(theta)};
  // The muzzle also sits 0.15 out in the direction 50 degrees (0.8726645 radians) past the
  // heading, and 1.0 above the actor's position.
  const Vec3 muzzle = {5 + 0.15f * std::sin(psi + 0.8726645f) + 0.65f * aim.x, 1 + 1.0f + 0.65f * aim.y,
                       -2 + 0.15f * std::cos(psi + 0.8726645f) + 0.65f * aim.z};
  ASSERT_EQ(liveBullets(), 1);
  const Bullet& b = bulletTable.slots[0];
  EXPECT_NEAR(b.pos.x, muzzle.x, 1e-5f);
  EXPECT_NEAR(b.pos.y, muzzle.y, 1e-5f);
  EXPECT_NEAR(b.pos.z, muzzle.z, 1e-5f);
  EXPECT_NEAR(std::sqrt(b.vel.x * b.vel.x + b.vel.y * b.vel.y + b.vel.z * b.vel.z), 2.5f, 1e-5f);
  EXPECT_NEAR(b.vel.y, 1.25f * aim.y, 1e-6f);
  EXPECT_EQ(b.power, 37.0f);
  EXPECT_EQ(b.life, 80);
  EXPECT_EQ(a.cooldown[WEAPON_MG], 3);

  ASSERT_EQ(liveParticles(), 4);
  const Particle* p = particleTable.slots;
  const float deg = 0.017453289f;
  EXPECT_EQ(p[0].type, TEX_MFLASH);
  EXPECT_EQ(p[0].life, 1);
  EXPECT_EQ(p[0].size, 0.5f);
  EXPECT_EQ(p[0].color.a, 200);
  EXPECT_NEAR(p[0].angle, 1 * deg, 1e-6f);
  // The flash does not take over the shooter's velocity, although the shooter moves at 0.1 along
  // x.
  EXPECT_EQ(p[0].vel.x, 0.0f);
  EXPECT_EQ(p[1].type, TEX_SMOKE);
  EXPECT_EQ(p[1].size, 0.2f);
  EXPECT_EQ(p[1].color.r, 240);
  EXPECT_EQ(p[1].color.a, 160);
  EXPECT_NEAR(p[1].vel.z, 0.2f * aim.z, 1e-6f);
  EXPECT_EQ(p[1].growth, 0.09f);
  EXPECT_EQ(p[1].colorDelta.a, -30);
  EXPECT_EQ(p[1].life, -1);
  EXPECT_EQ(p[2].type, TEX_SMOKE);
  EXPECT_EQ(p[2].size, 0.25f);
  EXPECT_EQ(p[2].color.a, 150);
  EXPECT_NEAR(p[2].vel.x, 0.06f * aim.x, 1e-6f);
  EXPECT_EQ(p[2].growth, 0.1f);
  EXPECT_EQ(p[2].colorDelta.a, -20);
  EXPECT_NEAR(p[2].angle, 3 * deg, 1e-6f);
  // The shell case: behind and below the muzzle, out to the right.
  EXPECT_EQ(p[3].type, PARTICLE_SHELL_CASE);
  EXPECT_EQ(p[3].life, 30);
  EXPECT_EQ(p[3].size, 0.07f);
  EXPECT_EQ(p[3].color.r, 200);
  EXPECT_EQ(p[3].color.a, 255);
  // The case starts 0.53 of the aim vector, or 1.06, back from the muzzle and 0.1 lower.
  EXPECT_NEAR(p[3].pos.y, muzzle.y - 0.53f * aim.y - 0.1f, 1e-5f);
  EXPECT_NEAR(p[3].pos.x, muzzle.x - 0.53f * aim.x, 1e-5f);
  EXPECT_NEAR(p[3].angle, 4 * deg, 1e-6f);
  // Half the shooter's velocity, 0.2 towards a quarter turn right of the heading, and scatter of
  // 0.003 for each step from 20. The x draw is 20 and adds nothing; the y draw of 40 adds 0.06 and
  // the z draw of 0 takes 0.06 off.
  EXPECT_NEAR(p[3].vel.x, 0.05f + 0.2f * std::sin(psi + 1.570796f) + 0.0f, 1e-6f);
  EXPECT_NEAR(p[3].vel.y, 0.0f + 20 * 0.003f, 1e-6f);
  EXPECT_NEAR(p[3].vel.z, -0.1f + 0.2f * std::cos(psi + 1.570796f) - 20 * 0.003f, 1e-6f);
  // Spin is the draw less 200 in tenths of a degree: 400 gives 20 degrees.
  EXPECT_NEAR(p[3].spin, 200 * 0.0017453289f, 1e-6f);
  EXPECT_EQ(p[3].accelY, -0.06f);
  EXPECT_EQ(p[3].growth, 0.0f);

  ASSERT_EQ(playedSounds().size(), 1u);
  EXPECT_EQ(playedSounds()[0].slot, SND_MG_BANG);
}

TEST_F(WeaponsTest, TheShotSoundIsHeardWithinFiftyAtVolumeEighty) {
  player({0, 0, 0}, 0, 0, WEAPON_MG);
  // Facing +z level: the muzzle is 0.15 at 50 degrees right plus 1.3 ahead, 1 up.
  const Vec3 muzzle = {0.15f * std::sin(0.8726645f), 1.0f, 0.15f * std::cos(0.8726645f) + 1.3f};
  // The eye is 25 straight behind the muzzle, half of the range of 50, so half of 80 is expected,
  // give or take 1.
  camera.eye = {muzzle.x, muzzle.y, muzzle.z - 25.0f};
  useWeapons(0);
  ASSERT_EQ(playedSounds().size(), 1u);
  EXPECT_NEAR(playedSounds()[0].volume, 40, 1);
}

// The countdown comes before the trigger check within one call. A shot on frame 0 leaves the
// cooldown at 3, frames 1 and 2 bring it to 2 and 1, and frame 3 brings it to 0 and fires at once.
TEST_F(WeaponsTest, HeldFireShootsEveryThirdFrame) {
  player({0, 0, 0}, 1.0f, 0, WEAPON_MG);
  std::vector<int> shots;
  for (int frame = 0; frame < 8; ++frame) {
    // Nothing updates the bullets in this loop, so none expire and a higher count means a shot.
    const int before = liveBullets();
    useWeapons(0);
    if (liveBullets() > before) shots.push_back(frame);
  }
  EXPECT_EQ(shots, (std::vector<int>{0, 3, 6}));
  EXPECT_EQ(soundsOfSlot(SND_MG_BANG), 3);
}

TEST_F(WeaponsTest, AShotWithAllThirtyBulletsFlyingMakesNoBulletButEverythingElse) {
  Actor& a = player({0, 0, 0}, 0, 0, WEAPON_MG);
  // Every slot is taken by a motionless bullet at height 100; a slot overwritten by the new shot
  // would no longer stand there.
  for (int k = 0; k < BULLET_SLOTS; ++k) spawnBullet({0, 100, static_cast<float>(k)}, {0, 0, 0}, 37, 80);
  useWeapons(0);
  for (int k = 0; k < BULLET_SLOTS; ++k) EXPECT_EQ(bulletTable.slots[k].pos.y, 100.0f);
  EXPECT_EQ(a.cooldown[WEAPON_MG], 3);
  EXPECT_EQ(liveParticles(), 4);
  EXPECT_EQ(soundsOfSlot(SND_MG_BANG), 1);
}

// One call lowers all three cooldowns by one, whatever the selected weapon and the trigger, and a
// weapon still above zero after that does not fire.
TEST_F(WeaponsTest, CooldownsRunDownWhicheverWeaponIsSelected) {
  struct Case {
    const char* name;
    int weapon;
    uint16_t controls;
  } cases[] = {
      {"machine gun, not firing", WEAPON_MG, 0},
      {"bomb, firing while it cools", WEAPON_BOMB, CTRL_FIRE},
      {"present, firing while it cools", WEAPON_PRESENT, CTRL_FIRE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    std::memset(&thrownItemTable, 0, sizeof thrownItemTable);
    gameState.presentActive = 0;
    Actor& a = player({0, 0, 0}, 0, 0, c.weapon);
    a.controls = c.controls;
    // All three are well above 1, so whichever weapon the case selects is still cooling after this
    // call.
    a.cooldown[0] = 3;
    a.cooldown[1] = 60;
    a.cooldown[2] = 420;
    useWeapons(0);
    EXPECT_EQ(a.cooldown[0], 2);
    EXPECT_EQ(a.cooldown[1], 59);
    EXPECT_EQ(a.cooldown[2], 419);
    EXPECT_EQ(liveThrownItems(), 0);
    EXPECT_EQ(gameState.presentActive, 0);
    // A ready weapon stays at 0.
    a.cooldown[1] = 0;
    // The trigger is released, as the bomb is ready now and would otherwise be thrown, setting its
    // cooldown again.
    a.controls = 0;
    useWeapons(0);
    EXPECT_EQ(a.cooldown[1], 0);
  }
  EXPECT_EQ(liveBullets(), 0);
}

// A throw gives the item 0.3 along the unit aim plus the whole of the thrower's velocity, and
// starts it 0.7 above the thrower's position.
TEST_F(WeaponsTest, TheBombAndThePresentAreThrownFromTheHandWithTheThrowersVelocity) {
  struct Case {
    const char* name;
    int weapon;
    int kind;
    float yawOffset;
    int cooldown;
    int presentFlag;
  } cases[] = {
      {"bomb, turned about", WEAPON_BOMB, THROWN_BOMB, 3.141592f, 60, 0},
      {"present", WEAPON_PRESENT, THROWN_PRESENT, 0.0f, 420, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&actorTable, 0, sizeof actorTable);
    std::memset(&thrownItemTable, 0, sizeof thrownItemTable);
    // Cleared for each case, because the bomb must leave the flag at 0 and the present must raise
    // it itself.
    gameState.presentActive = 0;
    const float psi = -2.0f, theta = 0.5f;
    Actor& a = player({3, 4, 5}, psi, theta, c.weapon);
    a.vel = {0.1f, 0.2f, -0.3f};
    useWeapons(0);
    ASSERT_EQ(liveThrownItems(), 1);
    const ThrownItem& t = thrownItemTable.slots[0];
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.pos.x, 3.0f);
    EXPECT_EQ(t.pos.y, 4.7f);
    EXPECT_EQ(t.pos.z, 5.0f);
    EXPECT_NEAR(t.vel.x, 0.3f * std::sin(psi) * std::cos(theta) + 0.1f, 1e-6f);
    EXPECT_NEAR(t.vel.y, 0.3f * std::sin(theta) + 0.2f, 1e-6f);
    EXPECT_NEAR(t.vel.z, 0.3f * std::cos(psi) * std::cos(theta) - 0.3f, 1e-6f);
    // The sum is compared exactly and is not wrapped into a range: the bomb's yaw is -2.0 +
    // 3.141592 = 1.141592, the present's stays at -2.0.
    EXPECT_EQ(t.yaw, psi + c.yawOffset);
    EXPECT_EQ(a.cooldown[c.weapon], c.cooldown);
    EXPECT_EQ(gameState.presentActive, c.presentFlag);
    EXPECT_EQ(liveBullets(), 0);
    EXPECT_EQ(liveParticles(), 0);
    // Throws make no sound.
    EXPECT_TRUE(playedSounds().empty());
  }
}

// Cooldown and flag are set whether or not a slot was found. A raised presentActive therefore does
// not prove that a present is in the table.
TEST_F(WeaponsTest, AFifthItemIsNotThrownButTheCooldownAndThePresentFlagStillAre) {
  for (int weapon : {WEAPON_BOMB, WEAPON_PRESENT}) {
    SCOPED_TRACE(weapon);
    std::memset(&actorTable, 0, sizeof actorTable);
    gameState.presentActive = 0;
    // Motionless bombs at height 50 fill the table and act as markers, as a replaced one would be
    // found near the player instead.
    for (int k = 0; k < THROWN_SLOTS; ++k) spawnThrownItem({0, 50, static_cast<float>(k)}, {0, 0, 0}, 0, THROWN_BOMB);
    Actor& a = player({0, 0, 0}, 0, 0, weapon);
    useWeapons(0);
    for (int k = 0; k < THROWN_SLOTS; ++k) EXPECT_EQ(thrownItemTable.slots[k].pos.y, 50.0f);
    EXPECT_EQ(a.cooldown[weapon], weapon == WEAPON_BOMB ? 60 : 420);
    EXPECT_EQ(gameState.presentActive, weapon == WEAPON_PRESENT ? 1 : 0);
    // The next weapon fills the table again, which needs it empty.
    std::memset(&thrownItemTable, 0, sizeof thrownItemTable);
  }
}

// The countdown does not depend on a valid selection: with weapon 3 the cooldown still goes from 1
// to 0, and only the firing is skipped.
TEST_F(WeaponsTest, AWeaponNumberOutsideTheThreeFiresNothing) {
  Actor& a = player({0, 0, 0}, 0, 0, 3);
  a.cooldown[0] = 1;
  useWeapons(0);
  EXPECT_EQ(a.cooldown[0], 0);
  EXPECT_EQ(liveBullets() + liveThrownItems() + liveParticles(), 0);
}

// Through the actor pass: only the player's slot fires, and a death found in
// an actor's turn ends it.
TEST_F(WeaponsTest, OnlyThePlayersSlotFiresInTheActorPass) {
  // Slot 3 puts three people ahead of the player in the pass, so a rule that simply let slot 0
  // fire would fail.
  for (int slot : {0, 3}) {
    SCOPED_TRACE(slot);
    std::memset(&actorTable, 0, sizeof actorTable);
    std::memset(&bulletTable, 0, sizeof bulletTable);
    player({0, 0, 0}, 0, 0, WEAPON_MG, slot);
    // Every person holds fire too; they have no weapons.
    for (Actor& a : actorTable.slots) a.controls = CTRL_FIRE;
    gameState.frameCounter = 1;
    updateActors();
    ASSERT_EQ(liveBullets(), 1);
    // Facing 0, the muzzle lies about 0.115 to the side in x. The fillers stand at x 100 and
    // beyond, so the tolerance of 0.1 still tells whose bullet it is.
    EXPECT_NEAR(bulletTable.slots[0].pos.x, actorTable.slots[slot].pos.x + 0.15f * std::sin(0.8726645f), 0.1f);
  }
}

// Death is checked before the weapons, and a return of 1 from endActorIfDead ends the turn. The
// reference stays usable afterwards because the slot is only marked free.
TEST_F(WeaponsTest, APlayerWhoDiesInItsTurnDoesNotFire) {
  Actor& a = player({0, 0, 0}, 0, 0, WEAPON_MG);
  a.health = 0;
  a.cooldown[WEAPON_BOMB] = 5;
  updateActors();
  EXPECT_EQ(a.kind, 0);
  EXPECT_EQ(liveBullets(), 0);
  // The turn ended at the death: no cooldown counted down.
  EXPECT_EQ(a.cooldown[WEAPON_BOMB], 5);
  EXPECT_EQ(gameState.deathPending, 1);
}

// The counterpart of a death: leaving the level returns 0, so the turn goes on to the weapons
// although the slot is already free, and the cooldown drops from 5 to 4.
TEST_F(WeaponsTest, APlayerFallenOutOfTheLevelStillCountsDown) {
  Actor& a = player({0, -30, 0}, 0, 0, WEAPON_BOMB);
  a.controls = 0;
  a.cooldown[WEAPON_BOMB] = 5;
  updateActors();
  EXPECT_EQ(a.kind, 0);
  EXPECT_EQ(a.cooldown[WEAPON_BOMB], 4);
  EXPECT_EQ(gameState.deathPending, 0);
}

// A flat floor under the whole scene.
void loadFloor() {
  std::vector<Triangle> t;
  addQuad(t, {-60, 0, -60}, {-60, 0, 60}, {60, 0, 60}, {60, 0, -60});
  // A failure here returns from loadFloor only; the calling test would go on without a floor.
  ASSERT_EQ(loadTriangles(t), 1);
}

// Actors are updated before bullets, so a fatal hit leaves the victim in its slot with no health
// until the next pass finds it and counts the death.
TEST_F(WeaponsTest, ABulletsVictimDiesInTheNextFramesActorPass) {
  loadFloor();
  const int victim = spawnActor(10, 0.05f, 0.3f, 0, 1);
  actorTable.slots[victim].health = 5;
  // The victim takes slot 0, which the zeroed game state would name as the player.
  gameState.playerActor = -1;
  // At 2.5 a frame the bullet goes from x 8.5 to 11 in one update, passing the victim at 10; its
  // power of 37 far exceeds the health of 5.
  spawnBullet({8.5f, 1, 0.3f}, {2.5f, 0.012f, 0}, 37, 80);
  gameState.frameCounter = 40;
  updateActors();
  updateBullets();
  EXPECT_LE(actorTable.slots[victim].health, 0.0f);
  EXPECT_EQ(actorTable.slots[victim].kind, 1);
  EXPECT_EQ(gameState.deathPending, 0);
  gameState.frameCounter = 41;
  updateActors();
  EXPECT_EQ(actorTable.slots[victim].kind, 0);
  EXPECT_EQ(gameState.deathPending, 1);
  // The kill is dated by the pass that found the death, 41, not by the frame of the hit, 40.
  EXPECT_EQ(gameState.lastKillFrame, 41u);
}

TEST_F(WeaponsTest, ThePlayerIsHitByItsOwnBulletsButAFreshShotStartsOutsideItsBody) {
  loadFloor();
  Actor& a = player({0, 0.05f, 0}, 0, 0, WEAPON_MG);
  const float health = a.health;
  useWeapons(0);
  updateBullets();
  EXPECT_EQ(a.health, health);
  EXPECT_EQ(soundsOfSlot(SND_HHIT), 0);
  // A bullet flying back at the player passes through it like through anyone.
  spawnBullet({0, 1, 3}, {0, 0.012f, -2.5f}, 37, 80);
  updateBullets();
  // A bound below the power of 37 leaves the exact damage open while still requiring a full hit.
  EXPECT_LT(a.health, health - 30.0f);
  EXPECT_GE(soundsOfSlot(SND_HHIT), 1);
}

}  // namespace
