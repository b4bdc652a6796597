// Checks shared by the population tests: the generator's draws counted, the
// slots in use, and what a freshly placed person looks like.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actors/actor.h"
#include "base/random.h"

// How many draws took the generator from `seed` to where it stands now (-1
// when more than 64).
inline int drawsSince(uint32_t seed) {
  const uint32_t now = randomState();
  seedRandom(seed);
  for (int n = 0; n <= 64; ++n) {
    if (randomState() == now) return n;
    rnd();
  }
  return -1;
}

// The slots in use, in index order.
inline std::vector<int> slotsInUse() {
  std::vector<int> out;
  for (int i = 0; i < ACTOR_SLOTS; ++i)
    if (actorTable.slots[i].kind != 0) out.push_back(i);
  return out;
}

// A person as placed: a kind of the crowd, a whole number of degrees of
// heading, a fresh record.
inline void expectPerson(int slot) {
  const Actor& a = actorTable.slots[slot];
  EXPECT_GE(a.kind, 1) << slot;
  EXPECT_LE(a.kind, 5) << slot;
  const float degrees = a.yaw / RANDOM_DEGREE;
  EXPECT_NEAR(degrees, std::round(degrees), 1e-3f) << slot;
  EXPECT_GE(degrees, -0.001f) << slot;
  EXPECT_LT(degrees, 359.5f) << slot;
  EXPECT_EQ(a.checkInterval, 2) << slot;
  EXPECT_EQ(a.health, static_cast<float>(actorKindTable.kinds[a.kind].health)) << slot;
}

// Within 4.0 of (cx, cz) on both axes.
inline void expectAround(int slot, float cx, float cz) {
  const Actor& a = actorTable.slots[slot];
  EXPECT_GE(a.pos.x, cx - 4.0f - 1e-3f) << slot;
  EXPECT_LE(a.pos.x, cx + 4.0f + 1e-3f) << slot;
  EXPECT_GE(a.pos.z, cz - 4.0f - 1e-3f) << slot;
  EXPECT_LE(a.pos.z, cz + 4.0f + 1e-3f) << slot;
}
