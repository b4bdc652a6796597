// The level read from its file: decoded by readers/, scaled, its geometry
// built into levelTable (world/level.h), and the decoded mesh kept in
// levelSourceTable so that the renderer can make the level's render mesh and
// textures from it (render/level_draw.h) without reading the file again.
//
//   unloadLevel(0);
//   if (loadLevel(LEVEL_FILE, 0, LEVEL_SCALE)) ...  // base/data_files.h
//   const Level& level = levelTable.slots[0];
#pragma once

#include <cstddef>
#include <cstdint>

#include "readers/mesh_data.h"
#include "world/level.h"

// Paths are built in buffers of this size, terminator included.
constexpr size_t LEVEL_PATH_CAPACITY = 256;

// The level's decoded mesh, positions scaled, and the folder its texture
// names are relative to (ending in its separator, or empty).
struct LevelSource {
  MeshData mesh;
  char directory[LEVEL_PATH_CAPACITY];
};

struct LevelSourceTable {
  LevelSource slots[LEVEL_SLOTS];
};

extern LevelSourceTable levelSourceTable;

// 1 when the level was loaded into the (unloaded) slot. Refused, leaving the
// slot unloaded: a loaded slot, a path longer than 255 characters, a file that
// does not read or decode, more than maxLevelTriangles faces, an index past
// the vertices, or a coordinate that is not finite after scaling. Why is kept
// as the readers' last failure (readers/file_read.h).
int loadLevel(const char* path, int slot, float scale);
// The same from a decoded mesh whose texture names are relative to directory;
// the mesh is taken over by the slot (its positions scaled).
int loadLevelMesh(MeshData& mesh, const char* directory, int slot, float scale);
// Clears the slot's geometry and its kept mesh.
void unloadLevel(int slot);
