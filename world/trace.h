// The world's one collision query: does the segment from start to end touch
// the level, and which triangle does it meet nearest the start, where? Every
// collision of the game is such a segment; callers read the surface direction
// from Level.normals at the reported triangle. A query keeps no state and
// allocates nothing; the outputs are written only on a hit.
//
//   int triangle;
//   Vec3 hit;
//   if (traceSegment(0, from, to, &triangle, &hit)) ground = hit.y;
#pragma once

#include <cmath>
#include <cstdint>

#include "world/level.h"

// 1 on a hit. Candidates come from the octant lists and the cell masks (for
// a short segment, gathered from the fine grid of boxes and put in the
// lists' order); each is tested exactly with segmentHitsTriangle, and of
// equal distances the one met first in the search order stays.
int traceSegment(int slot, const Vec3& start, const Vec3& end, int* triangle, Vec3* point);

// The exact test of one segment against triangle i, in level coordinates:
// both ends turned into the triangle's frame, a strict crossing of its plane
// height strictly inside the flattened triangle. 1 on a hit; point (when
// given) receives the crossing turned back into level coordinates. A face of
// zero area (normal (0, 0, 0): corners that coincide or lie on one line) is
// never hit, and neither is anything by a segment with an end not finite.
int segmentHitsTriangle(int slot, int i, const Vec3& s, const Vec3& e, Vec3* point);

// Distance from the start to a hit, as the query compares it (32-bit).
inline float hitDistance(const Vec3& h, const Vec3& s) {
  float dx = h.x - s.x, dy = h.y - s.y, dz = h.z - s.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// What one query did, for the benchmark's account of where time goes.
struct TraceCounts {
  uint64_t queries = 0;
  uint64_t listed = 0;      // candidates walked in the chosen lists
  uint64_t sharedCell = 0;  // of those, sharing a cell with the segment
  uint64_t nearBox = 0;     // of those, with boxes reaching the segment's, given the plane pre-test
  uint64_t nearPlane = 0;   // of those, not clearly on one side of the plane
  uint64_t exactTests = 0;  // of those, given the exact test
  uint64_t hits = 0;        // exact tests that hit (each one more pair of turns)
};

// traceSegment that also adds to counts.
int traceSegmentCounted(int slot, const Vec3& start, const Vec3& end, int* triangle, Vec3* point, TraceCounts& counts);
