/*
 * Precomputes the tables that let a search over a level's triangles look at only a few of them.
 * Each triangle goes into one list by the octants of its corners, gets a 64-bit mask of the cells
 * it covers in an 8 by 8 grid over x and z, and gets a frame in which it lies flat.
 * buildSearchLayout then packs lists and masks into runs per cell and adds a finer grid, so
 * buildOctantLists and buildCellMasks must have run for the slot before it; buildTriangleFrames
 * needs only the triangles. All results live in the slot's Level.
 */
#include "world/collision.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "world/vector.h"

namespace {

constexpr int GRID_CELLS = 8;

// The grid spans -extent to +extent, so a cell is an eighth of that: extent 40 gives width 10.
float cellWidth(float extent) { return (extent + extent) * 0.125f; }

// Clamped in floating point before the conversion, so no coordinate (however
// far out, or not a number) overflows the integer.
int cellOf(float coordinate, float extent) {
  float width = cellWidth(extent);
  if (width == 0.0f) return 0;
  float c = (coordinate + extent) / width;
  // Negated so that a NaN also ends in cell 0. Coordinates beyond the grid fall into the border
  // cells: with extent 40, 25 gives 6.5 and cell 6, while 1000 gives cell 7.
  if (!(c >= 1.0f)) return 0;
  if (c >= 7.0f) return GRID_CELLS - 1;
  return static_cast<int>(c);
}

// Column and row must be 0..7, or the shift leaves the word. Column 2, row 5 sets bit 10 of high,
// which is bit 42 of the joined 64-bit mask.
void setCell(int column, int row, uint32_t& low, uint32_t& high) {
  if (row < 4) {
    low |= 1u << (column + 8 * row);
  } else {
    high |= 1u << (column + 8 * (row - 4));
  }
}

}  // namespace

// A zero coordinate counts as positive. The y sign carries the weight 4, so octants 0..3 are the
// upper half and 4..7 the lower, which buildOctantLists relies on.
int octantOf(const Vec3& p) { return (p.y < 0 ? 4 : 0) + (p.x < 0 ? 2 : 0) + (p.z < 0 ? 1 : 0); }

// Puts each triangle into exactly one list, in ascending index order. Corners in octants 0, 2, 2
// go to list 8 (upper half), 1, 1, 5 to list 10 (both halves).
void buildOctantLists(int slot) {
  Level& level = levelTable.slots[slot];
  for (int list = 0; list < OCTANT_LISTS; ++list) level.octantCounts[list] = 0;
  for (int i = 0; i < level.triangleCount; ++i) {
    const Triangle& t = level.triangles[i];
    int o0 = octantOf(t.p0), o1 = octantOf(t.p1), o2 = octantOf(t.p2);
    int list;
    if (o0 == o1 && o1 == o2) {
      list = o0;
    } else if (o0 <= 3 && o1 <= 3 && o2 <= 3) {
      list = 8;
    } else if (o0 >= 4 && o1 >= 4 && o2 >= 4) {
      list = 9;
    } else {
      list = 10;
    }
    level.octantLists[list][level.octantCounts[list]++] = static_cast<uint16_t>(i);
  }
}

int cellColumn(const Level& level, float x) { return cellOf(x, level.gridExtentX); }
int cellRow(const Level& level, float z) { return cellOf(z, level.gridExtentZ); }

// Overwrites both masks with the cells the segment touches seen from above. Only the seven inner
// grid lines are tested, because the border cells take in everything beyond the grid.
void markSegmentCells(int slot, const Vec3& a, const Vec3& b, uint32_t& low, uint32_t& high) {
  const Level& level = levelTable.slots[slot];
  low = 0;
  high = 0;
  float wx = cellWidth(level.gridExtentX);
  float wz = cellWidth(level.gridExtentZ);
  for (int i = 1; i < GRID_CELLS; ++i) {
    // Without an extent every column is 0 and the lines separate nothing.
    if (wx != 0.0f) {
      float gx = static_cast<float>(i) * wx - level.gridExtentX;
      // A segment with equal x at both ends is always skipped here, so the division below never
      // has a zero divisor.
      bool skip = (a.x == gx && b.x == gx) || (a.x > gx && b.x > gx) || (a.x < gx && b.x < gx);
      if (!skip) {
        float t = (gx - a.x) / (b.x - a.x);
        int row = cellRow(level, a.z + t * (b.z - a.z));
        // A crossing belongs to the cells on both sides of the line, so both are marked.
        setCell(i - 1, row, low, high);
        setCell(i, row, low, high);
      }
    }
    if (wz != 0.0f) {
      float gz = static_cast<float>(i) * wz - level.gridExtentZ;
      bool skip = (a.z == gz && b.z == gz) || (a.z > gz && b.z > gz) || (a.z < gz && b.z < gz);
      if (!skip) {
        float t = (gz - a.z) / (b.z - a.z);
        int column = cellColumn(level, a.x + t * (b.x - a.x));
        setCell(column, i - 1, low, high);
        setCell(column, i, low, high);
      }
    }
  }
  // A segment inside a single cell crosses no line; its end points are what mark that cell.
  setCell(cellColumn(level, a.x), cellRow(level, a.z), low, high);
  setCell(cellColumn(level, b.x), cellRow(level, b.z), low, high);
}

