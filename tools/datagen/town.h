// The town: the level mesh in world units, the fixed points it is built
// around, and the geometry checks the generator runs on it before writing it.
#pragma once

#include <string>
#include <vector>

#include "tools/datagen/xmesh.h"

constexpr int LEVEL_MAX_TRIANGLES = 1000;
constexpr int LEVEL_MAX_MATERIALS = 8;
constexpr double DECK_TOP = 12.0;
constexpr double PLACEMENT_HALF = 4.0;  // each placement square is its centre +-4
constexpr double PLACEMENT_STEP = 0.02;
// Two faces whose planes lie closer than this (world units) count as in one plane; a shared part
// under COPLANAR_MIN_AREA square units is an edge or a corner, not an overlap.
constexpr double COPLANAR_TOLERANCE = 1e-3;
constexpr double COPLANAR_MIN_AREA = 1e-3;

struct FixedPoint {
  const char* name;
  double x, z;
  bool square;  // people are scattered over +-4 around it (the gathering point is a single point)
};

// The drop point, the five groups, the replenish point and the gathering point.
const std::vector<FixedPoint>& fixedPoints();

// Texture files of the level's materials, in material order, with the picture each one holds.
struct LevelTexture {
  const char* file;
};
const std::vector<LevelTexture>& levelTextures();

// Builds the town in world units (x, z offset off the whole-number lines).
MeshBuild buildTown();

// Geometry checks: limits, winding against the intended side, slopes of walkable faces, the distance of
// every placement lattice point from every triangle edge, and faces of different materials overlapping in one
// plane. Appends a line per problem; 1 when none.
int checkTownGeometry(const MeshBuild& town, std::vector<std::string>& problems);
// Nearest approach of the segment (ax, az)-(bx, bz) to a lattice point of the square around (cx, cz).
double latticeDistance(double ax, double az, double bx, double bz, double cx, double cz);

// Top-down picture: the highest surface's height as colour, walls dark, fixed points marked.
struct Canvas;
Canvas drawTownMap(const MeshBuild& town, int pixels);
