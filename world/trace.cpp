#include "world/trace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>

#include "world/collision.h"
#include "world/vector.h"

// The exact test costs four pair turns (a square root, an arc tangent, a sine
// and a cosine each) per candidate. Before it, a pre-test in double precision
// models the same frame from the same 32-bit angles and skips a candidate only
// when the exact test would certainly reject it: both ends on one side of the
// plane height, a crossing clearly outside the flattened triangle, or a hit
// certainly farther than the best one. The margins bound every difference
// between the 32-bit pipeline and the model, so the answers never change.

namespace {

constexpr double UNIT_ROUNDOFF = 0x1p-24;
// Two pair turns in 32-bit floats move a point by at most about 52 roundoffs
// of its length from where an exact rotation by the same angles puts it
// (arc tangent, angle sum, sine or cosine and products); four times that.
constexpr double TURN_ERROR = 256 * UNIT_ROUNDOFF;
// Covers underflow in the 32-bit squares and products of tiny coordinates.
constexpr double TINY_LENGTH = 1e-15;
constexpr double TINY_AREA = 1e-30;
// Beyond this the 32-bit squares overflow and the model says nothing.
constexpr double MODEL_LIMIT = 1e18;

double dot(const double* row, const double* p) { return row[0] * p[0] + row[1] * p[1] + row[2] * p[2]; }

bool validSlot(int slot) { return slot >= 0 && slot < LEVEL_SLOTS; }

// A face whose corners coincide or lie on one line has no plane: its normal
// is (0, 0, 0) and nothing meets it (the turns into its frame would place a
// crossing anywhere along its height).
bool zeroArea(const Level& level, int i) {
  const Vec3& n = level.normals[i];
  return n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
}

bool finiteEnds(const Vec3& s, const Vec3& e) {
  return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(e.x) && std::isfinite(e.y) &&
         std::isfinite(e.z);
}

int hitsTriangle(const Level& level, int i, const Vec3& start, const Vec3& end, Vec3* point) {
  if (zeroArea(level, i) || !finiteEnds(start, end)) return 0;
  float heading = level.frameHeading[i], tilt = level.frameTilt[i];
  Vec3 s = start, e = end;
  rotateHeadingTilt(s, -heading, -tilt);
  rotateHeadingTilt(e, -heading, -tilt);
  const Triangle& flat = level.flatTriangles[i];
  float height = flat.p0.y;
  if ((s.y > height && e.y > height) || (s.y < height && e.y < height)) return 0;
  if (s.y == e.y) return 0;  // parallel to the plane, or lying in it
  float t = std::fabs(s.y - height) / std::fabs(s.y - e.y);
  Vec3 h{s.x + t * (e.x - s.x), height, s.z + t * (e.z - s.z)};
  // Flattened triangles give inner points three positive values, so a
  // crossing on an edge or a corner misses.
  if (!pointInTriangleXZ(h, flat.p0, flat.p1, flat.p2)) return 0;
  if (point) {
    rotatePair(h.z, h.y, tilt);
    rotatePair(h.x, h.z, heading);
    *point = h;
  }
  return 1;
}

// The first pair turn of the exact test, (x, z) by -heading, depends on the
// triangle only through the angle: the length and polar angle of an end's
// (x, z) pair are the same for every candidate, so they are computed once per
// query. The arithmetic is rotatePair's, step for step, so the results are the same.
struct PolarXZ {
  float x, z, r, phi;
  bool zero;
};

PolarXZ polarOf(const Vec3& p) {
  PolarXZ q{p.x, p.z, 0, 0, p.x == 0.0f && p.z == 0.0f};
  if (!q.zero) {
    q.r = std::sqrt(p.x * p.x + p.z * p.z);
    q.phi = std::atan2(p.x, p.z);
  }
  return q;
}

Vec3 turnIntoFrame(const PolarXZ& q, float y, float heading, float tilt) {
  Vec3 f{q.x, y, q.z};
  if (!q.zero) {
    float phi = q.phi + -heading;
    f.x = q.r * std::sin(phi);
    f.z = q.r * std::cos(phi);
  }
  rotatePair(f.z, f.y, -tilt);
  return f;
}

// hitsTriangle with the ends already turned into triangle i's frame.
int hitsTriangleFramed(const Level& level, int i, const Vec3& s, const Vec3& e, Vec3& point) {
  float heading = level.frameHeading[i], tilt = level.frameTilt[i];
  const Triangle& flat = level.flatTriangles[i];
  float height = flat.p0.y;
  if ((s.y > height && e.y > height) || (s.y < height && e.y < height)) return 0;
  if (s.y == e.y) return 0;
  float t = std::fabs(s.y - height) / std::fabs(s.y - e.y);
  Vec3 h{s.x + t * (e.x - s.x), height, s.z + t * (e.z - s.z)};
  if (!pointInTriangleXZ(h, flat.p0, flat.p1, flat.p2)) return 0;
  rotatePair(h.z, h.y, tilt);
  rotatePair(h.x, h.z, heading);
  point = h;
  return 1;
}

struct NoCounts {
  void listed() {}
  void sharedCell() {}
  void nearPlane() {}
  void exactTest() {}
  void hit() {}
};

struct Counting {
  TraceCounts& counts;
  void listed() { ++counts.listed; }
  void sharedCell() { ++counts.sharedCell; }
  void nearPlane() { ++counts.nearPlane; }
  void exactTest() { ++counts.exactTests; }
  void hit() { ++counts.hits; }
};

template <typename Counter>
struct Search {
  const Level& level;
  Counter counter;
  Vec3 s, e;
  PolarXZ ps{}, pe{};
  bool prepared = false;  // ps and pe computed
  // The ends turned into the frame of the last exact test, reused while the
  // next candidate has the very same angles (floors, parallel walls).
  bool framed = false;
  uint32_t framedHeading = 0, framedTilt = 0;
  Vec3 fs{}, fe{};
  double margin = 0;         // how far beyond the segment the exact test can reach
  float boxLo[3], boxHi[3];  // the segment's bounding box grown by the margin, rounded outward
  uint64_t mask = 0;         // the segment's cells
  int cellCount = 0;         // the mask's cells when there are at most four, else 0
  int cells[4];
  double ws[3], we[3];  // the ends in double
  double errS = 0, errE = 0;
  bool modelled = false;
  int best = -1;
  float bestDistance = 0;
  Vec3 bestPoint{};