// Needs every corner summed into the extents before the first mask, since markSegmentCells reads
// them. For one triangle with x of 0, 30 and 60, k is 2/3 and the extent 60, so a column is 15
// wide.
void buildCellMasks(int slot) {
  Level& level = levelTable.slots[slot];
  level.gridExtentX = 0;
  level.gridExtentZ = 0;
  int n = level.triangleCount;
  if (n == 0) return;
  // Each extent becomes twice the mean absolute coordinate over all corners.
  float k = 2.0f / (3.0f * static_cast<float>(n));
  for (int i = 0; i < n; ++i) {
    const Vec3* corners[3] = {&level.triangles[i].p0, &level.triangles[i].p1, &level.triangles[i].p2};
    for (const Vec3* p : corners) {
      level.gridExtentX += std::fabs(p->x) * k;
      level.gridExtentZ += std::fabs(p->z) * k;
    }
  }
  float wx = cellWidth(level.gridExtentX);
  float wz = cellWidth(level.gridExtentZ);
  for (int i = 0; i < n; ++i) {
    const Triangle& t = level.triangles[i];
    uint32_t low = 0, high = 0, edgeLow, edgeHigh;
    markSegmentCells(slot, t.p0, t.p1, edgeLow, edgeHigh);
    low |= edgeLow, high |= edgeHigh;
    markSegmentCells(slot, t.p1, t.p2, edgeLow, edgeHigh);
    low |= edgeLow, high |= edgeHigh;
    markSegmentCells(slot, t.p2, t.p0, edgeLow, edgeHigh);
    low |= edgeLow, high |= edgeHigh;
    // Cells wholly inside the triangle meet no edge: their centres catch them.
    for (int cx = 0; cx < GRID_CELLS; ++cx) {
      for (int cz = 0; cz < GRID_CELLS; ++cz) {
        Vec3 centre{(static_cast<float>(cx) + 0.5f) * wx - level.gridExtentX, 0,
                    (static_cast<float>(cz) + 0.5f) * wz - level.gridExtentZ};
        if (pointInTriangleXZ(centre, t.p0, t.p1, t.p2)) setCell(cx, cz, low, high);
      }
    }
    level.cellMasks[0][i] = low;
    level.cellMasks[1][i] = high;
  }
}

