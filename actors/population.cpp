/*
 * Turns a wanted (x, z) into a standing actor: probeGround traces down for the surface, and its
 * callers hand spawnActor a point just above the hit. The starting groups and the top-up share
 * placePerson, which scatters its point at random; dropPlayer works from constants and draws
 * nothing itself.
 */
#include "actors/population.h"

#include "actors/actor.h"
#include "base/game_state.h"
#include "base/random.h"
#include "world/trace.h"

namespace {

// Every probe runs through the whole height of the level.
constexpr float PROBE_TOP = 1000.0f;
constexpr float PROBE_BOTTOM = -1000.0f;
// New actors stand this far above the surface found.
constexpr float STAND_HEIGHT = 0.05f;

// A person lands up to 4.0 from its centre on each axis, in steps of 0.02.
constexpr int32_t SCATTER_STEPS = 401;
// Taken off the draw to centre it: a draw of 0 gives -200 steps, or -4.0, and 400 gives +4.0.
constexpr int32_t SCATTER_MIDDLE = 200;
constexpr float SCATTER_STEP = 0.02f;
constexpr int32_t PERSON_KINDS = 5;  // kinds 1 to 5, equally likely

constexpr float DROP_X = 63.0f;
constexpr float DROP_Z = -59.0f;
constexpr float DROP_HEADING = 5.1661735f;  // 296 degrees

struct StartingGroup {
  int tries;
  float x, z;
};
// The tries add up to 380, so the groups alone cannot fill the 500 slots.
constexpr StartingGroup STARTING_GROUPS[] = {
    {80, 0.0f, -35.0f}, {80, -14.0f, -24.0f}, {70, 16.0f, -21.0f}, {70, 32.0f, 23.0f}, {80, -28.0f, 10.0f},
};

constexpr uint32_t REPLENISH_PERIOD = 6;
constexpr float REPLENISH_X = 0.0f;
constexpr float REPLENISH_Z = 0.0f;

}  // namespace

int probeGround(float x, float z, Vec3& ground) {
  return traceSegment(0, Vec3{x, PROBE_TOP, z}, Vec3{x, PROBE_BOTTOM, z}, nullptr, &ground);
}

int placePerson(float cx, float cz) {
  // Drawn in separate statements because C++ leaves the order of evaluation within one expression
  // open, and x must take the first number.
  const int32_t stepX = rnd(SCATTER_STEPS);
  const int32_t stepZ = rnd(SCATTER_STEPS);
  const float x = cx + static_cast<float>(stepX - SCATTER_MIDDLE) * SCATTER_STEP;
  const float z = cz + static_cast<float>(stepZ - SCATTER_MIDDLE) * SCATTER_STEP;
  Vec3 ground;
  // A miss uses up the two scatter draws only, so it shifts the random sequence less than a hit.
  if (!probeGround(x, z, ground)) return 0;
  const int32_t kind = rnd(PERSON_KINDS) + 1;
  const float heading = randomAngle();
  spawnActor(ground.x, ground.y + STAND_HEIGHT, ground.z, heading, kind);
  return 1;
}

int dropPlayer() {
  Vec3 ground;
  if (!probeGround(DROP_X, DROP_Z, ground)) return -1;
  return spawnActor(ground.x, ground.y + STAND_HEIGHT, ground.z, DROP_HEADING, PLAYER_KIND);
}

void placeStartingGroups() {
  for (const StartingGroup& group : STARTING_GROUPS)
    for (int i = 0; i < group.tries; ++i) placePerson(group.x, group.z);
}

void replenishCrowd() {
  if (gameState.frameCounter % REPLENISH_PERIOD != 0) return;
  int inUse = 0;
  for (const Actor& a : actorTable.slots)
    if (a.kind != 0) ++inUse;
  if (inUse >= ACTOR_SLOTS) return;
  // A miss is not retried; the next chance comes six frames later.
  placePerson(REPLENISH_X, REPLENISH_Z);
}
