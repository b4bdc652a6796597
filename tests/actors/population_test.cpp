// One placement's draws and probe, the player's drop and the crowd topped up
// during play, on small levels.
#include "actors/population.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "actors/actor.h"
#include "actors/camera_follow.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "base/random.h"
#include "tests/actors/population_checks.h"
#include "tests/world/world_fixtures.h"

namespace {

constexpr uint32_t SEED = 4242;

// SetUp does not touch the level, so a test without triangles relies on the previous TearDown
// having cleared them. The zeroed actor table means that every slot starts free.
class PopulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&actorTable, 0, sizeof actorTable);
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&camera, 0, sizeof camera);
    seedRandom(SEED);
  }
  void TearDown() override { clearLevel(0); }
};

// Fills slots 0..n-1 with people.
void fill(int n) {
  // Needs an empty table, as each spawn must land in slot i. A failed assertion here ends only
  // fill, not the test that called it.
  for (int i = 0; i < n; ++i) ASSERT_EQ(spawnActor(static_cast<float>(i), 0, 0, 0, 1), i);
}

// A full placement costs four draws, one whose probe finds no ground stops after two, and a call
// that attempts nothing costs none. The draw count therefore tells the last two apart when no slot
// is filled.
struct ReplenishCase {
  const char* name;
  std::function<void()> prepare;
  uint32_t frameCounter;
  bool ground;
  int expectedSlot;  // the slot filled, or -1 for none
  int expectedDraws;
};
void PrintTo(const ReplenishCase& c, std::ostream* os) { *os << c.name; }

// The counters 0, 6, 12 and 600 divide by six, while 601 and 605 leave 1 and 5, the remainders on
// either side of a multiple.
const ReplenishCase REPLENISH_CASES[] = {
    {"At499OnAMultipleOfSixAddsOne", [] { fill(499); }, 600, true, 499, 4},
    {"At500AddsNoneAndDrawsNothing", [] { fill(500); }, 600, true, -1, 0},
    {"OffItsFramesDrawsNothing", [] { fill(100); }, 601, true, -1, 0},
    {"FiveAfterAMultipleDrawsNothing", [] { fill(100); }, 605, true, -1, 0},
    {"FrameZeroCounts", [] { fill(1); }, 0, true, 1, 4},
    {"TakesTheLowestFreeSlot",
     [] {
       // With ten people and slot 3 emptied, slots 3 and 10 are both free; 3 must win.
       fill(10);
       actorTable.slots[3].kind = 0;
     },
     6, true, 3, 4},
    {"AProbeThatMissesDrawsOnlyThePosition", [] { fill(10); }, 12, false, -1, 2},
};

class Replenish : public PopulationTest, public ::testing::WithParamInterface<ReplenishCase> {};

TEST_P(Replenish, Case) {
  const ReplenishCase& c = GetParam();
  if (c.ground) {
    ASSERT_EQ(loadTriangles({groundBelow(0.0f)}), 1);
  }
  c.prepare();
  const std::vector<int> before = slotsInUse();
  gameState.frameCounter = c.frameCounter;
  // Seeded after prepare, so that anything drawn during setup stays out of the count.
  seedRandom(SEED);
  replenishCrowd();
  EXPECT_EQ(drawsSince(SEED), c.expectedDraws);
  std::vector<int> after = before;
  if (c.expectedSlot >= 0) {
    after.push_back(c.expectedSlot);
    std::sort(after.begin(), after.end());
    expectPerson(c.expectedSlot);
    expectAround(c.expectedSlot, 0, 0);
  }
  // Comparing whole lists also catches a second person added or an existing one lost.
  EXPECT_EQ(slotsInUse(), after);
}

INSTANTIATE_TEST_SUITE_P(Population, Replenish, ::testing::ValuesIn(REPLENISH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The four draws of one placement in their order: x, z, kind, heading.
TEST_F(PopulationTest, APlacementDrawsXThenZThenKindThenHeading) {
  ASSERT_EQ(loadTriangles({groundBelow(2.0f)}), 1);
  for (uint32_t seed : {1u, 77u, 123456u}) {
    // The expected values are drawn first; seeding again below gives placePerson the same
    // sequence.
    seedRandom(seed);
    const int32_t x = rnd(401);
    const int32_t z = rnd(401);
    const int32_t kind = rnd(5);
    const int32_t heading = rnd(360);
    clearActors();
    seedRandom(seed);
    ASSERT_EQ(placePerson(10.0f, -20.0f), 1);
    const Actor& a = actorTable.slots[0];
    // The draw less 200, in steps of 0.02: 0 gives 10 - 4 = 6 and 400 gives 14.
    EXPECT_NEAR(a.pos.x, 10.0f + (x - 200) * 0.02f, 1e-3f) << seed;
    EXPECT_NEAR(a.pos.z, -20.0f + (z - 200) * 0.02f, 1e-3f) << seed;
    EXPECT_NEAR(a.pos.y, 2.05f, 1e-3f) << seed;
    EXPECT_EQ(a.kind, kind + 1) << seed;
    EXPECT_EQ(a.yaw, static_cast<float>(heading) * 0.017453289f) << seed;
    EXPECT_EQ(drawsSince(seed), 4) << seed;
  }
}

// The player died and slot 0 is free (GameState.playerActor 0): the next person topped up lands there
// and is the player, whom the camera follows.
TEST_F(PopulationTest, APersonReplenishedIntoTheFreedSlotZeroBecomesThePlayer) {
  ASSERT_EQ(loadTriangles({groundBelow(0.0f)}), 1);
  ASSERT_EQ(dropPlayer(), 0);
  placeStartingGroups();
  // Freed directly rather than through a death, so playerActor still names slot 0.
  actorTable.slots[0].kind = 0;
  gameState.frameCounter = 6;
  replenishCrowd();

  const Actor& newcomer = actorTable.slots[0];
  expectPerson(0);
  expectAround(0, 0, 0);
  gameState.viewMode = VIEW_FIRST_PERSON;
  updateCamera(gameState.playerActor);
  EXPECT_EQ(camera.eye.x, newcomer.pos.x);
  EXPECT_NEAR(camera.eye.y, newcomer.pos.y + 1.3f, 1e-5f);
  EXPECT_EQ(camera.eye.z, newcomer.pos.z);
  EXPECT_EQ(camera.yaw, newcomer.yaw);
}

}  // namespace
