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
// Beyond this many fine cells the walks over whole lists cost less.
constexpr int FINE_CELLS_GATHERED = 16;
constexpr int FINE_CANDIDATES = 256;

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

// The heading turn of an end's (x, z) pair; the tilt turn follows with its height.
void turnHeading(const PolarXZ& q, float heading, float& x, float& z) {
  x = q.x;
  z = q.z;
  if (!q.zero) {
    float phi = q.phi + -heading;
    x = q.r * std::sin(phi);
    z = q.r * std::cos(phi);
  }
}

Vec3 turnTilt(float x, float z, float y, float tilt) {
  Vec3 f{x, y, z};
  rotatePair(f.z, f.y, -tilt);
  return f;
}

// hitsTriangle's crossing with the ends already turned into triangle i's
// frame, still in that frame (the turns back into level coordinates follow).
int crossesFlatTriangle(const Level& level, int i, const Vec3& s, const Vec3& e, Vec3& h) {
  const Triangle& flat = level.flatTriangles[i];
  float height = flat.p0.y;
  if ((s.y > height && e.y > height) || (s.y < height && e.y < height)) return 0;
  if (s.y == e.y) return 0;
  float t = std::fabs(s.y - height) / std::fabs(s.y - e.y);
  h = {s.x + t * (e.x - s.x), height, s.z + t * (e.z - s.z)};
  return pointInTriangleXZ(h, flat.p0, flat.p1, flat.p2);
}

