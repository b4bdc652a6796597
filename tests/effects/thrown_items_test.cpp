// Thrown bombs and presents: flight, bounces, the bomb's blinks and blast, the
// present's end; on small level fixtures or none.
#include "effects/thrown_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "actors/actor.h"
#include "base/game_state.h"
#include "base/random.h"
#include "base/slots.h"
#include "effects/particles.h"
#include "tests/world/world_fixtures.h"
#include "world/level.h"

namespace {

class ThrownItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&thrownItemTable, 0, sizeof thrownItemTable);
    std::memset(&actorTable, 0, sizeof actorTable);
    particleTable = {};
    std::memset(&decalTable, 0, sizeof decalTable);
    std::memset(&gameState, 0, sizeof gameState);
    clearLevel(0);
    seedRandom(99);
  }
  void TearDown() override { clearLevel(0); }

  static int liveParticles(int type) {
    int n = 0;
    for (const Particle& p : particleTable.slots) n += p.life != 0 && p.type == type;
    return n;
  }
  static Actor& place(int slot, float x, float y, float z, int kind) {
    Actor& a = actorTable.slots[slot];
    a = {};
    a.kind = kind;
    a.pos = {x, y, z};
    a.health = static_cast<float>(actorKindTable.kinds[kind].health);
    return a;
  }
};

TEST_F(ThrownItemTest, SpawnFillsTheFirstFreeSlotAndAFifthIsRefused) {
  for (int i = 0; i < THROWN_SLOTS; ++i) EXPECT_EQ(spawnThrownItem({1, 2, 3}, {0, 0, 0}, 0.5f, THROWN_BOMB), i);
  EXPECT_EQ(spawnThrownItem({9, 9, 9}, {0, 0, 0}, 0, THROWN_PRESENT), -1);
  thrownItemTable.slots[2].kind = THROWN_FREE;
  thrownItemTable.slots[2].age = 77;
  EXPECT_EQ(spawnThrownItem({4, 5, 6}, {0.1f, 0, 0}, 1.0f, THROWN_PRESENT), 2);
  const ThrownItem& item = thrownItemTable.slots[2];
  EXPECT_EQ(item.age, 0);
  EXPECT_EQ(item.kind, THROWN_PRESENT);
  EXPECT_EQ(item.yaw, 1.0f);
  EXPECT_EQ(item.pos.z, 6.0f);
  clearThrownItems();
  for (const ThrownItem& t : thrownItemTable.slots) EXPECT_EQ(t.kind, THROWN_FREE);
}

TEST_F(ThrownItemTest, KindRows) {
  const ThrownKind& bomb = thrownKindTable.kinds[THROWN_BOMB];
  const ThrownKind& present = thrownKindTable.kinds[THROWN_PRESENT];
  EXPECT_EQ(bomb.texture, TEX_W_C4);
  EXPECT_EQ(bomb.mesh, MESH_W_C4);
  EXPECT_EQ(present.texture, TEX_W_PRE);
  EXPECT_EQ(present.mesh, MESH_W_PRE);
  EXPECT_EQ(bomb.gravity, 0.04f);
  EXPECT_EQ(present.drag, 0.96f);
  EXPECT_EQ(bomb.bounceHead, 0.28f);
  EXPECT_EQ(present.bounceGraze, 0.8f);
}

TEST_F(ThrownItemTest, MovesFirstThenDragThenGravity) {
  spawnThrownItem({0, 50, 0}, {1.0f, 0.5f, -2.0f}, 0, THROWN_BOMB);
  updateThrownItems();
  const ThrownItem& item = thrownItemTable.slots[0];
  EXPECT_EQ(item.pos.x, 1.0f);
  EXPECT_EQ(item.pos.y, 50.5f);
  EXPECT_EQ(item.pos.z, -2.0f);
  EXPECT_EQ(item.vel.x, 1.0f * 0.98f);
  EXPECT_EQ(item.vel.y, 0.5f * 0.98f - 0.04f);
  EXPECT_EQ(item.vel.z, -2.0f * 0.98f);
  EXPECT_EQ(item.age, 1);
}

