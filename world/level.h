// The one static level: loaded once at start-up from a .x file, scaled, kept
// as a render mesh with one texture per material and as a triangle table with
// unit normals, from which the collision structure (world/collision.h) is
// built. The slot is read-only once loaded: drawing reads mesh, textures,
// materialCount and origin; every collision goes through traceSegment
// (world/trace.h) and reads normals at the triangle it reports.
//
//   unloadLevel(0);
//   loadLevel("./datlib/map/kmr_vob_map0.x", 0, 7.0f);
//   const Level& level = levelTable.slots[0];
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/device.h"
#include "world/vec3.h"

constexpr int maxLevelTriangles = 1000;
constexpr int maxLevelMaterials = 8;
constexpr int LEVEL_SLOTS = 1;
constexpr int OCTANT_LISTS = 11;
// Paths are built in buffers of this size, terminator included.
constexpr size_t LEVEL_PATH_CAPACITY = 256;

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

struct Level {
  Triangle triangles[maxLevelTriangles];  // scaled, in the mesh's face order
  Vec3 normals[maxLevelTriangles];        // unit; zero for a degenerate face
  int32_t triangleCount;
  MeshId mesh;                            // the render mesh, owned; 0 when none
  TextureId textures[maxLevelMaterials];  // texture of material i, owned; 0 when none
  uint32_t materialCount;                 // subsets drawn, at most maxLevelMaterials
  Vec3 origin;                            // where the level is placed; (0, 0, 0)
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
};

struct LevelTable {
  Level slots[LEVEL_SLOTS];
};

extern LevelTable levelTable;

// 1 when the level was loaded into the (unloaded) slot. Refused, leaving the
// slot unloaded with nothing created: a loaded slot, a path longer than 255
// characters, a file that does not read, more than maxLevelTriangles faces, an
// index past the vertices, a coordinate that is not finite after scaling, or a
// mesh the device does not take. A texture that does not load stays empty.
int loadLevel(const char* path, int slot, float scale);
// The same from a decoded mesh whose texture names are relative to directory
// (which ends in its separator, or is empty). The vertex positions of mesh are
// scaled in place.
int loadLevelMesh(MeshData& mesh, const char* directory, int slot, float scale);
void unloadLevel(int slot);

// Splits path at its last '/' or '\' into the directory (separator included)
// and the name; without a separator the name is the whole path and the
// directory empty. Either output may be null. Returns 0 and writes nothing when
// an output would not fit its capacity.
int splitPath(const char* path, char* name, size_t nameCapacity, char* directory, size_t directoryCapacity);
