// The level's collision structure, built once when a level loads and read-only
// afterwards: 11 octant lists that let a query skip whole groups of triangles,
// an 8 x 8 grid of cells on the ground plane with one 64-bit cell mask per
// triangle, and for every triangle the frame that lays it flat with the
// flattened copy, so the exact segment test is a height crossing and a
// point-in-triangle test on the ground plane. A finer grid of the triangles'
// boxes gives a short segment the few candidates whose boxes reach its own.
//
// Lists 0-7 hold triangles lying in one octant; list 8 those spread over
// several octants of y >= 0, list 9 the same for y < 0, list 10 the rest.
#pragma once

#include <cstdint>

#include "world/level.h"

// 4 if y < 0, plus 2 if x < 0, plus 1 if z < 0; a coordinate of 0 counts as non-negative.
int octantOf(const Vec3& p);

void buildOctantLists(int slot);
void buildCellMasks(int slot);
void buildTriangleFrames(int slot);
// The masks rearranged for the search (Level.listMasks, cell lists); after the three above.
void buildSearchLayout(int slot);

// Column (from x) or row (from z) of a coordinate in the fine grid, 0 to
// FINE_SIDE - 1; never decreasing as the coordinate grows.
int fineColumn(const Level& level, float x);
int fineRow(const Level& level, float z);

// Column (from x) or row (from z) of the grid cell of a coordinate, 0 to 7.
// The border cells reach out without limit; where the grid has no extent
// along the axis, everything is in cell 0.
int cellColumn(const Level& level, float x);
int cellRow(const Level& level, float z);

// The cells on the ground plane that the segment from a to b passes through:
// low holds rows 0-3 (bit column + 8 * row), high rows 4-7.
void markSegmentCells(int slot, const Vec3& a, const Vec3& b, uint32_t& low, uint32_t& high);

// Whether p lies in triangle a, b, c on the ground plane (x and z only), by
// the signs of three edge values with no tolerance; 0 counts as not positive.
inline bool pointInTriangleXZ(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  float s1 = (a.x - b.x) * (b.z - p.z) - (a.z - b.z) * (b.x - p.x);
  float s2 = (b.x - c.x) * (c.z - p.z) - (b.z - c.z) * (c.x - p.x);
  if ((s1 > 0) != (s2 > 0)) return false;
  float s3 = (c.x - a.x) * (a.z - p.z) - (a.x - p.x) * (c.z - a.z);
  return (s3 > 0) == (s1 > 0);
}