TEST_F(ThrownItemTest, BouncesOffAFloorAndAWall) {
  std::vector<Triangle> t;
  addQuad(t, {-50.3f, 0, -50.3f}, {-50.3f, 0, 50.3f}, {50.3f, 0, 50.3f}, {50.3f, 0, -50.3f});  // floor, up
  addQuad(t, {10, -5.3f, 50.3f}, {10, 30.3f, 50.3f}, {10, 30.3f, -50.3f},
          {10, -5.3f, -50.3f});  // wall at x = 10, facing -x
  ASSERT_TRUE(loadTriangles(t));
  // Straight down onto the floor: kept 1 % short of the hit, thrown back up by the head-on factor.
  spawnThrownItem({0.2f, 0.5f, 0.7f}, {0, -1.0f, 0}, 0, THROWN_PRESENT);
  updateThrownItems();
  const ThrownItem& drop = thrownItemTable.slots[0];
  EXPECT_NEAR(drop.pos.y, 0.005f, 1e-6f);
  EXPECT_GT(drop.vel.y, 0.0f);
  EXPECT_NEAR(drop.vel.y, 0.25f, 1e-5f);
  // Head-on into the wall.
  spawnThrownItem({9.5f, 2.2f, 0.2f}, {1.0f, 0, 0}, 0, THROWN_BOMB);
  updateThrownItems();
  const ThrownItem& bomb = thrownItemTable.slots[1];
  EXPECT_NEAR(bomb.pos.x, 10.0f * 0.99f + 9.5f * 0.01f, 1e-5f);
  EXPECT_LT(bomb.vel.x, 0.0f);
  EXPECT_NEAR(bomb.vel.x, -0.28f, 1e-5f);
  EXPECT_EQ(liveParticles(TEX_SMOKE), 0);  // no smoke or sound on a bounce
  // Into the wall from behind: thrown back as well, and the item flies on.
  spawnThrownItem({10.5f, 2.2f, 0.7f}, {-1.0f, 0, 0}, 0, THROWN_PRESENT);
  updateThrownItems();
  const ThrownItem& back = thrownItemTable.slots[2];
  EXPECT_EQ(back.kind, THROWN_PRESENT);
  EXPECT_GT(back.vel.x, 0.0f);
  EXPECT_GT(back.pos.x, 10.0f);
}

