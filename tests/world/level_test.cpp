/*
 * Checks the unit normals computed for a level's triangles when they are loaded into slot 0.
 */
#include "world/level.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/world/world_fixtures.h"

namespace {

TEST(LevelGeometry, NormalsPointTowardTheClockwiseSideAndDegenerateFacesGetZero) {
  // The normal follows (p1 - p0) x (p2 - p0), so swapping two corners flips it. The last face
  // gives (0, 12, 0), scaled to length 1; equal corners give length 0, which must not be divided
  // by.
  std::vector<Triangle> t = {
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}},  // floor seen from above
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},  // the same seen from below
      {{1, 1, 1}, {1, 1, 1}, {2, 3, 4}},  // two equal corners
      {{0, 0, 0}, {0, 0, 3}, {4, 0, 0}},
  };
  ASSERT_EQ(loadTriangles(t), 1);
  const Level& level = levelTable.slots[0];
  struct {
    Vec3 want;
  } cases[] = {{{0, 1, 0}}, {{0, -1, 0}}, {{0, 0, 0}}, {{0, 1, 0}}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(level.normals[i].x, cases[i].want.x);
    EXPECT_FLOAT_EQ(level.normals[i].y, cases[i].want.y);
    EXPECT_FLOAT_EQ(level.normals[i].z, cases[i].want.z);
  }
}

}  // namespace
