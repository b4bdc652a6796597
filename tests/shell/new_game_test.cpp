// A new game's resets.
#include "shell/new_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "effects/particles.h"
#include "effects/thrown_items.h"
#include "platform/scripted_platform.h"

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

}  // namespace