  Search(const Level& l, Counter c, const Vec3& start, const Vec3& end) : level(l), counter(c), s(start), e(end) {
    ws[0] = s.x, ws[1] = s.y, ws[2] = s.z;
    we[0] = e.x, we[1] = e.y, we[2] = e.z;
    // Lengths bounded by sqrt(3) times the largest coordinate, which needs no root.
    double ls = 1.7320508075688773 * std::max({std::fabs(ws[0]), std::fabs(ws[1]), std::fabs(ws[2])});
    double le = 1.7320508075688773 * std::max({std::fabs(we[0]), std::fabs(we[1]), std::fabs(we[2])});
    bool finite = std::isfinite(ws[0] + ws[1] + ws[2] + we[0] + we[1] + we[2]);
    // False for anything not finite, and for levels whose own corners overflow.
    modelled = finite && ls < MODEL_LIMIT && le < MODEL_LIMIT && level.cornerReach < MODEL_LIMIT;
    errS = TURN_ERROR * ls + TINY_LENGTH;
    errE = TURN_ERROR * le + TINY_LENGTH;
    // A hit of the exact test lies within rounding of both the segment and
    // the triangle: of the ends' turns, and of the flattened corners' turns.
    margin = 4 * std::max(errS, errE) + 2 * TURN_ERROR * level.cornerReach + TINY_LENGTH;
    for (int k = 0; k < 3; ++k) {
      // Rounding to nearest moves by at most half a 32-bit step: widened by a whole one first.
      double lo = std::min(ws[k], we[k]) - margin, hi = std::max(ws[k], we[k]) + margin;
      boxLo[k] = static_cast<float>(lo - std::fabs(lo) * 0x1p-23 - 1e-37);
      boxHi[k] = static_cast<float>(hi + std::fabs(hi) * 0x1p-23 + 1e-37);
    }
  }

  // The segment's grown box misses the triangle's box.
  __attribute__((always_inline)) bool clearOfBox(const TriangleBox& b) const {
    return (boxLo[0] > b.hi[0]) | (boxHi[0] < b.lo[0]) | (boxLo[1] > b.hi[1]) | (boxHi[1] < b.lo[1]) |
           (boxLo[2] > b.hi[2]) | (boxHi[2] < b.lo[2]);
  }

