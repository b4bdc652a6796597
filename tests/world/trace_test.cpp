#include "world/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/world/world_fixtures.h"
#include "world/collision.h"
#include "world/trace_reference.h"
#include "world/vector.h"

namespace {

const Triangle FLOOR{{-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}};
const Triangle FLOOR2{{10, 0, 10}, {10, 0, -10}, {-10, 0, 10}};

class TraceTest : public ::testing::Test {
 protected:
  void TearDown() override { clearLevel(0); }
};

TEST_F(TraceTest, UnloadedSlotNeverHitsAndLeavesOutputs) {
  clearLevel(0);
  int triangle = 42;
  Vec3 point{1, 2, 3};
  EXPECT_EQ(traceSegment(0, {0, 10, 0}, {0, -10, 0}, &triangle, &point), 0);
  EXPECT_EQ(traceSegment(1, {0, 10, 0}, {0, -10, 0}, &triangle, &point), 0);
  EXPECT_EQ(traceSegmentBruteForce(0, {0, 10, 0}, {0, -10, 0}, &triangle, &point), 0);
  EXPECT_EQ(triangle, 42);
  EXPECT_EQ(point.y, 2.0f);
}

TEST_F(TraceTest, SegmentCases) {
  ASSERT_EQ(loadTriangles({FLOOR, FLOOR2}), 1);
  struct Case {
    const char* name;
    Vec3 start, end;
    int hit;
    int triangle;
    Vec3 point;
  } cases[] = {
      {"vertical placement probe", {-3, 1000, -4}, {-3, -1000, -4}, 1, 0, {-3, 0, -4}},
      {"probe over the other half", {4, 1000, 5}, {4, -1000, 5}, 1, 1, {4, 0, 5}},
      {"upward from below", {-3, -5, -4}, {-3, 5, -4}, 1, 0, {-3, 0, -4}},
      {"zero length on the floor", {-3, 0, -4}, {-3, 0, -4}, 0, 0, {}},
      {"zero length above it", {-3, 1, -4}, {-3, 1, -4}, 0, 0, {}},
      {"parallel above", {-3, 1, -4}, {3, 1, -4}, 0, 0, {}},
      {"lying in the plane", {-3, 0, -4}, {-1, 0, -4}, 0, 0, {}},
      {"short of the plane", {-3, 2, -4}, {-3, 0.001f, -4}, 0, 0, {}},
      {"beside the floor", {30, 10, 0}, {30, -10, 0}, 0, 0, {}},
      {"slanted through", {-5, 2, -5}, {-3, -2, -5}, 1, 0, {-4, 0, -5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int triangle = -7;
    Vec3 point{99, 99, 99};
    ASSERT_EQ(traceSegment(0, c.start, c.end, &triangle, &point), c.hit);
    if (!c.hit) {
      EXPECT_EQ(triangle, -7);
      EXPECT_EQ(point.x, 99.0f);
      continue;
    }
    EXPECT_EQ(triangle, c.triangle);
    EXPECT_NEAR(point.x, c.point.x, 1e-4f);
    EXPECT_NEAR(point.y, c.point.y, 1e-4f);
    EXPECT_NEAR(point.z, c.point.z, 1e-4f);
    EXPECT_EQ(traceSegment(0, c.start, c.end, nullptr, nullptr), 1);  // a hit with no outputs
  }
}

TEST_F(TraceTest, AnEndExactlyAtThePlaneHeightIsTheHit) {
  // A ceiling face (seen from below), whose frame turns by 0: heights in the
  // frame then match the plane height exactly for points like (x, 0, -5).
  ASSERT_EQ(loadTriangles({{{0, 0, -5}, {10, 0, -15}, {10, 0, 5}}}), 1);
  const Level& level = levelTable.slots[0];
  ASSERT_EQ(level.frameTilt[0], 0.0f);
  const float height = level.flatTriangles[0].p0.y;
  Vec3 on{};
  bool found = false;
  for (int i = 1; i < 1000 && !found; ++i) {
    Vec3 p{0.01f * static_cast<float>(i), 0, -5}, f = p;
    rotateHeadingTilt(f, -level.frameHeading[0], -level.frameTilt[0]);
    if (f.y == height) on = p, found = true;
  }
  ASSERT_TRUE(found);
  // t is measured from the start: starting there is a hit at distance 0 ...
  Vec3 h;
  ASSERT_EQ(traceSegment(0, on, {on.x, -2, on.z}, nullptr, &h), 1);
  EXPECT_NEAR(hitDistance(h, on), 0.0f, 1e-5f);
  // ... and ending there is a hit at the end.
  ASSERT_EQ(traceSegment(0, {on.x, 2, on.z}, on, nullptr, &h), 1);
  EXPECT_NEAR(hitDistance(h, on), 0.0f, 1e-5f);
  // A hair short of it in the frame, no hit.
  EXPECT_EQ(traceSegment(0, {on.x, 2, on.z}, {on.x, 1e-5f, on.z}, nullptr, &h), 0);
}

TEST_F(TraceTest, CrossingOnAnEdgeOrCornerMisses) {
  // The two floor halves share the diagonal from (-10, 0, 10) to (10, 0, -10).
  ASSERT_EQ(loadTriangles({FLOOR}), 1);
  int triangle = -1;
  EXPECT_EQ(traceSegment(0, {-10, 5, -10}, {-10, -5, -10}, &triangle, nullptr), 0);  // corner
  EXPECT_EQ(traceSegment(0, {-10, 5, 0}, {-10, -5, 0}, &triangle, nullptr), 0);      // edge x = -10
  EXPECT_EQ(traceSegment(0, {-9.99f, 5, 0}, {-9.99f, -5, 0}, &triangle, nullptr), 1);
}

// Faces whose corners coincide or lie on one line: no plane, normal (0, 0, 0).
// Segments through them, along them and anywhere near them.
struct ZeroAreaFace {
  const char* name;
  Triangle face;
};
const ZeroAreaFace ZERO_AREA_FACES[] = {
    {"three corners at one point", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
    {"two corners at one point", {{1, 2, 3}, {1, 2, 3}, {6, 2, 3}}},
    {"on a line along x", {{-4, 2, 3}, {1, 2, 3}, {6, 2, 3}}},
    {"on a vertical line", {{5, -3, 5}, {5, 1, 5}, {5, 8, 5}}},
    {"on a slanted line, middle corner last", {{0, 0, 0}, {4, 2, 6}, {2, 1, 3}}},
    {"a corner so far out the normal overflows", {{0, 0, 0}, {1, 1, 1e20f}, {2, 0, 1}}},
};

TEST_F(TraceTest, ZeroAreaFacesAreNeverHit) {
  const Vec3 segments[][2] = {
      {{5, 10, 5}, {5, -10, 5}},  // vertical, beside the faces
      {{1, 10, 3}, {1, -10, 3}},  // vertical through (1, 2, 3)
      {{-9, 2, 3}, {9, 2, 3}},    // along the line y = 2, z = 3
      {{1, 2, -9}, {1, 2, 9}},    // across it at (1, 2, 3)
      {{2, 9, 3}, {2, -9, 3}},    // down through the line
      {{5, 1, -9}, {5, 1, 9}},    // across the vertical line
      {{-1, -1, -1}, {5, 3, 7}},  // along the slanted line
      {{2, 1, -6}, {2, 1, 12}},   // across it at (2, 1, 3)
      {{0.5f, 9, 0.5f}, {0.5f, -9, 0.5f}},
  };
  for (const ZeroAreaFace& c : ZERO_AREA_FACES) {
    SCOPED_TRACE(c.name);
    // Alone, and above a floor that is then what every downward segment meets.
    for (bool withFloor : {false, true}) {
      std::vector<Triangle> level = {c.face};
      if (withFloor) level.push_back({{-40, -15, -40}, {-40, -15, 60}, {60, -15, -40}});
      ASSERT_EQ(loadTriangles(level), 1);
      const Vec3& n = levelTable.slots[0].normals[0];
      ASSERT_TRUE(n.x == 0 && n.y == 0 && n.z == 0);
      for (const auto& seg : segments) {
        Vec3 s = seg[0], e = seg[1];
        SCOPED_TRACE(testing::Message() << "(" << s.x << "," << s.y << "," << s.z << ") - (" << e.x << "," << e.y << ","
                                        << e.z << ")" << (withFloor ? " over a floor" : ""));
        Vec3 h;
        EXPECT_EQ(segmentHitsTriangle(0, 0, s, e, &h), 0);
        int ta = -1, tb = -1;
        traceSegment(0, s, e, &ta, nullptr);
        traceSegmentBruteForce(0, s, e, &tb, nullptr);
        EXPECT_NE(ta, 0);
        EXPECT_NE(tb, 0);
        // Extended far past both ends, down through the floor: only the floor.
        Vec3 far{s.x, -30, s.z};
        ta = -1, tb = -1;
        int a = traceSegment(0, {s.x, 30, s.z}, far, &ta, nullptr);
        int b = traceSegmentBruteForce(0, {s.x, 30, s.z}, far, &tb, nullptr);
        EXPECT_EQ(a, withFloor ? 1 : 0);
        EXPECT_EQ(b, a);
        if (withFloor) {
          EXPECT_EQ(ta, 1);
          EXPECT_EQ(tb, 1);
        }
      }
    }
  }
}

TEST_F(TraceTest, ASegmentWithAnEndNotFiniteNeverHits) {
  ASSERT_EQ(loadTriangles({FLOOR, FLOOR2}), 1);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vec3 start, end;
  } cases[] = {
      {"down to minus infinity", {-3, 5, -4}, {-3, -inf, -4}}, {"from plus infinity", {-3, inf, -4}, {-3, -5, -4}},
      {"end not a number in y", {-3, 5, -4}, {-3, nan, -4}},   {"start not a number in x", {nan, 5, -4}, {-3, -5, -4}},
      {"end infinite across", {-3, 5, -4}, {inf, -5, -4}},     {"start infinite in z", {-3, 5, -inf}, {-3, -5, -4}},
      {"both ends infinite", {-3, inf, -4}, {-3, -inf, -4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int triangle = -7;
    Vec3 point{99, 99, 99};
    EXPECT_EQ(traceSegment(0, c.start, c.end, &triangle, &point), 0);
    EXPECT_EQ(traceSegmentBruteForce(0, c.start, c.end, &triangle, &point), 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(segmentHitsTriangle(0, i, c.start, c.end, &point), 0) << i;
    EXPECT_EQ(triangle, -7);
    EXPECT_EQ(point.x, 99.0f);
  }
}

TEST_F(TraceTest, OfDuplicatesTheFirstInSearchOrderIsReported) {
  ASSERT_EQ(loadTriangles({FLOOR2, FLOOR, FLOOR}), 1);
  int triangle = -1;
  ASSERT_EQ(traceSegment(0, {-3, 10, -4}, {-3, -10, -4}, &triangle, nullptr), 1);
  EXPECT_EQ(triangle, 1);
}

// Two floors sharing a corner and their plane, one inside an octant (list 0)
// and one reaching over several (list 8): a segment through both meets them
// at the very same point, and the one met first in the search order is
// reported: the earlier list's, whatever the indices, or where the ends lie
// across every axis plane (when every triangle is walked) the lower index.
// Segments short and long, so that both ways of gathering candidates are taken.
TEST_F(TraceTest, OfFloorsMetAtOnePointTheFirstInSearchOrderWins) {
  const Triangle inOctant{{2, 7, 2}, {2, 7, 40}, {40, 7, 2}};
  const Triangle acrossOctants{{2, 7, 2}, {-30, 7, 60}, {60, 7, -30}};
  struct Case {
    const char* name;
    Vec3 start, end;
    int byIndex;  // 1 where every triangle is walked in index order
  } cases[] = {
      {"short probe above y = 0", {5, 8, 5}, {5, 6, 5}, 0},
      {"probe across y = 0", {5, 20, 5}, {5, -20, 5}, 0},
      {"long segment above y = 0", {-50, 30, -40}, {30, 1, 30}, 0},
      {"long segment across every axis plane", {-50, 30, -40}, {30, -1, 30}, 1},
  };
  for (int inOctantFirst = 0; inOctantFirst < 2; ++inOctantFirst) {
    if (inOctantFirst)
      ASSERT_EQ(loadTriangles({inOctant, acrossOctants}), 1);
    else
      ASSERT_EQ(loadTriangles({acrossOctants, inOctant}), 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inOctantFirst ? ", in-octant floor listed first" : ", listed second"));
      Vec3 a, b;
      ASSERT_EQ(segmentHitsTriangle(0, 0, c.start, c.end, &a), 1);
      ASSERT_EQ(segmentHitsTriangle(0, 1, c.start, c.end, &b), 1);
      ASSERT_EQ(hitDistance(a, c.start), hitDistance(b, c.start));  // a true tie
      int triangle = -1;
      ASSERT_EQ(traceSegment(0, c.start, c.end, &triangle, nullptr), 1);
      EXPECT_EQ(triangle, c.byIndex ? 0 : (inOctantFirst ? 0 : 1));
    }
  }
}

TEST_F(TraceTest, NearerOfTwoWallsWhateverTheirOrder) {
  auto wall = [](float x) { return Triangle{{x, -10, -10}, {x, 10, -10}, {x, 0, 10}}; };
  struct Case {
    const char* name;
    std::vector<Triangle> walls;
    Vec3 start, end;
    int triangle;
    float x;
  } cases[] = {
      {"far wall first", {wall(5), wall(2)}, {0, 1, 0}, {10, 1, 0}, 1, 2},
      {"near wall first", {wall(2), wall(5)}, {0, 1, 0}, {10, 1, 0}, 0, 2},
      {"coming back", {wall(2), wall(5)}, {10, 1, 0}, {0, 1, 0}, 1, 5},
      // One wall is in list 0, the one across y = 0 in list 10; the later list holds the nearer.
      {"across lists", {{{5, 0.5f, 0.5f}, {5, 10, 0.5f}, {5, 5, 10}}, wall(-1)}, {-3, 1, 1}, {10, 1, 1}, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(loadTriangles(c.walls), 1);
    int triangle = -1;
    Vec3 point{};
    ASSERT_EQ(traceSegment(0, c.start, c.end, &triangle, &point), 1);
    EXPECT_EQ(triangle, c.triangle);
    EXPECT_NEAR(point.x, c.x, 1e-5f);
  }
}

TEST_F(TraceTest, OriginMovesQueriesAndHits) {
  ASSERT_EQ(loadTriangles({FLOOR}), 1);
  levelTable.slots[0].origin = {100, 50, 0};
  Vec3 point;
  ASSERT_EQ(traceSegment(0, {97, 60, -4}, {97, 40, -4}, nullptr, &point), 1);
  EXPECT_NEAR(point.x, 97.0f, 1e-4f);
  EXPECT_NEAR(point.y, 50.0f, 1e-4f);
  EXPECT_EQ(traceSegment(0, {-3, 10, -4}, {-3, -10, -4}, nullptr, nullptr), 0);
}

TEST_F(TraceTest, ExactTestTurnsTheHitBackIntoLevelCoordinates) {
  // A slanted face: the hit lies on its plane and on the segment.
  Triangle slope{{0, 0, 0}, {0, 10, 10}, {10, 0, 0}};
  ASSERT_EQ(loadTriangles({slope}), 1);
  Vec3 h;
  ASSERT_EQ(segmentHitsTriangle(0, 0, {3, 20, 5}, {3, -20, 5}, &h), 1);
  EXPECT_NEAR(h.x, 3.0f, 1e-4f);
  EXPECT_NEAR(h.y, 5.0f, 1e-4f);
  EXPECT_NEAR(h.z, 5.0f, 1e-4f);
  EXPECT_EQ(segmentHitsTriangle(0, 1, {3, 20, 5}, {3, -20, 5}, &h), 0);  // no such triangle
}

// The key property: the lists, masks and pre-tests lose no triangle and
// change no answer. Compared with the plain loop: the same hit flag, point and
// distance, and the same triangle unless two are met at the same distance.
std::string candidateInfo(const Vec3& s, const Vec3& e, int i) {
  const Level& level = levelTable.slots[0];
  int list = -1;
  for (int l = 0; l < OCTANT_LISTS; ++l)
    for (int k = 0; k < level.octantCounts[l]; ++k)
      if (level.octantLists[l][k] == i) list = l;
  uint32_t low, high;
  markSegmentCells(0, s, e, low, high);
  bool shares = (low & level.cellMasks[0][i]) | (high & level.cellMasks[1][i]);
  char text[200];
  std::snprintf(text, sizeof text, " [triangle %d in list %d, octants %d %d, shares a cell %d]", i, list, octantOf(s),
                octantOf(e), shares);
  return text;
}

// Equal, or both not a number (what an overflowing exact test gives).
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void expectSameAsBruteForce(const Vec3& s, const Vec3& e, int& hits) {
  int ta = -1, tb = -1;
  Vec3 pa{}, pb{};
  int a = traceSegment(0, s, e, &ta, &pa);
  int b = traceSegmentBruteForce(0, s, e, &tb, &pb);
  ASSERT_EQ(a, b) << "segment (" << s.x << "," << s.y << "," << s.z << ") - (" << e.x << "," << e.y << "," << e.z << ")"
                  << candidateInfo(s, e, tb);
  if (!a) return;
  ++hits;
  for (int t : {ta, tb}) {
    const Vec3& n = levelTable.slots[0].normals[t];
    ASSERT_FALSE(n.x == 0 && n.y == 0 && n.z == 0) << "hit on zero-area triangle " << t << candidateInfo(s, e, t);
  }
  float da = hitDistance(pa, s), db = hitDistance(pb, s);
  ASSERT_TRUE(same(da, db)) << da << " vs " << db << candidateInfo(s, e, ta) << candidateInfo(s, e, tb);
  if (ta == tb) {
    ASSERT_TRUE(same(pa.x, pb.x) && same(pa.y, pb.y) && same(pa.z, pb.z));
  } else {
    Vec3 h;
    ASSERT_EQ(segmentHitsTriangle(0, ta, s, e, &h), 1);
    ASSERT_TRUE(same(hitDistance(h, s), db));
  }
}

// A point of triangle i by barycentric weights, computed in 32 bits as a
// caller would: on the plane up to rounding, which is what the cases near a
// plane are for.
Vec3 pointOn(const Triangle& t, float u, float v) {
  float w = 1 - u - v;
  return {w * t.p0.x + u * t.p1.x + v * t.p2.x, w * t.p0.y + u * t.p1.y + v * t.p2.y,
          w * t.p0.z + u * t.p1.z + v * t.p2.z};
}

void runProperty(uint32_t seed, int segments, float reach) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0, 1), coord(-reach, reach);
  const Level& level = levelTable.slots[0];
  int hits = 0;
  for (int n = 0; n < segments; ++n) {
    Vec3 s{coord(rng), coord(rng) * 0.2f, coord(rng)}, e;
    const Triangle& t = level.triangles[rng() % level.triangleCount];
    const Vec3& normal = level.normals[&t - level.triangles];
    switch (n % 8) {
      case 0:  // anywhere to anywhere
        e = {coord(rng), coord(rng) * 0.2f, coord(rng)};
        break;
      case 1:  // vertical probe
        s = {s.x, 1000, s.z};
        e = {s.x, -1000, s.z};
        break;
      case 2:  // ending on a plane, or just off it
      case 3: {
        float u = unit(rng), v = unit(rng) * (1 - u);
        e = pointOn(t, u, v);
        if (n % 8 == 3) {
          float step = std::nextafter(1.0f, 2.0f) - 1.0f;
          float k = static_cast<float>(static_cast<int>(rng() % 9) - 4) * step *
                    std::max({std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)});
          e = {e.x + k * normal.x, e.y + k * normal.y, e.z + k * normal.z};
        }
        if (rng() % 2) std::swap(s, e);
        break;
      }
      case 4: {  // through a corner or along an edge
        Vec3 c = (rng() % 2) ? t.p0 : pointOn(t, 0.5f, 0.0f);
        e = {2 * c.x - s.x, 2 * c.y - s.y, 2 * c.z - s.z};
        break;
      }
      case 5: {  // lying in a plane
        e = pointOn(t, unit(rng), 0.0f);
        s = pointOn(t, 0.0f, unit(rng));
        break;
      }
      case 6:  // short ground probe
        e = {s.x, s.y - 2, s.z};
        break;
      default: {  // horizontal feeler
        float heading = unit(rng) * 6.283f;
        e = {s.x + 30 * std::sin(heading), s.y, s.z + 30 * std::cos(heading)};
        break;
      }
    }
    expectSameAsBruteForce(s, e, hits);
    if (testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(hits, segments / 10);  // the segments do meet the level
}

TEST_F(TraceTest, AgreesWithTheBruteForceLoopOnTheTown) {
  ASSERT_EQ(loadTriangles(townTriangles()), 1);
  runProperty(11, 3000, 420);
}

TEST_F(TraceTest, AgreesWithTheBruteForceLoopOnTriangleSoups) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-60, 60), small(-3, 3);
    std::vector<Triangle> soup;
    for (int i = 0; i < 300; ++i) {
      Vec3 c{coord(rng), coord(rng), coord(rng)};
      switch (i % 5) {
        case 0:  // large and anywhere
          soup.push_back({c, {coord(rng), coord(rng), coord(rng)}, {coord(rng), coord(rng), coord(rng)}});
          break;
        case 1:  // horizontal at a shared height
          soup.push_back({{c.x, 0, c.z}, {c.x + small(rng), 0, c.z + 5}, {c.x + 5, 0, c.z + small(rng)}});
          break;
        case 2:  // vertical wall
          soup.push_back({c, {c.x, c.y + 8, c.z}, {c.x + small(rng), c.y, c.z + 6}});
          break;
        case 3:  // a sliver
          soup.push_back({c, {c.x + 9, c.y + 1, c.z + 4}, {c.x + 18, c.y + 2.0001f, c.z + 8}});
          break;
        default:  // a duplicate of an earlier one
          soup.push_back(soup[rng() % soup.size()]);
          break;
      }
    }
    // Faces of zero area, moved to where the segments go, among the rest.
    for (const ZeroAreaFace& z : ZERO_AREA_FACES) {
      Vec3 c{coord(rng), coord(rng) * 0.2f, coord(rng)};
      Triangle t = z.face;
      for (Vec3* p : {&t.p0, &t.p1, &t.p2}) *p = {p->x + c.x, p->y + c.y, p->z + c.z};
      for (int copy = 0; copy < 5; ++copy) soup.insert(soup.begin() + rng() % soup.size(), t);
    }
    ASSERT_EQ(loadTriangles(soup), 1);
    runProperty(seed * 101, 1500, 70);
    if (HasFatalFailure()) return;
  }
}

// The search as the candidate rule states it, step for step: lists by the
// octants of the two ends, the segment's cells by markSegmentCells, the
// exact test on each candidate sharing a cell, the nearest kept and the first
// of equal distances.
int traceByTheRule(const Vec3& s, const Vec3& e, int* triangle, Vec3* point) {
  const Level& level = levelTable.slots[0];
  int oA = octantOf(s), oB = octantOf(e);
  uint32_t low, high;
  markSegmentCells(0, s, e, low, high);
  std::vector<int> order;
  auto list = [&](int l) {
    order.insert(order.end(), level.octantLists[l], level.octantLists[l] + level.octantCounts[l]);
  };
  if (oA == oB) {
    list(oA);
    list(oA <= 3 ? 8 : 9);
    list(10);
  } else if (oA <= 3 && oB <= 3) {
    for (int l : {0, 1, 2, 3, 8, 10}) list(l);
  } else if (oA >= 4 && oB >= 4) {
    for (int l : {4, 5, 6, 7, 9, 10}) list(l);
  } else if (oA % 4 == oB % 4) {
    for (int l : {oA, oB, 8, 9, 10}) list(l);
  } else {
    for (int i = 0; i < level.triangleCount; ++i) order.push_back(i);
  }
  int best = -1;
  float bestDistance = 0;
  Vec3 bestPoint{};
  for (int i : order) {
    if (!((level.cellMasks[0][i] & low) | (level.cellMasks[1][i] & high))) continue;
    Vec3 h;
    if (!segmentHitsTriangle(0, i, s, e, &h)) continue;
    float d = hitDistance(h, s);
    if (best < 0 || d < bestDistance) best = i, bestDistance = d, bestPoint = h;
  }
  if (best < 0) return 0;
  *triangle = best;
  *point = bestPoint;
  return 1;
}

// Whether every coordinate of both ends lies well clear of the octant planes
// and of the grid lines, where rounding cannot decide a list or a cell.
bool clearOfBorders(const Vec3& s, const Vec3& e) {
  const Level& level = levelTable.slots[0];
  float reach =
      std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z), std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)});
  double margin = 1e-3 * (reach + level.cornerReach) + 1e-3;
  float wx = level.gridExtentX / 4, wz = level.gridExtentZ / 4;
  for (const Vec3* p : {&s, &e}) {
    if (std::fabs(p->x) < margin || std::fabs(p->y) < margin || std::fabs(p->z) < margin) return false;
    for (int i = 1; i < 8; ++i) {
      if (std::fabs(p->x - (i * wx - level.gridExtentX)) < margin) return false;
      if (std::fabs(p->z - (i * wz - level.gridExtentZ)) < margin) return false;
    }
  }
  return true;
}

