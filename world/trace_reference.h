// The plain reference for traceSegment: every triangle of the level, in index
// order, given the same exact test (segmentHitsTriangle) and the same nearest
// rule, with no lists, masks or pre-tests. It answers as traceSegment does
// (the same point and distance; the same triangle except where two are met at
// exactly the same distance, since the search orders differ), at the cost of
// four pair turns per triangle. Tests compare against it; the benchmark
// measures against it.
#pragma once

#include "base/vec3.h"

int traceSegmentBruteForce(int slot, const Vec3& start, const Vec3& end, int* triangle, Vec3* point);