  // The pre-tests answer true only when the exact test certainly rejects
  // triangle i, or certainly finds it no nearer than the best hit so far.
  // Both ends clearly on one side of the plane height: the cheap test that
  // settles nearly every candidate.
  bool clearOfPlane(int i, double& hs, double& he) const {
    const FramePlane& plane = level.framePlanes[i];
    hs = dot(plane.up, ws) - plane.height;
    he = dot(plane.up, we) - plane.height;
    return ((hs > errS) & (he > errE)) | ((hs < -errS) & (he < -errE));
  }

  // Near the plane: a crossing certainly outside the flattened triangle, or
  // certainly no nearer than the best hit so far.
  __attribute__((noinline)) bool nearPlaneButNotTaken(int i, double hs, double he) {
    const FramePlane& plane = level.framePlanes[i];
    counter.nearPlane();

    // Near a crossing: where does the 32-bit crossing lie, and how far off?
    double span = std::fabs(hs - he);
    double spanError = errS + errE;
    if (!(span > 4 * spanError)) return false;  // too flat to bound
    double t = std::fabs(hs) / span;
    double tError =
        2 * (errS + 2 * UNIT_ROUNDOFF * (std::fabs(hs) + errS) + t * (spanError + 2 * UNIT_ROUNDOFF * span)) / span +
        2 * UNIT_ROUNDOFF * t;
    const FrameSpan& frame = level.frameSpans[i];
    double sx = dot(frame.across, ws), sz = dot(frame.along, ws);
    double ex = dot(frame.across, we), ez = dot(frame.along, we);
    double hx = sx + t * (ex - sx), hz = sz + t * (ez - sz);
    double reach = std::max(std::fabs(ex - sx), std::fabs(ez - sz)) + spanError;
    double pointError = errS + t * spanError + tError * reach +
                        4 * UNIT_ROUNDOFF * (std::max(std::fabs(sx), std::fabs(sz)) + errS + reach * (1 + t)) +
                        TINY_LENGTH;

    // The three edge values of the inside test with their error bounds: the
    // exact test rejects when one is certainly positive and another certainly not.
    const double* c = frame.corners;
    double ax = c[0], az = c[1], bx = c[2], bz = c[3], cx = c[4], cz = c[5];
    double v1 = (ax - bx) * (bz - hz) - (az - bz) * (bx - hx);
    double v2 = (bx - cx) * (cz - hz) - (bz - cz) * (cx - hx);
    double v3 = (cx - ax) * (az - hz) - (ax - hx) * (cz - az);
    double m1 = frame.edgeSpan[0] *
                    (pointError + 8 * UNIT_ROUNDOFF * (std::max(std::fabs(bx - hx), std::fabs(bz - hz)) + pointError)) +
                TINY_AREA;
    double m2 = frame.edgeSpan[1] *
                    (pointError + 8 * UNIT_ROUNDOFF * (std::max(std::fabs(cx - hx), std::fabs(cz - hz)) + pointError)) +
                TINY_AREA;
    double m3 = frame.edgeSpan[2] *
                    (pointError + 8 * UNIT_ROUNDOFF * (std::max(std::fabs(ax - hx), std::fabs(az - hz)) + pointError)) +
                TINY_AREA;
    bool someOut = v1 < -m1 || v2 < -m2 || v3 < -m3;
    bool someIn = v1 > m1 || v2 > m2 || v3 > m3;
    if (someOut && someIn) return true;

    if (best < 0) return false;
    // The crossing back in level coordinates, turned back by two more pair
    // turns; a hit certainly beyond the best one is never taken.
    double x[3];
    for (int k = 0; k < 3; ++k) x[k] = hx * frame.across[k] + plane.height * plane.up[k] + hz * frame.along[k];
    double d[3] = {x[0] - ws[0], x[1] - ws[1], x[2] - ws[2]};
    double distance = std::sqrt(dot(d, d));
    double length = std::sqrt(dot(x, x));
    double lower = (distance - 1.5 * pointError - TURN_ERROR * (length + 1.5 * pointError) - TINY_LENGTH) *
                   (1 - 8 * UNIT_ROUNDOFF);
    return lower > bestDistance;
  }