TEST_F(TraceTest, ClearOfBordersTheSearchFollowsTheCandidateRuleExactly) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-60, 60), small(-3, 3);
    std::vector<Triangle> soup;
    for (int i = 0; i < 300; ++i) {
      Vec3 c{coord(rng), coord(rng), coord(rng)};
      if (i % 3 == 0)
        soup.push_back({c, {coord(rng), coord(rng), coord(rng)}, {coord(rng), coord(rng), coord(rng)}});
      else if (i % 3 == 1)
        soup.push_back({c, {c.x + small(rng), c.y + small(rng), c.z + 5}, {c.x + 5, c.y, c.z + small(rng)}});
      else
        soup.push_back(soup[rng() % soup.size()]);
    }
    // Ties across lists: a floor spanning octants (list 8 or 9) under an
    // earlier-listed copy of part of it lying in one octant, both at one height.
    for (float y : {7.0f, -11.0f, 23.0f}) {
      soup.push_back({{-50, y, -50}, {-50, y, 70}, {70, y, -50}});
      soup.push_back({{2, y, 2}, {2, y, 40}, {40, y, 2}});
      soup.push_back({{-2, y, -2}, {-2, y, -40}, {-40, y, -2}});
    }
    ASSERT_EQ(loadTriangles(soup), 1);
    int compared = 0, hits = 0;
    for (int n = 0; n < 4000; ++n) {
      Vec3 s{coord(rng), coord(rng), coord(rng)}, e{coord(rng), coord(rng), coord(rng)};
      if (n % 4 == 1) e = {s.x, -s.y, s.z};
      if (n % 4 == 2) e = {s.x + small(rng), s.y + small(rng), s.z + small(rng)};
      if (n % 4 == 3) {  // a steep probe down to just above y = 0, or up to just below it
        float sign = (n % 8 == 3) ? 1.0f : -1.0f;
        s.y = sign * (std::fabs(s.y) + 1);
        e = {s.x + small(rng), sign * 0.5f, s.z + small(rng)};
      }
      if (!clearOfBorders(s, e)) continue;
      ++compared;
      int ta = -1, tb = -1;
      Vec3 pa{}, pb{};
      int a = traceSegment(0, s, e, &ta, &pa), b = traceByTheRule(s, e, &tb, &pb);
      ASSERT_EQ(a, b) << n;
      if (!a) continue;
      ++hits;
      ASSERT_EQ(ta, tb) << n;
      ASSERT_EQ(pa.x, pb.x);
      ASSERT_EQ(pa.y, pb.y);
      ASSERT_EQ(pa.z, pb.z);
    }
    EXPECT_GT(compared, 2000);
    EXPECT_GT(hits, 300);
  }
}

