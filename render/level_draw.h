// The level as it is drawn: its render mesh and one texture per material,
// made from the same decoded mesh as the level's geometry (world/level.h).
// loadLevel reads the level file and fills both; drawLevel
// (render/mesh_draw.h) reads mesh, textures and materialCount here and the
// origin in levelTable.
//
//   unloadLevel(0);
//   loadLevel(LEVEL_FILE, 0, LEVEL_SCALE);  // base/data_files.h
//   const Level& level = levelTable.slots[0];
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/device.h"
#include "readers/mesh_data.h"
#include "world/level.h"

constexpr int maxLevelMaterials = 8;
// Paths are built in buffers of this size, terminator included.
constexpr size_t LEVEL_PATH_CAPACITY = 256;

struct LevelDraw {
  MeshId mesh;                            // the render mesh, owned; 0 when none
  TextureId textures[maxLevelMaterials];  // texture of material i, owned; 0 when none
  uint32_t materialCount;                 // subsets drawn, at most maxLevelMaterials
};

struct LevelDrawTable {
  LevelDraw slots[LEVEL_SLOTS];
};

extern LevelDrawTable levelDrawTable;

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
// Releases the slot's mesh and textures and clears its geometry.
void unloadLevel(int slot);