// Stores each triangle's frame twice, as float angles with the rotated corners and as
// double-precision axes, along with the greatest corner distance from the origin.
void buildTriangleFrames(int slot) {
  Level& level = levelTable.slots[slot];
  level.cornerReach = 0;
  for (int i = 0; i < level.triangleCount; ++i) {
    const Triangle& t = level.triangles[i];
    for (const Vec3* p : {&t.p0, &t.p1, &t.p2}) {
      double x = p->x, y = p->y, z = p->z;
      level.cornerReach = std::max(level.cornerReach, std::sqrt(x * x + y * y + z * z));
    }
    const Vec3 &p0 = t.p0, &p1 = t.p1, &p2 = t.p2;
    // The reversed face normal, unnormalised: the frame turns it onto +y.
    Vec3 n{(p1.y - p2.y) * (p0.z - p1.z) - (p0.y - p1.y) * (p1.z - p2.z),
           (p0.x - p1.x) * (p1.z - p2.z) - (p1.x - p2.x) * (p0.z - p1.z),
           (p1.x - p2.x) * (p0.y - p1.y) - (p0.x - p1.x) * (p1.y - p2.y)};
    float tilt = atan2Safe(std::sqrt(n.x * n.x + n.z * n.z), n.y);
    float heading = atan2Safe(n.x, n.z);
    level.frameTilt[i] = tilt;
    level.frameHeading[i] = heading;
    Triangle flat = t;
    rotateHeadingTilt(flat.p0, -heading, -tilt);
    rotateHeadingTilt(flat.p1, -heading, -tilt);
    rotateHeadingTilt(flat.p2, -heading, -tilt);
    level.flatTriangles[i] = flat;

    // The same frame as a rotation in double precision: the pair (x, z)
    // turned by -heading, then the pair (z, y) by -tilt.
    double ca = std::cos(-static_cast<double>(heading)), sa = std::sin(-static_cast<double>(heading));
    double cb = std::cos(-static_cast<double>(tilt)), sb = std::sin(-static_cast<double>(tilt));
    FramePlane& plane = level.framePlanes[i];
    // The dot product of this axis with a point is the point's y in the frame. With heading 0 and
    // a quarter-turn tilt it is (0, 0, 1), so the height there is the old z.
    plane.up[0] = sa * sb;
    plane.up[1] = cb;
    plane.up[2] = -ca * sb;
    // The rotated triangle is level up to rounding, so one corner's y stands for the whole plane.
    plane.height = flat.p0.y;
    FrameSpan& span = level.frameSpans[i];
    span.across[0] = ca;
    span.across[1] = 0;
    span.across[2] = sa;
    span.along[0] = -sa * cb;
    span.along[1] = sb;
    span.along[2] = ca * cb;
    const Vec3* corners[3] = {&flat.p0, &flat.p1, &flat.p2};
    for (int k = 0; k < 3; ++k) {
      span.corners[2 * k] = corners[k]->x;
      span.corners[2 * k + 1] = corners[k]->z;
    }
    for (int k = 0; k < 3; ++k) {
      const Vec3& from = *corners[k];
      const Vec3& to = *corners[(k + 1) % 3];
      // Sum of the edge's x and z lengths, not its true length: from (0, 0) to (3, -4) it is 7.
      span.edgeSpan[k] = std::fabs(static_cast<double>(from.x) - to.x) + std::fabs(static_cast<double>(from.z) - to.z);
    }
    // Where the float pipeline may overflow, the wide model says nothing about
    // it: a height that is not a number makes every pre-test pass the triangle on.
    bool modelled = std::isfinite(flat.p0.y) && std::isfinite(flat.p0.x) && std::isfinite(flat.p0.z) &&
                    std::isfinite(flat.p1.x) && std::isfinite(flat.p1.z) && std::isfinite(flat.p2.x) &&
                    std::isfinite(flat.p2.z);
    for (const Vec3* p : {&p0, &p1, &p2}) {
      // Written as a negated comparison so that a NaN corner also counts as not modelled.
      if (!(std::fabs(p->x) < 1e18f && std::fabs(p->y) < 1e18f && std::fabs(p->z) < 1e18f)) modelled = false;
    }
    if (!modelled) plane.height = std::nan("");
  }
}

