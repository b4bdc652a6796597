// The level as it is drawn: its render mesh and one texture per material,
// made from the decoded mesh the world keeps (world/level_file.h) once the
// level is loaded, and drawn at the level's origin.
//
//   unloadDrawnLevel(0);
//   loadDrawnLevel(LEVEL_FILE, 0, LEVEL_SCALE);  // loadLevel, then createLevelDraw
//   drawLevel(0);
#pragma once

#include <cstdint>

#include "gfx/device.h"
#include "readers/mesh_data.h"
#include "world/level.h"

constexpr int maxLevelMaterials = 8;

struct LevelDraw {
  MeshId mesh;                            // the render mesh, owned; 0 when none
  TextureId textures[maxLevelMaterials];  // texture of material i, owned; 0 when none
  uint32_t materialCount;                 // subsets drawn, at most maxLevelMaterials
};

struct LevelDrawTable {
  LevelDraw slots[LEVEL_SLOTS];
};

extern LevelDrawTable levelDrawTable;

// Makes the slot's render mesh and textures from the loaded level's mesh: 1
// when made; 0, creating nothing, when the slot holds no level, is drawn
// already, or the device does not take the mesh. A texture that does not
// load stays empty (and is noted as unusable).
int createLevelDraw(int slot);
// Releases the slot's mesh and textures; the level's geometry stays.
void releaseLevelDraw(int slot);

// The level's geometry and its drawing together: 1 when both are made;
// otherwise the slot is left empty and the file is noted as unusable.
int loadDrawnLevel(const char* path, int slot, float scale);
// The same from a decoded mesh (world/level_file.h's loadLevelMesh).
int loadDrawnLevelMesh(MeshData& mesh, const char* directory, int slot, float scale);
// Releases the drawing, then unloads the geometry.
void unloadDrawnLevel(int slot);
// The level of the slot at its origin, each subset with its own texture.
void drawLevel(int slot);