// A closed slab, every face turned outward: an item inside meets each face
// from behind. Such a bounce must not add speed, or the item caught inside
// flies faster at every face until its floats overflow.
TEST_F(ThrownItemTest, AnItemInsideASlabNeverGainsSpeed) {
  const float x0 = -2, x1 = 2, y0 = 0, y1 = 1, z0 = -3, z1 = 3;
  const Vec3 centre{0, 0.5f, 0};
  std::vector<Triangle> t;
  const Vec3 c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                     {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
  for (const auto& f : faces) {
    const Vec3 mid{(c[f[0]].x + c[f[2]].x) * 0.5f, (c[f[0]].y + c[f[2]].y) * 0.5f, (c[f[0]].z + c[f[2]].z) * 0.5f};
    const Vec3 out{mid.x - centre.x, mid.y - centre.y, mid.z - centre.z};
    t.push_back(facing({c[f[0]], c[f[1]], c[f[2]]}, out));
    t.push_back(facing({c[f[0]], c[f[2]], c[f[3]]}, out));
  }
  ASSERT_TRUE(loadTriangles(t));
  struct Case {
    const char* name;
    int kind;
    Vec3 vel;
  };
  const Case cases[] = {
      {"bomb straight up into the top", THROWN_BOMB, {0, 0.9f, 0}},
      {"bomb along x, wall to wall", THROWN_BOMB, {1.5f, 0.05f, 0}},
      {"present thrown slanting", THROWN_PRESENT, {0.7f, 0.4f, 1.1f}},
  };
  for (const Case& cs : cases) {
    clearThrownItems();
    spawnThrownItem(centre, cs.vel, 0, cs.kind);
    const ThrownItem& item = thrownItemTable.slots[0];
    // Speed can only come from gravity: at most the kind's pull per frame on
    // top of what the throw gave.
    const float gravity = thrownKindTable.kinds[cs.kind].gravity;
    const float thrown = std::sqrt(cs.vel.x * cs.vel.x + cs.vel.y * cs.vel.y + cs.vel.z * cs.vel.z);
    int bounces = 0;
    for (int frame = 0; frame < 150; ++frame) {
      const Vec3 before = item.vel;
      const float speedBefore = std::sqrt(before.x * before.x + before.y * before.y + before.z * before.z);
      updateThrownItems();
      const float speed = std::sqrt(item.vel.x * item.vel.x + item.vel.y * item.vel.y + item.vel.z * item.vel.z);
      ASSERT_TRUE(std::isfinite(speed)) << cs.name << " frame " << frame;
      ASSERT_LE(speed, speedBefore + gravity + 1e-5f) << cs.name << " frame " << frame;
      ASSERT_LE(speed, thrown + gravity * static_cast<float>(frame + 1)) << cs.name << " frame " << frame;
      if (item.vel.x * before.x < 0 || item.vel.y * before.y < 0 || item.vel.z * before.z < 0) ++bounces;
      ASSERT_EQ(item.kind, cs.kind) << cs.name << ": a hit from behind does not end the item";
    }
    EXPECT_GE(bounces, 3) << cs.name;
  }
}

TEST_F(ThrownItemTest, ABombBlinksSevenTimesThenExplodesAt160) {
  spawnThrownItem({0, 5, 0}, {0, 0, 0}, 0, THROWN_BOMB);
  std::vector<int> blinkAges;
  for (int frame = 1; frame <= 160; ++frame) {
    int before = liveParticles(TEX_REDLIGHT);
    thrownItemTable.slots[0].vel = {0, 0, 0};  // hold it still
    updateThrownItems();
    if (liveParticles(TEX_REDLIGHT) > before) blinkAges.push_back(frame);
    if (frame < 160) {
      ASSERT_EQ(thrownItemTable.slots[0].kind, THROWN_BOMB) << frame;
      ASSERT_EQ(liveParticles(TEX_SMOKE), 0) << frame;
    }
    updateParticles();  // the blinks fade in four frames
  }
  EXPECT_EQ(blinkAges, (std::vector<int>{20, 40, 60, 80, 100, 120, 140}));
  EXPECT_EQ(thrownItemTable.slots[0].kind, THROWN_FREE);
}

TEST_F(ThrownItemTest, ExplosionSmokeInItsOrder) {
  spawnThrownItem({1, 2, 3}, {0, 0, 0}, 0, THROWN_BOMB);
  thrownItemTable.slots[0].age = BOMB_FUSE_FRAMES - 1;
  updateThrownItems();
  ASSERT_EQ(thrownItemTable.slots[0].kind, THROWN_FREE);
  // Flash, dark cloud, the ring of eight, the three dark puffs: 13 smoke particles in slot order.
  ASSERT_EQ(liveParticles(TEX_SMOKE), 13);
  const Particle* p = particleTable.slots;
  EXPECT_EQ(p[0].size, 5.0f);
  EXPECT_EQ(p[0].color.a, 160);
  EXPECT_EQ(p[0].colorDelta.a, -30);
  EXPECT_EQ(p[0].life, -1);
  EXPECT_EQ(p[1].size, 3.5f);
  EXPECT_EQ(p[1].pos.y, p[0].pos.y + 0.5f);
  for (int k = 2; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(p[k].size, 3.0f);
    EXPECT_EQ(p[k].pos.y, p[0].pos.y + 1.0f);
    float speed = std::sqrt(p[k].vel.x * p[k].vel.x + p[k].vel.z * p[k].vel.z);
    if (k % 2 == 0) {  // fast and low
      EXPECT_GE(speed, 1.6f - 1e-4f);
      EXPECT_LE(speed, 2.392f + 1e-4f);
      EXPECT_LE(p[k].vel.y, 0.1f + 49 * 0.02f + 1e-5f);
    } else {  // slow and high
      EXPECT_LE(speed, 0.897f + 1e-4f);
      EXPECT_GE(p[k].vel.y, 0.1f + 60 * 0.02f - 1e-5f);
    }
    EXPECT_LE(std::fabs(p[k].spin), 50 * 0.0017453289f + 1e-7f);
  }
  // Neighbours in the ring stand an eighth of a turn apart.
  float a0 = std::atan2(p[2].vel.x, p[2].vel.z), a1 = std::atan2(p[3].vel.x, p[3].vel.z);
  float step = a1 - a0;
  if (step < 0) step += 6.2831853f;
  EXPECT_NEAR(step, 0.785398f, 1e-4f);
  for (int k = 10; k < 13; ++k) {
    EXPECT_EQ(p[k].size, 2.5f);
    EXPECT_EQ(p[k].color.r, 60);
    EXPECT_EQ(p[k].colorDelta.r, 4);
  }
}

// The person's chest and legs lie equally far from the blast centre, 10 away.
Actor& personTenAway(int slot) {
  // Body 1.5: chest 1.275 and legs 0.225 above the feet, 0.525 either side of 0.75.
  float across = std::sqrt(100.0f - 0.525f * 0.525f);
  Actor& a = actorTable.slots[slot];
  a = {};
  a.kind = 1;
  a.health = 100.0f;
  a.pos = {across, 0.0f, 0.0f};
  return a;
}

TEST_F(ThrownItemTest, APersonInFullViewTakesTwoBlowsWithASprayEach) {
  Actor& a = personTenAway(7);
  spawnThrownItem({0, 0.65f, 0}, {0, 0, 0}, 0, THROWN_BOMB);  // centre at y 0.75
  thrownItemTable.slots[0].age = BOMB_FUSE_FRAMES - 1;
  updateThrownItems();
  EXPECT_NEAR(a.health, 100.0f - 62.0f, 1e-3f);
  EXPECT_GT(a.vel.x, 0.0f);
  EXPECT_NEAR(a.vel.y, 2 * 0.5f * 0.1f, 1e-4f);  // the two vertical pushes cancel, the lifts add
  ASSERT_EQ(liveParticles(TEX_BLOOD2), 2);
  for (const Particle& p : particleTable.slots)
    if (p.life != 0 && p.type == TEX_BLOOD2) {
      EXPECT_EQ(p.color.a, 125);
      EXPECT_EQ(p.accelY, -0.04f);
      EXPECT_EQ(p.colorDelta.a, -20);
    }
}

TEST_F(ThrownItemTest, TheRadiusAndTheSprayThresholdAreStrict) {
  // Each case is judged at the chest alone: the legs are hidden below a floor
  // and the blast centre stands at the chest's height.
  std::vector<Triangle> t;
  addQuad(t, {-40.3f, 0.5f, -40.3f}, {-40.3f, 0.5f, 40.3f}, {40.3f, 0.5f, 40.3f}, {40.3f, 0.5f, -40.3f});
  ASSERT_TRUE(loadTriangles(t));
  struct Case {
    const char* name;
    float dist;
    int hurt, spray;
  };
  const Case cases[] = {
      {"exactly 20 away: untouched", 20.0f, 0, 0},
      {"f at 0.22 (just under in float): a blow, no spray", 15.6f, 1, 0},
      {"f 0.25: a blow and a spray", 15.0f, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    particleTable = {};
    // Chest at 1.275 above feet at 0: blast centre at the chest's height.
    Actor& a = place(3, c.dist, 0.0f, 0.0f, 1);
    spawnThrownItem({0, 1.175f, 0}, {0, 0, 0}, 0, THROWN_BOMB);
    thrownItemTable.slots[0].age = BOMB_FUSE_FRAMES - 1;
    updateThrownItems();
    float d = std::fabs(1.275f - (1.175f + 0.1f));
    ASSERT_LT(d, 1e-6f);
    EXPECT_EQ(a.health < 100.0f, c.hurt != 0);
    EXPECT_EQ(liveParticles(TEX_BLOOD2), c.spray);
  }
}

TEST_F(ThrownItemTest, AWallBeforeTheChestButNotTheLegsLeavesOneBlow) {
  // A low-hanging panel at x = 5 from y 0.8 up: it hides the chest, not the legs.
  std::vector<Triangle> t;
  addQuad(t, {5, 0.8f, -10.3f}, {5, 10.3f, -10.3f}, {5, 10.3f, 10.3f}, {5, 0.8f, 10.3f});
  ASSERT_TRUE(loadTriangles(t));
  Actor& a = personTenAway(4);
  spawnThrownItem({0, 0.65f, 0}, {0, 0, 0}, 0, THROWN_BOMB);
  thrownItemTable.slots[0].age = BOMB_FUSE_FRAMES - 1;
  updateThrownItems();
  EXPECT_NEAR(a.health, 100.0f - 31.0f, 1e-3f);
  EXPECT_EQ(liveParticles(TEX_BLOOD2), 1);
}

TEST_F(ThrownItemTest, ThePlayerSurvivesItsOwnBombAndIsPushed) {
  Actor& player = place(0, 0.3f, 0.0f, 0.0f, PLAYER_KIND);
  gameState.playerActor = 0;
  spawnThrownItem({0, 0.0f, 0}, {0, 0, 0}, 0, THROWN_BOMB);
  thrownItemTable.slots[0].age = BOMB_FUSE_FRAMES - 1;
  updateThrownItems();
  EXPECT_LT(player.health, 2000.0f);
  EXPECT_GT(player.health, 2000.0f - 2 * 62.0f - 1e-3f);
  EXPECT_GT(player.vel.y, 0.0f);
  EXPECT_GT(player.vel.x, 0.0f);
}

TEST_F(ThrownItemTest, APresentLiesFourHundredFramesThenVanishesAndClearsTheFlag) {
  gameState.presentActive = 1;
  spawnThrownItem({0, 3, 0}, {0, 0, 0}, 0, THROWN_PRESENT);
  for (int frame = 1; frame < PRESENT_LIFETIME_FRAMES; ++frame) {
    thrownItemTable.slots[0].vel = {0, 0, 0};
    updateThrownItems();
  }
  EXPECT_EQ(thrownItemTable.slots[0].kind, THROWN_PRESENT);
  EXPECT_EQ(gameState.presentActive, 1);
  EXPECT_EQ(liveParticles(TEX_SMOKE), 0);
  thrownItemTable.slots[0].vel = {0, 0, 0};
  updateThrownItems();
  EXPECT_EQ(thrownItemTable.slots[0].kind, THROWN_FREE);
  EXPECT_EQ(gameState.presentActive, 0);
  ASSERT_EQ(liveParticles(TEX_SMOKE), 3);
  const int8_t deltas[] = {-15, -20, -25};
  const float growths[] = {0.2f, 0.5f, 0.5f};
  const float spreads[] = {0.5f, 0.75f, 1.0f};
  for (int k = 0; k < 3; ++k) {
    const Particle& p = particleTable.slots[k];
    EXPECT_EQ(p.colorDelta.a, deltas[k]);
    EXPECT_EQ(p.growth, growths[k]);
    EXPECT_EQ(p.color.a, 120);
    EXPECT_LE(std::fabs(p.pos.x), spreads[k] + 1e-6f);
    EXPECT_LE(std::fabs(p.pos.y - 3.0f), spreads[k] + 1e-6f);
    EXPECT_EQ(p.vel.y, 0.1f);
  }
}

TEST_F(ThrownItemTest, ItemsPassThroughPeople) {
  Actor& a = place(1, 0.5f, 0.0f, 0.0f, 1);
  spawnThrownItem({0, 0.7f, 0}, {1.0f, 0.04f, 0}, 0, THROWN_PRESENT);
  updateThrownItems();
  EXPECT_EQ(a.health, 100.0f);
  EXPECT_EQ(thrownItemTable.slots[0].pos.x, 1.0f);
}

}  // namespace