namespace {

// Never decreases as v grows, so a point inside a box always falls between the cells of the box's
// two ends.
int fineCoordinate(float v, double origin, double scale) {
  const double k = (static_cast<double>(v) - origin) * scale;
  if (!(k >= 1.0)) return 0;
  if (k >= FINE_SIDE - 1) return FINE_SIDE - 1;
  return static_cast<int>(k);
}

// The fine cells each triangle's box reaches, listed per cell in triangle order.
void buildFineGrid(Level& level) {
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  for (int i = 0; i < level.triangleCount; ++i) {
    const TriangleBox& box = level.boxes[i];
    lo[0] = i == 0 ? box.lo[0] : std::min<double>(lo[0], box.lo[0]);
    lo[1] = i == 0 ? box.lo[2] : std::min<double>(lo[1], box.lo[2]);
    hi[0] = i == 0 ? box.hi[0] : std::max<double>(hi[0], box.hi[0]);
    hi[1] = i == 0 ? box.hi[2] : std::max<double>(hi[1], box.hi[2]);
  }
  level.fineOriginX = lo[0];
  level.fineOriginZ = lo[1];
  // A level with no width gets scale 0, which puts everything in column 0 instead of dividing by
  // zero.
  level.fineScaleX = hi[0] > lo[0] ? FINE_SIDE / (hi[0] - lo[0]) : 0.0;
  level.fineScaleZ = hi[1] > lo[1] ? FINE_SIDE / (hi[1] - lo[1]) : 0.0;
  uint8_t listOf[maxLevelTriangles] = {};
  for (int list = 0; list < OCTANT_LISTS; ++list) {
    for (int k = 0; k < level.octantCounts[list]; ++k) listOf[level.octantLists[list][k]] = static_cast<uint8_t>(list);
  }
  uint32_t count[FINE_SIDE * FINE_SIDE] = {};
  auto forCells = [&level](int i, auto&& each) {
    const TriangleBox& box = level.boxes[i];
    const int c0 = fineColumn(level, box.lo[0]), c1 = fineColumn(level, box.hi[0]);
    const int r0 = fineRow(level, box.lo[2]), r1 = fineRow(level, box.hi[2]);
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) each(c + FINE_SIDE * r);
    }
  };
  // Counting comes first, so the entries are written only once they are known to fit. Past the
  // limit the function returns with starts and entries unwritten, and they must not be read unless
  // fineUsable is set.
  uint64_t total = 0;
  for (int i = 0; i < level.triangleCount; ++i) {
    forCells(i, [&](int f) {
      ++count[f];
      ++total;
    });
  }
  level.fineUsable = total <= FINE_ENTRIES;
  if (!level.fineUsable) return;
  uint32_t next = 0;
  for (int f = 0; f < FINE_SIDE * FINE_SIDE; ++f) {
    level.fineStart[f] = next;
    next += count[f];
    // From here count is the cell's write position. Counts of 2, 0, 3 give starts 0, 2, 2 and an
    // end of 5.
    count[f] = level.fineStart[f];
  }
  level.fineStart[FINE_SIDE * FINE_SIDE] = next;
  for (int i = 0; i < level.triangleCount; ++i) {
    forCells(i, [&](int f) { level.fineEntries[count[f]++] = {level.boxes[i], static_cast<uint16_t>(i), listOf[i]}; });
  }
}

}  // namespace

int fineColumn(const Level& level, float x) { return fineCoordinate(x, level.fineOriginX, level.fineScaleX); }
int fineRow(const Level& level, float z) { return fineCoordinate(z, level.fineOriginZ, level.fineScaleZ); }

// Boxes must be filled before the cell entries and buildFineGrid, which both copy them.
void buildSearchLayout(int slot) {
  Level& level = levelTable.slots[slot];
  float wx = cellWidth(level.gridExtentX), wz = cellWidth(level.gridExtentZ);
  level.cellScaleX = wx != 0.0f ? 1.0f / wx : 0.0f;
  level.cellScaleZ = wz != 0.0f ? 1.0f / wz : 0.0f;
  auto maskOf = [&level](int i) {
    return static_cast<uint64_t>(level.cellMasks[0][i]) | static_cast<uint64_t>(level.cellMasks[1][i]) << 32;
  };
  for (int list = 0; list < OCTANT_LISTS; ++list) {
    for (int k = 0; k < level.octantCounts[list]; ++k) level.listMasks[list][k] = maskOf(level.octantLists[list][k]);
  }
  for (int i = 0; i < level.triangleCount; ++i) {
    const Triangle& t = level.triangles[i];
    TriangleBox& box = level.boxes[i];
    box.lo[0] = std::min({t.p0.x, t.p1.x, t.p2.x});
    box.lo[1] = std::min({t.p0.y, t.p1.y, t.p2.y});
    box.lo[2] = std::min({t.p0.z, t.p1.z, t.p2.z});
    box.hi[0] = std::max({t.p0.x, t.p1.x, t.p2.x});
    box.hi[1] = std::max({t.p0.y, t.p1.y, t.p2.y});
    box.hi[2] = std::max({t.p0.z, t.p1.z, t.p2.z});
  }
  uint32_t next = 0;
  // The extra last round takes all triangles in index order, whatever their list, so a triangle
  // has two entries for each cell it covers.
  for (int list = 0; list <= OCTANT_LISTS; ++list) {
    for (int cell = 0; cell < 64; ++cell) {
      level.cellListStart[list * 64 + cell] = next;
      int count = list < OCTANT_LISTS ? level.octantCounts[list] : level.triangleCount;
      for (int k = 0; k < count; ++k) {
        int i = list < OCTANT_LISTS ? level.octantLists[list][k] : k;
        if (maskOf(i) >> cell & 1) level.cellEntries[next++] = {level.boxes[i], i};
      }
    }
  }
  // Closing start, so that the last run also ends where the next one would begin.
  level.cellListStart[(OCTANT_LISTS + 1) * 64] = next;
  buildFineGrid(level);
}
