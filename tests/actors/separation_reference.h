// The separation of one actor from the half of the table it scans, written
// plainly from its rule: every pair gets the square root, then the range and
// the height band. The game's own form rejects pairs early; both must agree
// bit for bit.
#pragma once

#include <cmath>
#include <cstdint>

#include "actors/actor.h"
#include "world/vector.h"

inline void separateActorPlain(ActorTable& table, int i, uint32_t frame) {
  Actor& a = table.slots[i];
  const float h = actorKindTable.kinds[a.kind].height;
  const int first = ACTOR_SLOTS / 2 * static_cast<int>((frame + static_cast<uint32_t>(i)) % 2);
  for (int j = first; j < first + ACTOR_SLOTS / 2; ++j) {
    Actor& b = table.slots[j];
    if (b.kind == 0) continue;
    const float dx = a.pos.x - b.pos.x, dy = a.pos.y - b.pos.y, dz = a.pos.z - b.pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float hj = actorKindTable.kinds[b.kind].height;
    if (d < 1.1f && ((0.0f < dy && dy < hj) || (0.0f < -dy && -dy < h))) {
      Vec3 u{dx, dy, dz};
      normalizeVec3(u);
      const float s = (1.1f - d) * 0.4f;
      const Vec3 p{s * u.x, 0.5f * s * u.y, s * u.z};
      a.vel.x += p.x;
      a.vel.y += p.y;
      a.vel.z += p.z;
      b.vel.x -= p.x;
      b.vel.y -= p.y;
      b.vel.z -= p.z;
    }
  }
}
