// A new game's resets and its placement of the player and the five groups.
#include "shell/new_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "base/random.h"
#include "effects/particles.h"
#include "effects/thrown_items.h"
#include "platform/scripted_platform.h"
#include "tests/actors/population_checks.h"
#include "tests/world/world_fixtures.h"

namespace {

class NewGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = scriptedPlatform();
    std::memset(&actorTable, 0, sizeof actorTable);
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&camera, 0, sizeof camera);
  }
};

// Fills slots 0..n-1 with kind-1 actors.
void fill(int n) {
  for (int i = 0; i < n; ++i) ASSERT_EQ(spawnActor(static_cast<float>(i), 0, 0, 0, 1), i);
}

TEST_F(NewGameTest, NewGameResetsCountersModesAndCamera) {
  fill(20);
  Actor& player = actorTable.slots[5];
  player.pos = {10, 3, 20};
  player.yaw = 0.25f;
  gameState.playerActor = 5;
  gameState.lastKillFrame = 77;
  gameState.deathPending = 3;
  gameState.deathTotal = 40;
  gameState.viewMode = 0;
  gameState.mouseMode = 4;
  gameState.presentActive = 1;
  gameState.crowdFrozen = 1;
  gameState.frameCounter = 1234;
  platform->setMouseLook(1);
  camera.roll = 0.3f;
  for (Particle& p : particleTable.slots) p.life = -1;
  for (Decal& d : decalTable.slots) d.life = 40;
  for (ThrownItem& t : thrownItemTable.slots) t.kind = THROWN_PRESENT;

  newGame();

  for (const Actor& a : actorTable.slots) EXPECT_EQ(a.kind, 0);
  for (const Particle& p : particleTable.slots) ASSERT_EQ(p.life, 0);
  for (const Decal& d : decalTable.slots) ASSERT_EQ(d.life, 0);
  for (const ThrownItem& t : thrownItemTable.slots) ASSERT_EQ(t.kind, THROWN_FREE);
  EXPECT_EQ(gameState.lastKillFrame, 0u);
  EXPECT_EQ(gameState.deathPending, 0);
  EXPECT_EQ(gameState.deathTotal, 0);
  EXPECT_EQ(gameState.viewMode, 2);
  EXPECT_EQ(gameState.mouseMode, 0);
  EXPECT_EQ(gameState.presentActive, 0);
  EXPECT_EQ(scriptedState().mouseLook, 0);
  // Not a new game's business.
  EXPECT_EQ(gameState.crowdFrozen, 1);
  EXPECT_EQ(gameState.frameCounter, 1234u);
  EXPECT_EQ(gameState.playerActor, 5);

  // The camera starts 4.5 away, 60 degrees right of the heading, turned 110 degrees left of it.
  EXPECT_FLOAT_EQ(camera.eye.x, 10 + 4.5f * std::sin(0.25f + 1.0471973f));
  EXPECT_EQ(camera.eye.y, 0.4f);
  EXPECT_FLOAT_EQ(camera.eye.z, 20 + 4.5f * std::cos(0.25f + 1.0471973f));
  EXPECT_FLOAT_EQ(camera.yaw, 0.25f - 1.9198618f);
  EXPECT_EQ(camera.pitch, 0.17453289f);
  EXPECT_EQ(camera.roll, 0.0f);
  EXPECT_EQ(actorTable.slots[5].checkInterval, 1);
}

// ---- placement ---------------------------------------------------------------

class NewGamePlacement : public NewGameTest {
 protected:
  void SetUp() override {
    NewGameTest::SetUp();
    seedRandom(4242);
  }
  void TearDown() override { clearLevel(0); }
};

struct Group {
  int tries;
  float x, z;
};
const Group GROUPS[] = {{80, 0, -35}, {80, -14, -24}, {70, 16, -21}, {70, 32, 23}, {80, -28, 10}};

