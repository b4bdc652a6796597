// The check that every float of every digested table is finite, which the
// headless runner makes after every frame of every replay: one bad float
// anywhere in a table is found and its table named.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/digest.h"
#include "effects/bullets.h"
#include "effects/thrown_items.h"

namespace {

// Puts single bad floats into otherwise zeroed tables and asks the finite check which table it
// finds and how many floats it counts there. Both tests work on the game's own global tables, so
// the fixture zeroes the four they touch before and after each test. The first test spoils one
// field at a time and puts it back before the next case, and the second spoils one field in each
// bullet slot.
class FiniteTest : public ::testing::Test {
 protected:
  void SetUp() override { clearTables(); }
  void TearDown() override { clearTables(); }
  static void clearTables() {
    std::memset(&actorTable, 0, sizeof actorTable);
    std::memset(&bulletTable, 0, sizeof bulletTable);
    std::memset(&thrownItemTable, 0, sizeof thrownItemTable);
    std::memset(&camera, 0, sizeof camera);
  }
};

TEST_F(FiniteTest, OneFloatThatIsNotFiniteIsFoundInItsTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    const char* table;
    void (*spoil)(float bad);
    float bad;
  } cases[] = {
      {"a free bullet's power", "bulletTable", [](float v) { bulletTable.slots[BULLET_SLOTS - 1].power = v; }, nan},
      {"a bullet's vertical speed", "bulletTable", [](float v) { bulletTable.slots[3].vel.y = v; }, -inf},
      {"the last actor's yaw", "actorTable", [](float v) { actorTable.slots[ACTOR_SLOTS - 1].yaw = v; }, inf},
      {"an actor's health", "actorTable", [](float v) { actorTable.slots[0].health = v; }, nan},
      {"an actor's last sweep point", "actorTable", [](float v) { actorTable.slots[9].lastCheckPos.z = v; }, nan},
      {"the camera's eye", "camera", [](float v) { camera.eye.x = v; }, inf},
      {"a thrown item's yaw", "thrownItemTable", [](float v) { thrownItemTable.slots[2].yaw = v; }, nan},
  };
  // A baseline over the digested tables the fixture does not clear as well: one bad float left
  // there could be reported in place of the case's own.
  ASSERT_EQ(firstTableNotFinite(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil(c.bad);
    const DigestedTable* bad = firstTableNotFinite();
    ASSERT_NE(bad, nullptr);
    EXPECT_STREQ(bad->name, c.table);
    EXPECT_EQ(nonFiniteFloats(*bad), 1u);
    // The largest finite float is still a number.
    c.spoil(std::numeric_limits<float>::max());
    EXPECT_EQ(firstTableNotFinite(), nullptr);
    // Back to zero, so the next case again has exactly one bad float and its count of 1 holds.
    c.spoil(0.0f);
  }
}

TEST_F(FiniteTest, EveryBadFloatOfATableIsCounted) {
  // One NaN in each slot, free slots included, so a count that stopped at the first find would
  // give 1 and not BULLET_SLOTS.
  for (Bullet& b : bulletTable.slots) b.pos.x = std::numeric_limits<float>::quiet_NaN();
  const DigestedTable* bullets = findDigestedTable("bulletTable");
  ASSERT_NE(bullets, nullptr);
  EXPECT_EQ(nonFiniteFloats(*bullets), static_cast<uint32_t>(BULLET_SLOTS));
}

}  // namespace
