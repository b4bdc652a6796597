// Faces of different materials overlapping in one plane: found wherever the
// depth buffer could not order them, never for faces that only touch, face
// away from each other, lie apart or share a material.
#include "tools/datagen/coplanar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A triangle from three corners.
PlaneFace tri(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz,
              int material) {
  return PlaneFace{{{ax, ay, az}, {bx, by, bz}, {cx, cy, cz}}, material};
}
// The half of the ground square x0..x1, z0..z1 at height y below its diagonal; `up` false turns it to face down.
PlaneFace ground(double x0, double x1, double z0, double z1, double y, int material, bool up = true) {
  return up ? tri(x0, y, z0, x0, y, z1, x1, y, z0, material) : tri(x0, y, z0, x1, y, z0, x0, y, z1, material);
}

struct Case {
  const char* name;
  std::vector<PlaneFace> faces;
  size_t overlaps;
};

TEST(CoplanarOverlaps, FoundOnlyWhereTwoMaterialsShareGroundInOnePlane) {
  const Case cases[] = {
      {"paving laid over asphalt", {ground(-10, 10, -10, 10, 0, 0), ground(-2, 2, -2, 2, 0, 1)}, 1},
      {"paving beside asphalt, sharing an edge",
       {ground(-10, 10, -10, 10, 0, 0), tri(10, 0, 10, 10, 0, -10, -10, 0, 10, 1)},
       0},
      {"touching at one corner only", {ground(0, 1, 0, 1, 0, 0), ground(1, 2, 0, 1, 0, 1)}, 0},
      {"the same material twice", {ground(-10, 10, -10, 10, 0, 1), ground(-2, 2, -2, 2, 0, 1)}, 0},
      {"back to back, one facing down", {ground(-10, 10, -10, 10, 0, 0), ground(-2, 2, -2, 2, 0, 1, false)}, 0},
      {"a hair above, inside the rounding", {ground(-10, 10, -10, 10, 0, 0), ground(-2, 2, -2, 2, 0.0005, 1)}, 1},
      {"a deck's thickness apart", {ground(-10, 10, -10, 10, 0, 0), ground(-2, 2, -2, 2, 0.8, 1)}, 0},
      {"two walls in one vertical plane", {tri(0, 0, 5, 0, 10, 5, 10, 0, 5, 2), tri(1, 1, 5, 1, 3, 5, 3, 1, 5, 3)}, 1},
      {"a ramp's slope covered by another texture",
       {tri(0, 0, 0, 0, 12, 22, 6, 0, 0, 4), tri(1, 1, 1.0 * 22 / 12, 1, 6, 11, 3, 1, 1.0 * 22 / 12, 0)},
       1},
      {"three materials on one spot",
       {ground(-10, 10, -10, 10, 0, 0), ground(-2, 2, -2, 2, 0, 1), ground(-1, 1, -1, 1, 0, 2)},
       3},
      {"a degenerate face", {ground(-10, 10, -10, 10, 0, 0), tri(0, 0, 0, 1, 0, 0, 2, 0, 0, 1)}, 0},
  };
  for (const Case& c : cases) {
    std::vector<CoplanarOverlap> found = findCoplanarOverlaps(c.faces, 1e-3, 1e-3);
    EXPECT_EQ(found.size(), c.overlaps) << c.name;
  }
}

TEST(CoplanarOverlaps, NamesThePairAndTheSharedArea) {
  // A 4 by 4 paving square whose lower half lies on a 20 by 20 asphalt half-square.
  std::vector<PlaneFace> faces = {ground(-10, 10, -10, 10, 0, 0), ground(-2, 2, -2, 2, 0, 1),
                                  ground(30, 40, 30, 40, 0, 2)};
  std::vector<CoplanarOverlap> found = findCoplanarOverlaps(faces, 1e-3, 1e-3);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].a, 0);
  EXPECT_EQ(found[0].b, 1);
  EXPECT_NEAR(found[0].area, 8.0, 1e-9);  // half of the 4 by 4 square
}

}  // namespace
