/*
 * Checks the search data built for a level's triangles (octant lists, grid cell masks, flattened
 * copies) and the helpers that place points and segments in it. Most tests load a few triangles
 * with loadTriangles and then read slot 0 of the shared levelTable, so the expected values follow
 * from the corners given. The grid is 8 by 8 and its 64 mask bits are split over two words: the
 * cell at a row and column has bit row * 8 + column, with rows 0 to 3 in the low word and 4 to 7
 * in the high one.
 */
#include "world/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/world/world_fixtures.h"

namespace {

constexpr float PI = 3.14159265358979f;

class CollisionTest : public ::testing::Test {
 protected:
  // The level table is global, so triangles left in slot 0 would still be there for the next test.
  void TearDown() override { clearLevel(0); }
};

// A negative y adds 4, a negative x adds 2 and a negative z adds 1, so (-1, 1, -1) gives 2 + 1 =
// 3. Zero belongs to the positive side, and so does -0.0f, which a test of the sign bit would get
// wrong.
TEST(OctantOf, Table) {
  struct Case {
    Vec3 p;
    int want;
  } cases[] = {
      {{1, 1, 1}, 0},   {{1, 1, -1}, 1},  {{-1, 1, 1}, 2},   {{-1, 1, -1}, 3}, {{1, -1, 1}, 4},
      {{1, -1, -1}, 5}, {{-1, -1, 1}, 6}, {{-1, -1, -1}, 7}, {{0, 0, 0}, 0},   {{-0.0f, -0.0f, -0.0f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
    EXPECT_EQ(octantOf(c.p), c.want);
  }
}

// Lists 0 to 7 take triangles lying within one octant. Those spanning octants go to 8 when all
// corners have y >= 0, to 9 when all lie below, and to 10 when they cross y = 0.
TEST_F(CollisionTest, EachTriangleGoesToOneListInIndexOrder) {
  struct Case {
    const char* name;
    Triangle t;
    int list;
  } cases[] = {
      {"one octant, y = 0 counts as above", {{1, 0, 1}, {2, 1, 1}, {1, 1, 2}}, 0},
      {"one octant below", {{-1, -1, -1}, {-2, -1, -1}, {-1, -2, -1}}, 7},
      {"ground across x = 0", {{-1, 0, 1}, {1, 0, 1}, {1, 0, 2}}, 8},
      {"the same ground at y = -1", {{-1, -1, 1}, {1, -1, 1}, {1, -1, 2}}, 9},
      {"wall from y = -1 to y = 2", {{1, -1, 1}, {1, 2, 1}, {2, 2, 1}}, 10},
      {"second one-octant triangle", {{3, 3, -3}, {4, 3, -3}, {3, 4, -3}}, 1},
      {"another ground across z = 0", {{1, 0, -1}, {1, 0, 1}, {2, 0, 1}}, 8},
  };
  std::vector<Triangle> tris;
  for (const Case& c : cases) tris.push_back(c.t);
  ASSERT_EQ(loadTriangles(tris), 1);
  const Level& level = levelTable.slots[0];
  // Doubles as the read position in each list: triangle i must stand at the next unread entry of
  // its own list, which proves the order as well as the choice of list.
  int expectedCounts[OCTANT_LISTS] = {};
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].name);
    int list = cases[i].list;
    ASSERT_LT(expectedCounts[list], level.octantCounts[list]);
    EXPECT_EQ(level.octantLists[list][expectedCounts[list]], i);
    ++expectedCounts[list];
  }
  // Equal totals show that no list holds an extra entry, such as a triangle filed twice.
  for (int list = 0; list < OCTANT_LISTS; ++list) EXPECT_EQ(level.octantCounts[list], expectedCounts[list]) << list;
}

// Corners whose mean |x| and mean |z| are both 50: extents 100, cells 25 wide.
std::vector<Triangle> extentsHundred() {
  return {{{50, 0, 50}, {-50, 0, 50}, {50, 0, -50}}, {{-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}}};
}

