// The player's death in the running game: it is counted like anyone's, the
// camera stays where it was while the player's slot is free, and the person
// the top-up puts into that slot is the player from then on, answering the
// keys, with the camera following it.
#include <cmath>
#include <cstring>

#include "base/camera.h"
#include "base/game_state.h"
#include "effects/bullets.h"
#include "shell/frame.h"
#include "shell_fixture.h"
#include "tests/world/world_fixtures.h"

namespace {

class PlayerDeath : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::memset(&camera, 0, sizeof camera);
    ASSERT_EQ(loadTriangles({groundBelow(0.0f)}), 1);
  }
  void TearDown() override { clearLevel(0); }
  void frame(uint8_t key = 0) {
    std::memset(script().keys, 0, sizeof script().keys);
    if (key) scriptedSetKey(key, 1);
    runFrame();
  }
  static float distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  }
};

TEST_F(PlayerDeath, TheDeadPlayersSlotIsTakenByANewcomerWhoThenIsThePlayer) {
  gameState.frameCounter = 1;
  frame(VK_RETURN);
  ASSERT_EQ(gameState.playerActor, 0);
  // The camera settles behind the player standing still.
  for (int i = 0; i < 60; ++i) frame();
  ASSERT_EQ(gameState.deathPending + gameState.deathTotal, 0);
  ASSERT_NE(gameState.frameCounter % 6, 0u);

  actorTable.slots[0].health = 0;
  const uint32_t deathFrame = gameState.frameCounter;
  const Vec3 eye = camera.eye;
  const Vec3 fallen = actorTable.slots[0].pos;
  frame();
  EXPECT_EQ(actorTable.slots[0].kind, 0);
  EXPECT_EQ(gameState.deathPending, 1);
  EXPECT_EQ(gameState.lastKillFrame, deathFrame);
  // Firing into an empty slot does nothing.
  frame(VK_CONTROL);
  for (const Bullet& b : bulletTable.slots) EXPECT_EQ(b.life, 0);

  // Until the next sixth frame nobody is in the slot, and the camera stays.
  while (gameState.frameCounter % 6 != 0) {
    frame(VK_CONTROL);
    EXPECT_EQ(actorTable.slots[0].kind, 0);
    EXPECT_LT(distance(camera.eye, eye), 0.05f);
  }
  frame();
  Actor& newcomer = actorTable.slots[0];
  ASSERT_NE(newcomer.kind, 0);
  EXPECT_NE(newcomer.kind, PLAYER_KIND);
  EXPECT_GT(distance(newcomer.pos, fallen), 50.0f);
  EXPECT_EQ(gameState.playerActor, 0);

  // The newcomer walks by the player's key and the camera comes after it.
  const Vec3 start = newcomer.pos;
  for (int i = 0; i < 20; ++i) frame('W');
  const float heading = newcomer.yaw;
  const float along = (newcomer.pos.x - start.x) * std::sin(heading) + (newcomer.pos.z - start.z) * std::cos(heading);
  EXPECT_GT(along, 2.0f);
  EXPECT_LT(distance(camera.eye, newcomer.pos), 10.0f);
  // And it fires the machine gun.
  frame(VK_CONTROL);
  int live = 0;
  for (const Bullet& b : bulletTable.slots) live += b.life != 0;
  EXPECT_EQ(live, 1);
}

}  // namespace
