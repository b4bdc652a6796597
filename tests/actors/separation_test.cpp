// The game's separation, with its early rejections, against the plain form
// on random crowds: every velocity must come out the same to the bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "actors/movement.h"
#include "base/game_state.h"
#include "tests/actors/separation_reference.h"

namespace {

// A crowd packed into a few metres on a handful of floor heights, so that
// many pairs fall on the edges of the range and of the height band.
void fillRandomCrowd(ActorTable& table, std::mt19937& rng, float spread) {
  std::uniform_real_distribution<float> across(-spread, spread), jitter(-0.02f, 0.02f), unit(0, 1);
  const float heights[] = {0, 0.5f, 1.5f, 1.9f, 0.05f, -1.1f};
  std::memset(&table, 0, sizeof table);
  for (Actor& a : table.slots) {
    const float roll = unit(rng);
    a.kind = roll < 0.1f ? 0 : (roll < 0.2f ? PLAYER_KIND : 1 + static_cast<int>(unit(rng) * 4.99f));
    a.pos.x = across(rng);
    a.pos.z = across(rng);
    a.pos.y = heights[static_cast<int>(unit(rng) * 5.99f)] + (unit(rng) < 0.5f ? 0 : jitter(rng));
    // Exactly on the range along one axis, or on the band's ends.
    if (unit(rng) < 0.05f) a.pos.x = table.slots[0].pos.x + 1.1f;
    if (unit(rng) < 0.05f) a.pos.y = table.slots[0].pos.y + 1.5f;
    a.vel = {jitter(rng), jitter(rng), jitter(rng)};
  }
}

TEST(SeparationTest, EarlyRejectionsChangeNoBit) {
  std::mt19937 rng(2024);
  static ActorTable plain;
  int pushed = 0;
  for (int round = 0; round < 40; ++round) {
    fillRandomCrowd(actorTable, rng, round % 2 ? 3.0f : 8.0f);
    std::memcpy(&plain, &actorTable, sizeof plain);
    const ActorTable before = actorTable;
    gameState.frameCounter = static_cast<uint32_t>(round) * 7919u;
    for (int i = 0; i < ACTOR_SLOTS; ++i) {
      if (actorTable.slots[i].kind == 0) continue;
      separateActor(i);
      separateActorPlain(plain, i, gameState.frameCounter);
    }
    ASSERT_EQ(std::memcmp(&plain, &actorTable, sizeof plain), 0) << "round " << round;
    for (int i = 0; i < ACTOR_SLOTS; ++i)
      pushed += std::memcmp(&before.slots[i].vel, &actorTable.slots[i].vel, sizeof(Vec3)) != 0;
  }
  // The crowds were dense enough for the comparison to mean something.
  EXPECT_GT(pushed, 40 * ACTOR_SLOTS / 4);
}

}  // namespace
