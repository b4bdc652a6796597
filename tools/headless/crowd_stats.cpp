/*
 * Counts the actor slots that frames empty and prints, once per period, where the remaining people
 * stand. The before call records slot use in CrowdStats and the after call compares the table with
 * that record, so the two must bracket every frame in that order. While the period is 0, both
 * return at once.
 */
#include "tools/headless/crowd_stats.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "actors/actor.h"
#include "actors/crowd.h"
#include "base/game_state.h"
#include "effects/thrown_items.h"

static_assert(ACTOR_SLOTS == 500, "CrowdStats keeps one flag per actor slot");

namespace {

constexpr float NEAR_GATHERING = 10.0f;
constexpr float NEAR_PRESENT = 5.0f;

int32_t deathsSoFar() { return gameState.deathTotal + gameState.deathPending; }

// Height is ignored, so people on a level above or below a point still count as near it.
float flatDistance(const Vec3& p, float x, float z) { return std::hypot(p.x - x, p.z - z); }

}  // namespace

void crowdStatsBeforeFrame(CrowdStats& s) {
  if (!s.every) return;
  if (!s.started) {
    s.deathsAtStart = deathsSoFar();
    s.started = true;
  }
  for (int i = 0; i < ACTOR_SLOTS; ++i) s.inUse[i] = actorTable.slots[i].kind != 0;
}

void crowdStatsAfterFrame(CrowdStats& s, uint32_t frame) {
  if (!s.every) return;
  // A new game empties the table and restarts the death count.
  if (deathsSoFar() < s.deathsAtStart) s.deathsAtStart = 0;
  for (int i = 0; i < ACTOR_SLOTS; ++i)
    if (s.inUse[i] && actorTable.slots[i].kind == 0) ++s.freed;
  // With every at 100, lines come after frames 99, 199 and so on. The slot comparison above cannot
  // wait for them, because the next frame's record overwrites this one.
  if ((frame + 1) % s.every != 0) return;

  int used = 0, high = 0, middle = 0, low = 0, street = 0, gathered = 0;
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    const Actor& a = actorTable.slots[i];
    if (a.kind == 0 || i == gameState.playerActor) continue;
    ++used;
    if (a.pos.y > CROWD_HIGH_LEVEL)
      ++high;
    else if (a.pos.y > CROWD_MIDDLE_LEVEL)
      ++middle;
    else if (a.pos.y >= CROWD_STREET_BAND)
      ++low;
    else
      ++street;
    if (flatDistance(a.pos, CROWD_GATHER_X, CROWD_GATHER_Z) < NEAR_GATHERING) ++gathered;
  }
  // Deaths are taken from the freed slots in 64 bits, since the result can be negative: 5 freed
  // and 6 deaths print -1.
  const int32_t deaths = deathsSoFar() - s.deathsAtStart;
  std::printf("crowd frame %" PRIu32 ": people %d; above 13.5 %d, 11-13.5 %d, 1-11 %d, below 1 %d; fell out %" PRId64
              " (freed %" PRIu32 ", deaths %" PRId32 "); within 10 of the gathering point %d",
              frame, used, high, middle, low, street, static_cast<int64_t>(s.freed) - deaths, s.freed, deaths,
              gathered);
  for (const ThrownItem& item : thrownItemTable.slots) {
    if (item.kind != THROWN_PRESENT) continue;
    int near = 0;
    for (int i = 0; i < ACTOR_SLOTS; ++i) {
      const Actor& a = actorTable.slots[i];
      if (a.kind != 0 && i != gameState.playerActor && flatDistance(a.pos, item.pos.x, item.pos.z) < NEAR_PRESENT)
        ++near;
    }
    std::printf("; present at (%.1f, %.1f, %.1f): %d within 5", item.pos.x, item.pos.y, item.pos.z, near);
  }
  std::printf("\n");
}
