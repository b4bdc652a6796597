// Faces of different materials that lie in one plane, face the same way and
// cover the same ground: the depth buffer cannot order them, so the picture
// flickers between the two textures wherever they overlap. Back-to-back faces
// (one side each) and faces that only share an edge are not counted.
#pragma once

#include <vector>

struct PlaneFace {
  double p[3][3];  // corners, x y z
  int material;
};

struct CoplanarOverlap {
  int a, b;     // face indices, a < b
  double area;  // of the shared part, square units of the corners
};

// Every such pair, in ascending order of a then b. Two faces count as in one
// plane when their unit normals differ by less than 1e-4 and their planes lie
// within `planeTolerance` of each other; a shared part smaller than
// `minArea` (an edge or a corner) is not an overlap.
std::vector<CoplanarOverlap> findCoplanarOverlaps(const std::vector<PlaneFace>& faces, double planeTolerance,
                                                  double minArea);