  // Triangle i shares a cell with the segment.
  __attribute__((always_inline)) void visit(int i) {
    counter.sharedCell();
    if (modelled && clearOfBox(level.boxes[i])) return;
    visitNearBox(i);
  }

  __attribute__((noinline)) void visitNearBox(int i) {
    if (zeroArea(level, i)) return;
    if (modelled) {
      double hs, he;
      if (clearOfPlane(i, hs, he) || nearPlaneButNotTaken(i, hs, he)) return;
    }
    counter.exactTest();
    if (!prepared) {
      ps = polarOf(s);
      // A vertical segment's ends share their (x, z) pair, bit for bit.
      pe = (std::bit_cast<uint32_t>(e.x) == std::bit_cast<uint32_t>(s.x) &&
            std::bit_cast<uint32_t>(e.z) == std::bit_cast<uint32_t>(s.z))
               ? ps
               : polarOf(e);
      prepared = true;
    }
    float heading = level.frameHeading[i], tilt = level.frameTilt[i];
    uint32_t headingBits = std::bit_cast<uint32_t>(heading), tiltBits = std::bit_cast<uint32_t>(tilt);
    if (!framed || headingBits != framedHeading || tiltBits != framedTilt) {
      fs = turnIntoFrame(ps, s.y, heading, tilt);
      fe = turnIntoFrame(pe, e.y, heading, tilt);
      framed = true;
      framedHeading = headingBits;
      framedTilt = tiltBits;
    }
    Vec3 h;
    if (!hitsTriangleFramed(level, i, fs, fe, h)) return;
    counter.hit();
    float d = hitDistance(h, s);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
      bestPoint = h;
    }
  }

  void walkCell(int list, int cell) {
    uint32_t from = level.cellListStart[list * 64 + cell], to = level.cellListStart[list * 64 + cell + 1];
    for (uint32_t k = from; k < to; ++k) {
      counter.listed();
      const CellEntry& entry = level.cellEntries[k];
      counter.sharedCell();
      if (modelled && clearOfBox(entry.box)) continue;
      visitNearBox(entry.triangle);
    }
  }

  // The entries of a few cells' lists merged by triangle index, each once:
  // lists hold ascending indices, so this is the list's own order.
  void walkCells(int list) {
    const CellEntry* at[4];
    const CellEntry* end[4];
    int n = 0;
    for (int c = 0; c < cellCount; ++c) {
      at[n] = level.cellEntries + level.cellListStart[list * 64 + cells[c]];
      end[n] = level.cellEntries + level.cellListStart[list * 64 + cells[c] + 1];
      if (at[n] != end[n]) ++n;
    }
    while (n > 0) {
      int first = 0;
      for (int j = 1; j < n; ++j) {
        if (at[j]->triangle < at[first]->triangle) first = j;
      }
      const CellEntry& entry = *at[first];
      for (int j = n - 1; j >= 0; --j) {
        if (at[j]->triangle == entry.triangle && ++at[j] == end[j]) {
          at[j] = at[n - 1];
          end[j] = end[n - 1];
          --n;
        }
      }
      counter.listed();
      counter.sharedCell();
      if (modelled && clearOfBox(entry.box)) continue;
      visitNearBox(entry.triangle);
    }
  }

  void walk(int list) {
    if (cellCount == 1) return walkCell(list, cells[0]);
    if (cellCount > 1) return walkCells(list);
    const uint64_t* masks = level.listMasks[list];
    const uint16_t* indices = level.octantLists[list];
    int count = level.octantCounts[list];
    for (int k = 0; k < count; ++k) {
      counter.listed();
      if (masks[k] & mask) visit(indices[k]);
    }
  }

  void walkAll() {
    if (cellCount == 1) return walkCell(OCTANT_LISTS, cells[0]);
    if (cellCount > 1) return walkCells(OCTANT_LISTS);
    for (int i = 0; i < level.triangleCount; ++i) {
      counter.listed();
      uint64_t m = static_cast<uint64_t>(level.cellMasks[0][i]) | static_cast<uint64_t>(level.cellMasks[1][i]) << 32;
      if (m & mask) visit(i);
    }
  }
};