bool sameBits(const Vec3& a, const Vec3& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

struct NoCounts {
  void listed() {}
  void sharedCell() {}
  void nearBox() {}
  void nearPlane() {}
  void exactTest() {}
  void hit() {}
};

struct Counting {
  TraceCounts& counts;
  void listed() { ++counts.listed; }
  void sharedCell() { ++counts.sharedCell; }
  void nearBox() { ++counts.nearBox; }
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
  bool vertical = false;  // the ends share their (x, z) pair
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
  uint32_t bestHeading = 0, bestTilt = 0;  // the best hit's frame angles
  Vec3 bestFramed{};                       // and its crossing in that frame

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
      counter.nearBox();
      double hs, he;
      if (clearOfPlane(i, hs, he) || nearPlaneButNotTaken(i, hs, he)) return;
    }
    counter.exactTest();
    if (!prepared) {
      ps = polarOf(s);
      // A vertical segment's ends share their (x, z) pair, bit for bit, and
      // so their heading turns.
      vertical = std::bit_cast<uint32_t>(e.x) == std::bit_cast<uint32_t>(s.x) &&
                 std::bit_cast<uint32_t>(e.z) == std::bit_cast<uint32_t>(s.z);
      pe = vertical ? ps : polarOf(e);
      prepared = true;
    }
    float heading = level.frameHeading[i], tilt = level.frameTilt[i];
    uint32_t headingBits = std::bit_cast<uint32_t>(heading), tiltBits = std::bit_cast<uint32_t>(tilt);
    if (!framed || headingBits != framedHeading || tiltBits != framedTilt) {
      float sx, sz, ex, ez;
      turnHeading(ps, heading, sx, sz);
      if (vertical) {
        ex = sx;
        ez = sz;
      } else {
        turnHeading(pe, heading, ex, ez);
      }
      fs = turnTilt(sx, sz, s.y, tilt);
      fe = turnTilt(ex, ez, e.y, tilt);
      framed = true;
      framedHeading = headingBits;
      framedTilt = tiltBits;
    }
    Vec3 h;
    if (!crossesFlatTriangle(level, i, fs, fe, h)) return;
    counter.hit();
    // The best hit's very crossing in the very same frame turns back to the
    // same point at the same distance, where the first one met stays.
    if (best >= 0 && headingBits == bestHeading && tiltBits == bestTilt && sameBits(h, bestFramed)) return;
    const Vec3 framedCrossing = h;
    rotatePair(h.z, h.y, tilt);
    rotatePair(h.x, h.z, heading);
    float d = hitDistance(h, s);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
      bestPoint = h;
      bestHeading = headingBits;
      bestTilt = tiltBits;
      bestFramed = framedCrossing;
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

  // The same candidates as the walks over lists, in the same order, from
  // the fine cells the grown box reaches: each triangle of a chosen list
  // sharing a cell with the segment whose box reaches the grown box, ordered
  // by its list's place among the lists, then by index (listCount 0: every
  // triangle, by index). False, having visited nothing, when the box reaches
  // too many fine cells or more candidates than fit.
  bool walkFine(const int* lists, int listCount) {
    if (!level.fineUsable) return false;
    const int f0 = fineColumn(level, boxLo[0]), f1 = fineColumn(level, boxHi[0]);
    const int g0 = fineRow(level, boxLo[2]), g1 = fineRow(level, boxHi[2]);
    if ((f1 - f0 + 1) * (g1 - g0 + 1) > FINE_CELLS_GATHERED) return false;
    int rank[OCTANT_LISTS];
    for (int l = 0; l < OCTANT_LISTS; ++l) rank[l] = listCount == 0 ? 0 : -1;
    for (int k = 0; k < listCount; ++k) rank[lists[k]] = k;
    uint32_t keys[FINE_CANDIDATES];
    int n = 0;
    for (int row = g0; row <= g1; ++row) {
      for (int column = f0; column <= f1; ++column) {
        const int f = column + FINE_SIDE * row;
        for (uint32_t k = level.fineStart[f]; k < level.fineStart[f + 1]; ++k) {
          const FineEntry& entry = level.fineEntries[k];
          counter.listed();
          if (rank[entry.list] < 0) continue;
          const int i = entry.triangle;
          const uint64_t cells =
              static_cast<uint64_t>(level.cellMasks[0][i]) | static_cast<uint64_t>(level.cellMasks[1][i]) << 32;
          if (!(cells & mask)) continue;
          counter.sharedCell();
          if (clearOfBox(entry.box)) continue;
          if (n == FINE_CANDIDATES) return false;
          keys[n++] = static_cast<uint32_t>(rank[entry.list]) << 16 | static_cast<uint32_t>(i);
        }
      }
    }
    for (int k = 1; k < n; ++k) {
      const uint32_t key = keys[k];
      int j = k;
      for (; j > 0 && keys[j - 1] > key; --j) keys[j] = keys[j - 1];
      keys[j] = key;
    }
    for (int k = 0; k < n; ++k) {
      if (k > 0 && keys[k] == keys[k - 1]) continue;  // reached from several fine cells
      visitNearBox(static_cast<int>(keys[k] & 0xffff));
    }
    return true;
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
  // cellOf gives 0 to 7: the shift is at most 56.
  for (int row = r0; row <= r1; ++row)
    search.mask |= rowBits << (8 * row);  // NOLINT(clang-analyzer-core.UndefinedBinaryOperatorResult)
  if ((c1 - c0 + 1) * (r1 - r0 + 1) <= 4) {
    for (int row = r0; row <= r1; ++row) {
      for (int column = c0; column <= c1; ++column) search.cells[search.cellCount++] = column + 8 * row;
    }
  }

  // The lists to walk, in order; none for every triangle in index order.
  int lists[6];
  int listCount = 0;
  auto take = [&](std::initializer_list<int> chosen) {
    for (int list : chosen) lists[listCount++] = list;
  };
  if (ySide != 0 && xSide != 0 && zSide != 0) {
    int o = (ySide < 0 ? 4 : 0) + (xSide < 0 ? 2 : 0) + (zSide < 0 ? 1 : 0);
    take({o, o <= 3 ? 8 : 9, 10});
  } else if (ySide > 0) {
    take({0, 1, 2, 3, 8, 10});
  } else if (ySide < 0) {
    take({4, 5, 6, 7, 9, 10});
  } else if (xSide != 0 && zSide != 0) {
    // Ends on both sides of y = 0 in one quadrant: the start's octant first.
    int quadrant = (xSide < 0 ? 2 : 0) + (zSide < 0 ? 1 : 0);
    int first = (s.y < 0 ? 4 : 0) + quadrant;
    take({first, first ^ 4, 8, 9, 10});
  }
  if (search.walkFine(lists, listCount)) return;
  if (listCount == 0) return search.walkAll();
  for (int k = 0; k < listCount; ++k) search.walk(lists[k]);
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