TEST_F(CollisionTest, GridExtentsAndCells) {
  ASSERT_EQ(loadTriangles(extentsHundred()), 1);
  const Level& level = levelTable.slots[0];
  EXPECT_FLOAT_EQ(level.gridExtentX, 100.0f);
  EXPECT_FLOAT_EQ(level.gridExtentZ, 100.0f);
  // The column is (x + 100) / 25 rounded down and held to 0..7: 10 gives 4.4, so 4, while 100
  // gives 8 and is held to 7. Huge and infinite values must land on the border cells, and a NaN in
  // cell 0, since converting them to int unchecked is undefined.
  struct Case {
    float x;
    int column;
  } cases[] = {{10, 4}, {100, 7},    {-1000, 0}, {1000, 7},   {-100, 0},          {-75, 1},      {99.9f, 7},
               {0, 4},  {-0.01f, 3}, {3e38f, 7}, {-3e38f, 0}, {std::nanf(""), 0}, {INFINITY, 7}, {-INFINITY, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(cellColumn(level, c.x), c.column);
    // Both extents are 100, so one table serves rows and columns.
    EXPECT_EQ(cellRow(level, c.x), c.column);
  }
}

// At z = 10 the row is 110 / 25 = 4.4, so 4, and its bits 32 to 39 are 0xFF in the high word. The
// corner crossing marks bits 0, 1, 8 and 9, hence 0x303.
TEST_F(CollisionTest, MarkSegmentCellsTable) {
  ASSERT_EQ(loadTriangles(extentsHundred()), 1);
  struct Case {
    const char* name;
    Vec3 a, b;
    uint32_t low, high;
  } cases[] = {
      {"row 4, columns 0 to 7", {-90, 0, 10}, {90, 0, 10}, 0, 0xFF},
      {"within one cell", {-90, 0, 10}, {-80, 0, 10}, 0, 0x01},
      {"one point", {10, 5, 10}, {10, -5, 10}, 0, 0x10},
      {"column 4 from row 0 to row 7", {10, 0, -90}, {10, 0, 90}, 0x10101010u, 0x10101010u},
      {"ending on a grid line", {-90, 0, -90}, {-75, 0, -90}, 0x3, 0},
      // Crossing at a grid corner marks the cells on both sides of each line.
      {"through a grid corner", {-80, 0, -80}, {-70, 0, -70}, 0x303, 0},
      {"far outside", {-1e6f, 0, -1e6f}, {-2e6f, 0, -1e6f}, 0x1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from junk shows that the masks are overwritten, not added to.
    uint32_t low = 0xDEAD, high = 0xBEEF;
    markSegmentCells(0, c.a, c.b, low, high);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
}

TEST_F(CollisionTest, TriangleMasksHoldEveryCellTheyCover) {
  // Twenty small triangles at the origin keep the grid small (extents about
  // 1590), so the big triangle covers all of it though none of its edges crosses it.
  std::vector<Triangle> tris(20, Triangle{{1, 0, 1}, {1, 0, 2}, {2, 0, 1}});
  // The long side runs along x + z = 20000, far beyond the grid's corner at about (1590, 1590), so
  // the whole grid lies inside.
  tris.push_back({{-1e4f, 0, -1e4f}, {-1e4f, 0, 3e4f}, {3e4f, 0, -1e4f}});
  ASSERT_EQ(loadTriangles(tris), 1);
  const Level& level = levelTable.slots[0];
  EXPECT_LT(level.gridExtentX, 2000.0f);
  EXPECT_EQ(level.cellMasks[0][20], 0xFFFFFFFFu);
  EXPECT_EQ(level.cellMasks[1][20], 0xFFFFFFFFu);
  // A small triangle inside one cell touches that cell only: (4, 4), bit 36.
  EXPECT_EQ(level.cellMasks[0][0], 0u);
  EXPECT_EQ(level.cellMasks[1][0], 0x10u);
}

TEST_F(CollisionTest, FlatAxisPutsEverythingInCellZero) {
  // Every corner at x = 0: the x extent is 0, and a segment crossing the wall
  // still shares a cell with it.
  ASSERT_EQ(loadTriangles({{{0, 0, -10}, {0, 10, 10}, {0, 0, 10}}}), 1);
  // The mean |z| is 10, so the z extent is 20 and rows are 5 deep; the segment at z = 5 falls in
  // row 5, which the wall also covers.
  const Level& level = levelTable.slots[0];
  EXPECT_EQ(level.gridExtentX, 0.0f);
  EXPECT_EQ(cellColumn(level, 5.0f), 0);
  EXPECT_EQ(cellColumn(level, -5.0f), 0);
  uint32_t low, high;
  markSegmentCells(0, {-5, 2, 5}, {5, 2, 5}, low, high);
  EXPECT_NE((low & level.cellMasks[0][0]) | (high & level.cellMasks[1][0]), 0u);
}

TEST_F(CollisionTest, EmptyLevelHasNoListsAndNoExtents) {
  Level& level = levelTable.slots[0];
  // Stale values are planted by hand so that the builders have to reset them even when there are
  // no triangles to go through.
  level.triangleCount = 0;
  level.gridExtentX = 5;
  level.octantCounts[3] = 7;
  buildOctantLists(0);
  buildCellMasks(0);
  buildTriangleFrames(0);
  for (int list = 0; list < OCTANT_LISTS; ++list) EXPECT_EQ(level.octantCounts[list], 0);
  EXPECT_EQ(level.gridExtentX, 0.0f);
  EXPECT_EQ(level.gridExtentZ, 0.0f);
}

// Only x and z count. In the order a, b, c the edges and corners are inside; in the reversed order
// a point on an edge is not. Corners sharing one x and z give edges without direction, which rule
// out no point.
TEST(PointInTriangleXZ, Table) {
  const Vec3 a{0, 0, 0}, b{0, 0, 1}, c{1, 0, 0};
  struct Case {
    const char* name;
    Vec3 p, a, b, c;
    bool inside;
  } cases[] = {
      {"inner point", {0.25f, 7, 0.25f}, a, b, c, true},
      {"inner point at another height", {0.25f, -300, 0.25f}, a, b, c, true},
      {"on edge b-c", {0.5f, 0, 0.5f}, a, b, c, true},
      {"on a corner", {0, 0, 0}, a, b, c, true},
      {"outside", {1, 0, 1}, a, b, c, false},
      {"reversed order, inner point", {0.25f, 0, 0.25f}, a, c, b, true},
      {"reversed order, on edge", {0.5f, 0, 0.5f}, a, c, b, false},
      {"reversed order, outside", {1, 0, 1}, a, c, b, false},
      {"wall projection, on its line", {0.5f, 3, 0}, {0, 0, 0}, {0, 5, 0}, {1, 0, 0}, true},
      {"wall projection, off its line", {0.5f, 3, 0.1f}, {0, 0, 0}, {0, 5, 0}, {1, 0, 0}, false},
      {"corners on one point: everywhere", {40, 0, -3}, {2, 0, 2}, {2, 1, 2}, {2, 5, 2}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(pointInTriangleXZ(k.p, k.a, k.b, k.c), k.inside);
  }
}

TEST_F(CollisionTest, FramesLayTrianglesFlat) {
  std::vector<Triangle> tris = {
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}},  // floor
      {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}},  // zero area
  };
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> coord(-100, 100);
  for (int i = 0; i < 50; ++i) {
    tris.push_back({{coord(rng), coord(rng), coord(rng)},
                    {coord(rng), coord(rng), coord(rng)},
                    {coord(rng), coord(rng), coord(rng)}});
  }
  ASSERT_EQ(loadTriangles(tris), 1);
  const Level& level = levelTable.slots[0];

  // A triangle is turned until its front faces down in its frame, so an upward floor needs half a
  // turn: (0, 0, 1) becomes (0, 0, -1).
  EXPECT_EQ(level.frameHeading[0], 0.0f);
  EXPECT_NEAR(level.frameTilt[0], PI, 1e-6f);
  const Triangle& floor = level.flatTriangles[0];
  const Vec3 want[3] = {{0, 0, 0}, {0, 0, -1}, {1, 0, 0}};
  const Vec3* got[3] = {&floor.p0, &floor.p1, &floor.p2};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(got[k]->x, want[k].x, 1e-6f);
    EXPECT_NEAR(got[k]->y, want[k].y, 1e-6f);
    EXPECT_NEAR(got[k]->z, want[k].z, 1e-6f);
  }

  // A zero-area triangle has no normal to turn by, so both angles stay 0.
  EXPECT_EQ(level.frameTilt[1], 0.0f);
  EXPECT_EQ(level.frameHeading[1], 0.0f);
  // Unturned up to the rounding of the polar pair turns by 0.
  EXPECT_NEAR(level.flatTriangles[1].p2.x, 3.0f, 1e-6f);
  EXPECT_NEAR(level.flatTriangles[1].p2.y, 3.0f, 1e-6f);
  EXPECT_NEAR(level.flatTriangles[1].p2.z, 3.0f, 1e-6f);

  // Flat means that all three corners share one height, within the rounding of coordinates up to
  // 100.
  for (int i = 2; i < level.triangleCount; ++i) {
    SCOPED_TRACE(i);
    const Triangle& f = level.flatTriangles[i];
    EXPECT_NEAR(f.p1.y, f.p0.y, 1e-3f);
    EXPECT_NEAR(f.p2.y, f.p0.y, 1e-3f);
    float e1x = f.p1.x - f.p0.x, e1z = f.p1.z - f.p0.z, e2x = f.p2.x - f.p1.x, e2z = f.p2.z - f.p1.z;
    // The sign shows that the face points down; a mirrored or upward copy would give a positive
    // value.
    EXPECT_LT(e1z * e2x - e1x * e2z, 0.0f);  // y of (p1 - p0) x (p2 - p1)
  }
}

}  // namespace
