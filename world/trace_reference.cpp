/*
 * Shifts the segment into level coordinates, keeps the nearest hit while scanning, and writes the
 * outputs only after the scan, so a miss leaves them untouched.
 */
#include "world/trace_reference.h"

#include "world/level.h"
#include "world/trace.h"

int traceSegmentBruteForce(int slot, const Vec3& start, const Vec3& end, int* triangle, Vec3* point) {
  if (slot < 0 || slot >= LEVEL_SLOTS) return 0;
  const Level& level = levelTable.slots[slot];
  if (!level.loaded) return 0;
  const Vec3& o = level.origin;
  Vec3 s{start.x - o.x, start.y - o.y, start.z - o.z};
  Vec3 e{end.x - o.x, end.y - o.y, end.z - o.z};
  // segmentHitsTriangle refuses ends that are not finite and faces of zero area.
  int best = -1;
  float bestDistance = 0;
  Vec3 bestPoint{};
  for (int i = 0; i < level.triangleCount; ++i) {
    Vec3 h;
    if (!segmentHitsTriangle(slot, i, s, e, &h)) continue;
    float d = hitDistance(h, s);
    // best < 0 admits the first hit, since bestDistance starts at 0; strict < keeps the lower
    // index on ties: distances 5, 3, 3 leave the second.
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
      bestPoint = h;
    }
  }
  if (best < 0) return 0;
  if (triangle) *triangle = best;
  // Hits are relative to the level's origin, so it is added back.
  if (point) *point = {bestPoint.x + o.x, bestPoint.y + o.y, bestPoint.z + o.z};
  return 1;
}
