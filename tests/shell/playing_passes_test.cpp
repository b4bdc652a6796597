// Where the crowd's top-up and the camera follow sit among a frame's passes.
#include <cstring>

#include "actors/population.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "render/camera_follow.h"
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

}  // namespace
