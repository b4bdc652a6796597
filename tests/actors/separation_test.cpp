// The game's separation, with its neighbour grid and early rejections,
// against the plain form on random crowds: every velocity must come out the
// same to the bit, with actors moving between their turns as in the pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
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

// Where an actor goes after its turn: a step, a jump across the crowd, out
// past its extent by far, or to a coordinate that is not finite.
Vec3 moveAfterTurn(const Vec3& p, std::mt19937& rng, float spread) {
  std::uniform_real_distribution<float> unit(0, 1), step(-0.4f, 0.4f), across(-spread, spread);
  const float roll = unit(rng);
  if (roll < 0.6f) return {p.x + step(rng), p.y, p.z + step(rng)};
  if (roll < 0.8f) return {across(rng), p.y, across(rng)};
  if (roll < 0.9f) return {p.x * 1e6f, p.y, -3 * spread};
  if (roll < 0.95f) return {std::numeric_limits<float>::infinity(), p.y, p.z};
  return {p.x, p.y, std::numeric_limits<float>::quiet_NaN()};
}

struct Round {
  const char* name;
  float spread;  // half-width of the crowd
  float moving;  // share of actors that move after their turn
  int outliers;  // actors placed far away before the grid is built
};

TEST(SeparationTest, NeighbourGridChangesNoBit) {
  const Round rounds[] = {
      {"dense, still", 3.0f, 0, 0},
      {"spread, still", 8.0f, 0, 0},
      {"dense, moving", 3.0f, 0.5f, 0},
      {"town-wide, moving", 60.0f, 0.3f, 0},
      {"dense with far outliers", 3.0f, 0.3f, 5},
      {"everyone moving", 8.0f, 1.0f, 2},
  };
  std::mt19937 rng(2024);
  static ActorTable plain;
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.name);
    int pushed = 0;
    for (int repeat = 0; repeat < 8; ++repeat) {
      fillRandomCrowd(actorTable, rng, r.spread);
      for (int k = 0; k < r.outliers; ++k) actorTable.slots[rng() % ACTOR_SLOTS].pos.x = 1e7f * (k % 2 ? 1 : -1);
      std::memcpy(&plain, &actorTable, sizeof plain);
      const ActorTable before = actorTable;
      gameState.frameCounter = static_cast<uint32_t>(repeat) * 7919u;
      std::uniform_real_distribution<float> unit(0, 1);
      binActors();
      for (int i = 0; i < ACTOR_SLOTS; ++i) {
        if (actorTable.slots[i].kind == 0) continue;
        separateActor(i);
        separateActorPlain(plain, i, gameState.frameCounter);
        if (unit(rng) < r.moving) {
          const Vec3 to = moveAfterTurn(actorTable.slots[i].pos, rng, r.spread);
          actorTable.slots[i].pos = to;
          plain.slots[i].pos = to;
          rebinActor(i);
        }
      }
      ASSERT_EQ(std::memcmp(&plain, &actorTable, sizeof plain), 0) << "repeat " << repeat;
      for (int i = 0; i < ACTOR_SLOTS; ++i)
        pushed += std::memcmp(&before.slots[i].vel, &actorTable.slots[i].vel, sizeof(Vec3)) != 0;
    }
    // The crowds were dense enough for the comparison to mean something.
    EXPECT_GT(pushed, 8 * ACTOR_SLOTS / (r.spread > 10 ? 50 : 4));
  }
}

// A slot that moves without being rebinned is looked for where it stood:
// the grid is what the scan reads, so a missed rebin shows.
TEST(SeparationTest, AMoveWithoutRebinningIsMissed) {
  std::memset(&actorTable, 0, sizeof actorTable);
  for (int k = 0; k < 10; ++k) spawnActor(20.0f * k, 0, 0, 0, 1);  // spread the grid's extent
  gameState.frameCounter = 0;
  Actor& a = actorTable.slots[0];
  Actor& b = actorTable.slots[2];
  binActors();
  b.pos = {0.5f, 0.5f, 0};
  separateActor(0);
  EXPECT_EQ(a.vel.x, 0.0f);
  rebinActor(2);
  separateActor(0);
  EXPECT_LT(a.vel.x, 0.0f);
  EXPECT_GT(b.vel.x, 0.0f);
}

}  // namespace