template <typename Counter>
void chooseAndWalk(const Level& level, const Vec3& s, const Vec3& e, Search<Counter>& search) {
  double margin = search.margin;
  auto side = [margin](float a, float b) {
    if (a > margin && b > margin) return 1;
    if (a < -margin && b < -margin) return -1;
    return 0;  // within reach of both sides
  };
  int ySide = side(s.y, e.y), xSide = side(s.x, e.x), zSide = side(s.z, e.z);

  // Cells by a multiplication where the grid divides: within a few roundoffs
  // of the division, far inside the margin.
  auto cellOf = [](double c, float extent, float scale) {
    if (scale == 0.0f) return 0;
    double k = (c + extent) * scale;
    if (!(k >= 1.0)) return 0;
    if (k >= 7.0) return 7;
    return static_cast<int>(k);
  };
  int c0 = cellOf(std::min(s.x, e.x) - margin, level.gridExtentX, level.cellScaleX);
  int c1 = cellOf(std::max(s.x, e.x) + margin, level.gridExtentX, level.cellScaleX);
  int r0 = cellOf(std::min(s.z, e.z) - margin, level.gridExtentZ, level.cellScaleZ);
  int r1 = cellOf(std::max(s.z, e.z) + margin, level.gridExtentZ, level.cellScaleZ);
  uint64_t rowBits = ((2u << c1) - 1) & ~((1u << c0) - 1);
  for (int row = r0; row <= r1; ++row) search.mask |= rowBits << (8 * row);
  if ((c1 - c0 + 1) * (r1 - r0 + 1) <= 4) {
    for (int row = r0; row <= r1; ++row) {
      for (int column = c0; column <= c1; ++column) search.cells[search.cellCount++] = column + 8 * row;
    }
  }

  if (ySide != 0 && xSide != 0 && zSide != 0) {
    int o = (ySide < 0 ? 4 : 0) + (xSide < 0 ? 2 : 0) + (zSide < 0 ? 1 : 0);
    search.walk(o);
    search.walk(o <= 3 ? 8 : 9);
    search.walk(10);
  } else if (ySide > 0) {
    for (int list : {0, 1, 2, 3, 8, 10}) search.walk(list);
  } else if (ySide < 0) {
    for (int list : {4, 5, 6, 7, 9, 10}) search.walk(list);
  } else if (xSide != 0 && zSide != 0) {
    // Ends on both sides of y = 0 in one quadrant: the start's octant first.
    int quadrant = (xSide < 0 ? 2 : 0) + (zSide < 0 ? 1 : 0);
    int first = (s.y < 0 ? 4 : 0) + quadrant;
    search.walk(first);
    search.walk(first ^ 4);
    search.walk(8);
    search.walk(9);
    search.walk(10);
  } else {
    search.walkAll();
  }
}

template <typename Counter>
int trace(int slot, const Vec3& start, const Vec3& end, int* triangle, Vec3* point, Counter counter) {
  if (!validSlot(slot)) return 0;
  const Level& level = levelTable.slots[slot];
  if (!level.loaded) return 0;
  const Vec3& o = level.origin;
  Vec3 s{start.x - o.x, start.y - o.y, start.z - o.z};
  Vec3 e{end.x - o.x, end.y - o.y, end.z - o.z};
  if (!finiteEnds(s, e)) return 0;
  Search<Counter> search(level, counter, s, e);
  if (!search.modelled) {
    // Coordinates beyond what the pre-tests model: every triangle, exactly.
    search.mask = ~uint64_t{0};
    search.walkAll();
  } else {
    chooseAndWalk(level, s, e, search);
  }

  if (search.best < 0) return 0;
  if (triangle) *triangle = search.best;
  if (point) *point = {search.bestPoint.x + o.x, search.bestPoint.y + o.y, search.bestPoint.z + o.z};
  return 1;
}

}  // namespace

int segmentHitsTriangle(int slot, int i, const Vec3& s, const Vec3& e, Vec3* point) {
  if (!validSlot(slot)) return 0;
  const Level& level = levelTable.slots[slot];
  if (i < 0 || i >= level.triangleCount) return 0;
  return hitsTriangle(level, i, s, e, point);
}

int traceSegment(int slot, const Vec3& start, const Vec3& end, int* triangle, Vec3* point) {
  return trace(slot, start, end, triangle, point, NoCounts{});
}

int traceSegmentCounted(int slot, const Vec3& start, const Vec3& end, int* triangle, Vec3* point, TraceCounts& counts) {
  ++counts.queries;
  return trace(slot, start, end, triangle, point, Counting{counts});
}
