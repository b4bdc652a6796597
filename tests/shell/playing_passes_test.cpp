// Where the crowd's top-up and the camera follow sit among a frame's passes.
#include <cmath>
#include <cstring>

#include "actors/camera_follow.h"
#include "actors/population.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "shell/frame.h"
#include "shell_fixture.h"
#include "tests/world/world_fixtures.h"

namespace {

class PlayingPasses : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::memset(&camera, 0, sizeof camera);
    ASSERT_EQ(loadTriangles({groundBelow(0.0f)}), 1);
    platform = scriptedPlatform();
  }
  void TearDown() override { clearLevel(0); }

  static int inUse() {
    int n = 0;
    for (const Actor& a : actorTable.slots) n += a.kind != 0;
    return n;
  }
  void frame(uint8_t key = 0) {
    std::memset(script().keys, 0, sizeof script().keys);
    if (key) scriptedSetKey(key, 1);
    runFrame();
  }
};

// The Enter frame only starts the game: neither the top-up nor the camera
// runs in it, even on a sixth frame. The next sixth frame adds one person,
// and the camera leaves where the new game put it.
TEST_F(PlayingPasses, TheEnterFrameRunsNoPassesAndTheNextSixthFrameAddsOne) {
  gameState.frameCounter = 6;
  frame(VK_RETURN);
  EXPECT_EQ(gameState.screen, SCREEN_PLAYING);
  EXPECT_EQ(inUse(), 381);
  EXPECT_EQ(camera.eye.y, 0.4f);
  const Camera start = camera;

  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(inUse(), 381);
  EXPECT_NE(std::memcmp(&camera, &start, sizeof camera), 0);
  frame();  // counter 12
  EXPECT_EQ(inUse(), 382);
}

// The top-up runs before the camera follow: a person put into the freed
// player's slot is followed in the frame it arrives.
TEST_F(PlayingPasses, ThePersonPutIntoThePlayersSlotIsFollowedInTheSameFrame) {
  gameState.frameCounter = 5;
  frame(VK_RETURN);
  actorTable.slots[0].kind = 0;
  gameState.viewMode = VIEW_FIRST_PERSON;
  gameState.frameCounter = 12;
  frame();
  const Actor& newcomer = actorTable.slots[0];
  ASSERT_NE(newcomer.kind, 0);
  EXPECT_EQ(camera.eye.x, newcomer.pos.x);
  EXPECT_EQ(camera.eye.z, newcomer.pos.z);
  EXPECT_EQ(camera.yaw, newcomer.yaw);
}

// F1 acts on the camera in its own frame: from the shoulder view to the fixed
// view, which stays put while the player is carried away; then into the
// player's head at once; then the high view, which glides from the head.
TEST_F(PlayingPasses, F1FreezesTheViewThenSnapsIntoTheHeadThenGlides) {
  frame(VK_RETURN);
  for (int i = 0; i < 10; ++i) frame();
  ASSERT_EQ(gameState.viewMode, VIEW_SHOULDER);
  frame(VK_F1);
  ASSERT_EQ(gameState.viewMode, VIEW_FIXED);
  const Camera frozen = camera;
  Actor& player = actorTable.slots[gameState.playerActor];
  for (int i = 0; i < 5; ++i) {
    player.pos.x -= 1.0f;
    frame();
    ASSERT_EQ(std::memcmp(&camera, &frozen, sizeof camera), 0) << i;
  }
  frame(VK_F1);
  ASSERT_EQ(gameState.viewMode, VIEW_FIRST_PERSON);
  EXPECT_EQ(camera.eye.x, player.pos.x);
  EXPECT_NEAR(camera.eye.y, player.pos.y + 1.3f, 1e-5f);
  EXPECT_EQ(camera.eye.z, player.pos.z);
  const Camera head = camera;
  frame();
  frame(VK_F1);
  ASSERT_EQ(gameState.viewMode, VIEW_HIGH);
  // One step of 40 %: the eye has left the head but is still well short of
  // its place 2.2 behind and above.
  const float dx = camera.eye.x - head.eye.x, dz = camera.eye.z - head.eye.z;
  const float moved = std::sqrt(dx * dx + dz * dz);
  EXPECT_GT(moved, 0.4f * 2.0f * 0.9f);
  EXPECT_LT(moved, 0.4f * 2.2f * 1.1f);
}

}  // namespace
