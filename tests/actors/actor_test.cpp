// The actor table, the kind rows, spawning and clearing.
#include "actors/actor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "base/game_state.h"

namespace {

// The tests share one global table, so each starts by zeroing it. A slot of kind 0 counts as free,
// so the zeroed table is an empty one and the first spawn gets slot 0.
class ActorTest : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(&actorTable, 0, sizeof actorTable); }
};

struct KindRow {
  int kind;
  int sprite, spriteHalf;
  float height;
  int health;
  float walkAccel, jumpSpeed;
};

TEST_F(ActorTest, KindRowsAndTheHealthTheyStartWith) {
  const KindRow rows[] = {
      {1, 1, 0, 1.5f, 100, 0.04f, 0.4f},   {2, 1, 1, 1.5f, 90, 0.035f, 0.38f}, {3, 2, 0, 1.5f, 80, 0.05f, 0.39f},
      {4, 2, 1, 1.5f, 110, 0.055f, 0.41f}, {5, 3, 0, 1.5f, 120, 0.06f, 0.42f}, {6, 3, 1, 1.9f, 2000, 0.05f, 0.44f},
  };
  const ActorKind& free = actorKindTable.kinds[0];
  EXPECT_EQ(free.sprite, 0);
  EXPECT_EQ(free.health, 0);
  EXPECT_EQ(free.height, 0.0f);
  for (const KindRow& r : rows) {
    const ActorKind& k = actorKindTable.kinds[r.kind];
    EXPECT_EQ(k.sprite, r.sprite) << r.kind;
    EXPECT_EQ(k.spriteHalf, r.spriteHalf) << r.kind;
    EXPECT_EQ(k.height, r.height) << r.kind;
    EXPECT_EQ(k.health, r.health) << r.kind;
    EXPECT_EQ(k.walkAccel, r.walkAccel) << r.kind;
    EXPECT_EQ(k.jumpSpeed, r.jumpSpeed) << r.kind;
    // The table is not cleared between rows, so kinds 1 to 6 land in slots 0 to 5. The check that
    // follows ends the test on -1, which would index outside the slots.
    const int i = spawnActor(1, 2, 3, 0.5f, r.kind);
    ASSERT_GE(i, 0);
    EXPECT_EQ(actorTable.slots[i].health, static_cast<float>(r.health)) << r.kind;
  }
}

// Fills slots 0..n-1 with kind-1 actors.
void fill(int n) {
  // Needs an empty table, as spawn i must return i. A failed ASSERT leaves only this helper, not
  // the test that calls it. The slot number goes into x, which the clearing test reads back as 42.
  for (int i = 0; i < n; ++i) ASSERT_EQ(spawnActor(static_cast<float>(i), 0, 0, 0, 1), i);
}

struct TableCase {
  const char* name;
  std::function<void()> prepare;
  int kind;
  int expectedSlot;
};
// gtest shows the case by its name.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class SpawnTest : public ActorTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(SpawnTest, TakesTheFirstFreeSlotOrNothing) {
  const TableCase& c = GetParam();
  c.prepare();
  static ActorTable before;
  // Assigned apart from the declaration: a static is initialised only once, so later cases would
  // otherwise be compared with the first case's table.
  before = actorTable;
  const int got = spawnActor(4, 5, 6, 1.25f, c.kind);
  EXPECT_EQ(got, c.expectedSlot);
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    // A refused spawn gives -1, which matches no i, so the whole table must then be unchanged.
    if (i == got) continue;
    EXPECT_EQ(std::memcmp(&before.slots[i], &actorTable.slots[i], sizeof(Actor)), 0) << "slot " << i << " changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SpawnTest,
                         ::testing::Values(TableCase{"Empty", [] {}, 3, 0},
                                           TableCase{"Full", [] { fill(ACTOR_SLOTS); }, 3, -1},
                                           TableCase{"FreedSlotThreeFirst",
                                                     [] {
                                                       fill(10);
                                                       // Slots 0 to 9 were taken; now both 3 and 10 are
                                                       // free, and the lower one must win.
                                                       actorTable.slots[3].kind = 0;
                                                     },
                                                     3, 3},
                                           TableCase{"LastSlot", [] { fill(ACTOR_SLOTS - 1); }, 2, ACTOR_SLOTS - 1},
                                           TableCase{"KindWithoutARow", [] {}, 7, -1},
                                           TableCase{"KindZero", [] {}, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActorTest, SpawnResetsEveryFieldOfAStaleSlot) {
  Actor& a = actorTable.slots[0];
  // Makes every byte nonzero, so a field the spawn leaves alone shows up. The kind then goes back
  // to 0, or the slot would count as taken.
  std::memset(&a, 0x5A, sizeof a);
  a.kind = 0;
  ASSERT_EQ(spawnActor(4, 5, 6, 1.25f, PLAYER_KIND), 0);
  EXPECT_EQ(a.pos.x, 4.0f);
  EXPECT_EQ(a.pos.y, 5.0f);
  EXPECT_EQ(a.pos.z, 6.0f);
  // The movement sweep runs from lastCheckPos to pos, so a stale value would start it where the
  // slot's former actor stood.
  EXPECT_EQ(a.lastCheckPos.x, 4.0f);
  EXPECT_EQ(a.lastCheckPos.y, 5.0f);
  EXPECT_EQ(a.lastCheckPos.z, 6.0f);
  EXPECT_EQ(a.vel.x, 0.0f);
  EXPECT_EQ(a.vel.y, 0.0f);
  EXPECT_EQ(a.vel.z, 0.0f);
  EXPECT_EQ(a.yaw, 1.25f);
  EXPECT_EQ(a.pitch, 0.0f);
  EXPECT_EQ(a.kind, PLAYER_KIND);
  EXPECT_EQ(a.health, 2000.0f);
  EXPECT_EQ(a.controls, 0);
  EXPECT_EQ(a.pitchRate, 0.0f);
  EXPECT_EQ(a.yawRate, 0.0f);
  EXPECT_EQ(a.checkInterval, 2);
  EXPECT_EQ(a.weapon, WEAPON_MG);
  for (int w = 0; w < WEAPON_COUNT; ++w) EXPECT_EQ(a.cooldown[w], 0);
}

TEST_F(ActorTest, ClearFreesEverySlotAndKeepsTheRest) {
  fill(ACTOR_SLOTS);
  // Differs from the 100 a kind-1 actor spawns with, so a reset would show.
  actorTable.slots[42].health = 7.5f;
  gameState.playerActor = 42;
  clearActors();
  for (const Actor& a : actorTable.slots) EXPECT_EQ(a.kind, 0);
  EXPECT_EQ(actorTable.slots[42].pos.x, 42.0f);
  EXPECT_EQ(actorTable.slots[42].health, 7.5f);
  EXPECT_EQ(gameState.playerActor, 42);
  EXPECT_EQ(spawnActor(0, 0, 0, 0, 1), 0);
}

}  // namespace
