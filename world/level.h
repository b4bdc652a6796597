// The one static level's geometry: built once at start-up from the decoded
// level mesh, scaled, kept as a triangle table with unit normals, from which
// the collision structure (world/collision.h) is built. The slot is read-only
// once built: every collision goes through traceSegment (world/trace.h) and
// reads normals at the triangle it reports. loadLevel (world/level_file.h)
// reads the file and keeps the decoded mesh, from which render/level_draw.h
// makes what the level looks like (its render mesh and textures).
//
//   MeshData mesh;                                  // decoded by readers/
//   if (scaleLevelMesh(mesh, 7.0f) && buildLevel(mesh, 0)) ...
//   const Level& level = levelTable.slots[0];
#pragma once

#include <cstdint>

#include "base/vec3.h"
#include "readers/mesh_data.h"

constexpr int maxLevelTriangles = 1000;
constexpr int LEVEL_SLOTS = 1;
constexpr int OCTANT_LISTS = 11;

struct Triangle {
  Vec3 p0, p1, p2;
};

// Triangle i's frame in wider precision, for the pre-test that skips
// candidates the exact test would certainly reject: the frame's up row
// (height = up . point) and the plane height of the flattened copy.
struct FramePlane {
  double up[3];
  double height;
};

// The rest of triangle i's frame and its flattened corners on the frame's
// ground plane, for the conservative inside test near a crossing.
struct FrameSpan {
  double across[3];    // frame x row
  double along[3];     // frame z row
  double corners[6];   // flattened x, z of p0, p1, p2
  double edgeSpan[3];  // |dx| + |dz| of the edges (p0, p1), (p1, p2), (p2, p0) of the flattened copy
};

// Triangle i's bounding box in level coordinates.
struct TriangleBox {
  float lo[3], hi[3];
};

// One entry of a per-cell candidate list: the triangle with its box, so the
// walk over a cell reads one contiguous run.
struct CellEntry {
  TriangleBox box;
  int32_t triangle;
};

// One entry of a fine cell's list: a triangle whose box reaches the cell,
// with the box and the octant list that holds it.
struct FineEntry {
  TriangleBox box;
  uint16_t triangle;
  uint8_t list;
};

// The fine grid on the ground plane, FINE_SIDE x FINE_SIDE cells over the
// triangles' extent; its border cells reach out without limit.
constexpr int FINE_SIDE = 32;
constexpr int FINE_ENTRIES = 32768;

struct Level {
  Triangle triangles[maxLevelTriangles];  // scaled, in the mesh's face order
  Vec3 normals[maxLevelTriangles];        // unit; zero for a degenerate face
  int32_t triangleCount;
  Vec3 origin;  // where the level is placed; (0, 0, 0)
  int32_t loaded;

  // Collision structure, valid while loaded.
  uint16_t octantLists[OCTANT_LISTS][maxLevelTriangles];  // ascending triangle indices
  int32_t octantCounts[OCTANT_LISTS];
  uint32_t cellMasks[2][maxLevelTriangles];  // [0] rows 0-3, [1] rows 4-7 of the 8 x 8 grid
  float gridExtentX, gridExtentZ;            // half-size of the grid
  float frameTilt[maxLevelTriangles];
  float frameHeading[maxLevelTriangles];
  Triangle flatTriangles[maxLevelTriangles];  // triangle i turned into its frame
  FramePlane framePlanes[maxLevelTriangles];
  FrameSpan frameSpans[maxLevelTriangles];
  double cornerReach;  // largest distance of a corner from the level's origin

  // The search's own layout. listMasks[l][k] is the 64-bit cell mask of entry k
  // of octant list l, so a list is scanned straight through. For a segment in
  // one cell, cellEntries from cellListStart[l * 64 + c] to the next start are
  // the entries of list l (list 11: every triangle in index order) touching
  // cell c, in list order.
  uint64_t listMasks[OCTANT_LISTS][maxLevelTriangles];
  TriangleBox boxes[maxLevelTriangles];
  float cellScaleX, cellScaleZ;  // 1 / cell width, or 0 where the grid has no extent
  uint32_t cellListStart[(OCTANT_LISTS + 1) * 64 + 1];
  CellEntry cellEntries[2 * 64 * maxLevelTriangles];
  // For fine cell f (column + FINE_SIDE * row), fineEntries from fineStart[f]
  // to the next start, in ascending triangle order. A segment's grown box
  // overlaps a triangle's box only where both reach a common fine cell. Not
  // used when the entries would not fit (fineUsable 0).
  uint32_t fineStart[FINE_SIDE * FINE_SIDE + 1];
  FineEntry fineEntries[FINE_ENTRIES];
  int32_t fineUsable;
  double fineOriginX, fineOriginZ;
  double fineScaleX, fineScaleZ;  // fine cells per unit, or 0 where the triangles have no extent
};

struct LevelTable {
  Level slots[LEVEL_SLOTS];
};

extern LevelTable levelTable;

// Checks that a decoded mesh can be the level whole and scales its vertex
// positions in place: 0 when it has more than maxLevelTriangles faces, an index
// past its vertices, or a coordinate that is not finite after scaling (the
// positions before that one are then already scaled).
int scaleLevelMesh(MeshData& mesh, float scale);
// Fills the (unloaded) slot from a mesh scaleLevelMesh accepted: the triangle
// table in face order, the normals and the collision structure; the origin is
// (0, 0, 0). 0, changing nothing, for a slot out of range or already loaded.
int buildLevel(const MeshData& mesh, int slot);
// Nothing is queried from a cleared slot.
void clearLevel(int slot);