TEST_F(NewGamePlacement, NewGameDropsThePlayerIntoSlotZeroAndTheGroupsFollowInOrder) {
  ASSERT_EQ(loadTriangles({groundBelow(0.0f)}), 1);
  gameState.playerActor = 9;
  newGame();

  EXPECT_EQ(gameState.playerActor, 0);
  const Actor& player = actorTable.slots[0];
  EXPECT_EQ(player.kind, PLAYER_KIND);
  EXPECT_EQ(player.health, 2000.0f);
  EXPECT_EQ(player.checkInterval, 1);
  EXPECT_EQ(player.yaw, 5.1661735f);
  EXPECT_NEAR(player.pos.x, 63.0f, 1e-3f);
  EXPECT_NEAR(player.pos.y, 0.05f, 1e-3f);
  EXPECT_NEAR(player.pos.z, -59.0f, 1e-3f);

  // Every try meets the ground: 380 people in slots 1 to 380, group by group.
  std::vector<int> expected;
  for (int i = 0; i <= 380; ++i) expected.push_back(i);
  ASSERT_EQ(slotsInUse(), expected);
  int slot = 1;
  int kindsSeen[ACTOR_KINDS] = {};
  for (const Group& g : GROUPS)
    for (int n = 0; n < g.tries; ++n, ++slot) {
      expectPerson(slot);
      expectAround(slot, g.x, g.z);
      EXPECT_NEAR(actorTable.slots[slot].pos.y, 0.05f, 1e-3f) << slot;
      kindsSeen[actorTable.slots[slot].kind]++;
    }
  for (int kind = 1; kind <= 5; ++kind) EXPECT_GT(kindsSeen[kind], 30) << kind;
  EXPECT_EQ(kindsSeen[PLAYER_KIND], 0);
}

// Group 4 stands on a ground that ends across its square: its tries that miss
// place nobody, and group 5 follows straight on in the next slots.
TEST_F(NewGamePlacement, AHalfCoveredGroupSquarePlacesFewerPeopleWithoutAGap) {
  ASSERT_EQ(loadTriangles({groundBelow(0.0f, 32.0f + 23.0f)}), 1);
  newGame();

  const std::vector<int> used = slotsInUse();
  const int count = static_cast<int>(used.size());
  for (int i = 0; i < count; ++i) ASSERT_EQ(used[i], i);
  const int groupFour = count - 1 - 80 - 80 - 80 - 70;
  EXPECT_GT(groupFour, 10);
  EXPECT_LT(groupFour, 60);
  const int first = 1 + 80 + 80 + 70;
  for (int slot = first; slot < first + groupFour; ++slot) {
    expectAround(slot, 32, 23);
    EXPECT_LE(actorTable.slots[slot].pos.x + actorTable.slots[slot].pos.z, 55.0f + 1e-3f) << slot;
  }
  for (int slot = first + groupFour; slot < count; ++slot) expectAround(slot, -28, 10);
}

// Without ground under the drop point the player's index of the previous game
// stays, and the camera and the sweep interval are set from that slot as it
// stands, free as it is.
TEST_F(NewGamePlacement, APlayerProbeThatMissesKeepsTheOldIndex) {
  // Ground only west of x = 50; the drop point is at x = 63.
  ASSERT_EQ(loadTriangles({flatTriangle(0.0f, 50, -1000, 50, 3000, -3000, -1000)}), 1);
  Actor& stale = actorTable.slots[450];
  stale.kind = 3;
  stale.pos = {5, 1, 6};
  stale.yaw = 0.5f;
  stale.checkInterval = 2;
  gameState.playerActor = 450;
  newGame();

  EXPECT_EQ(gameState.playerActor, 450);
  EXPECT_EQ(stale.kind, 0);
  EXPECT_EQ(stale.checkInterval, 1);
  EXPECT_FLOAT_EQ(camera.eye.x, 5 + 4.5f * std::sin(0.5f + 1.0471973f));
  EXPECT_FLOAT_EQ(camera.eye.z, 6 + 4.5f * std::cos(0.5f + 1.0471973f));
  EXPECT_FLOAT_EQ(camera.yaw, 0.5f - 1.9198618f);
  // Nobody of the player's kind; the people start at slot 0.
  std::vector<int> expected;
  for (int i = 0; i < 380; ++i) expected.push_back(i);
  ASSERT_EQ(slotsInUse(), expected);
  for (int slot : expected) expectPerson(slot);
  expectAround(0, 0, -35);
}

// A roof at 5 over the west half of group 1's square and beyond: whoever is
// placed under it stands on it.
TEST_F(NewGamePlacement, ARoofOverTheStreetCarriesThePersonPlacedThere) {
  ASSERT_EQ(loadTriangles({groundBelow(0.0f), flatTriangle(5.0f, 0, -100, 0, 100, -100, -35)}), 1);
  newGame();

  int onRoof = 0, onStreet = 0;
  for (int slot = 1; slot <= 80; ++slot) {
    const Actor& a = actorTable.slots[slot];
    if (std::fabs(a.pos.x) < 0.01f) continue;  // on the roof's edge
    if (a.pos.x < 0) {
      EXPECT_NEAR(a.pos.y, 5.05f, 1e-3f) << slot;
      onRoof++;
    } else {
      EXPECT_NEAR(a.pos.y, 0.05f, 1e-3f) << slot;
      onStreet++;
    }
  }
  EXPECT_GT(onRoof, 10);
  EXPECT_GT(onStreet, 10);
}

}  // namespace