TEST_F(TraceTest, CoordinatesTooLargeForFloatSquaresStillAgree) {
  // A corner at 1e20 overflows the squares inside the pair turns: the
  // triangle's flattened copy is not finite and its exact test meets segments
  // far from where it lies. Whatever the exact test says, the search says too.
  // The other corners lie close enough for the normal to be found (with a
  // zero normal nothing would meet the face at all).
  ASSERT_EQ(loadTriangles({{{0, 0, 0}, {0.01f, 0.01f, 1e20f}, {0.02f, 0, 0.01f}}, FLOOR}), 1);
  ASSERT_EQ(levelTable.slots[0].normals[0].y, 1.0f);
  int hits = 0, onHuge = 0;
  for (float x = -9; x < 9; x += 1.3f) {
    for (float z = -9; z < 9; z += 1.7f) {
      expectSameAsBruteForce({x, 10, z}, {x + 0.3f, -10, z}, hits);
      expectSameAsBruteForce({x, 1, z}, {-x, 1.5f, z + 3}, hits);
      int triangle = -1;
      onHuge += traceSegment(0, {x, 10, z}, {x + 0.3f, -10, z}, &triangle, nullptr) && triangle == 0;
    }
  }
  EXPECT_GT(onHuge, 0);
}

TEST_F(TraceTest, PreTestsSkipMostExactTests) {
  // The pre-tests exist for speed; if they stopped skipping, the exact tests
  // per vertical probe over the town would grow to every candidate whose box
  // reaches the probe's.
  ASSERT_EQ(loadTriangles(townTriangles()), 1);
  TraceCounts counts;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coord(-350, 350);  // over the ground
  for (int n = 0; n < 1000; ++n) {
    float x = coord(rng), z = coord(rng);
    traceSegmentCounted(0, {x, 1000, z}, {x, -1000, z}, nullptr, nullptr, counts);
  }
  EXPECT_EQ(counts.queries, 1000u);
  // About one in five candidates sharing a cell gets the exact test; without
  // the plane or the inside pre-test it would be about two in five.
  EXPECT_GT(counts.sharedCell, 4 * counts.exactTests);
  EXPECT_GT(counts.nearBox, counts.exactTests);
  EXPECT_GE(counts.exactTests, counts.hits);
  EXPECT_GE(counts.hits, 1000u);
}

}  // namespace
