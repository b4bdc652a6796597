#include "render/level_draw.h"

#include <cstring>

#include "readers/file_read.h"
#include "render/resources.h"

LevelDrawTable levelDrawTable;  // not digested: device handles

namespace {

bool validSlot(int slot) { return slot >= 0 && slot < LEVEL_SLOTS; }

// Joins the directory and the material's texture name; 0 when the result
// would not fit, so a long name is never cut into some other file's name.
int joinPath(const char* directory, const char* name, char* out, size_t capacity) {
  size_t d = std::strlen(directory), n = std::strlen(name);
  if (d + n + 1 > capacity) return 0;
  std::memcpy(out, directory, d);
  std::memcpy(out + d, name, n);
  out[d + n] = '\0';
  return 1;
}

}  // namespace

int loadLevel(const char* path, int slot, float scale) {
  if (!validSlot(slot) || !path) return 0;
  if (levelTable.slots[slot].loaded) return 0;
  if (std::strlen(path) >= LEVEL_PATH_CAPACITY) return 0;
  MeshData mesh;
  if (!loadXFile(path, mesh)) {
    noteUnusableFile(path, "it does not decode");
    return 0;
  }
  char directory[LEVEL_PATH_CAPACITY];
  splitPath(path, nullptr, 0, directory, sizeof directory);
  if (loadLevelMesh(mesh, directory, slot, scale)) return 1;
  clearReadFailure();
  noteUnusableFile(path, "a level the game cannot hold (too many triangles, or a vertex out of range)");
  return 0;
}

int loadLevelMesh(MeshData& mesh, const char* directory, int slot, float scale) {
  if (!validSlot(slot) || !directory || !gfx) return 0;
  if (levelTable.slots[slot].loaded) return 0;
  if (!scaleLevelMesh(mesh, scale)) return 0;

  MeshId id = gfx->createMesh(mesh);
  if (!id) return 0;
  LevelDraw& draw = levelDrawTable.slots[slot];
  draw.mesh = id;
  buildLevel(mesh, slot);

  // One texture per kept material, named relative to the mesh's folder; the
  // material colours of the file are not kept.
  size_t materials = mesh.subsets.size();
  draw.materialCount = static_cast<uint32_t>(materials < maxLevelMaterials ? materials : maxLevelMaterials);
  for (uint32_t i = 0; i < maxLevelMaterials; ++i) draw.textures[i] = 0;
  for (uint32_t i = 0; i < draw.materialCount; ++i) {
    if (i >= mesh.materials.size() || mesh.materials[i].textureFile.empty()) continue;
    char texturePath[LEVEL_PATH_CAPACITY];
    if (!joinPath(directory, mesh.materials[i].textureFile.c_str(), texturePath, sizeof texturePath)) continue;
    clearReadFailure();
    draw.textures[i] = createTextureFromFile(texturePath, 0);
    if (!draw.textures[i]) noteUnusableFile(texturePath, "the graphics device refused it");
  }
  return 1;
}

void unloadLevel(int slot) {
  if (!validSlot(slot)) return;
  LevelDraw& draw = levelDrawTable.slots[slot];
  if (draw.mesh) {
    if (gfx) gfx->releaseMesh(draw.mesh);
    draw.mesh = 0;
  }
  for (uint32_t i = 0; i < draw.materialCount && i < maxLevelMaterials; ++i) {
    if (draw.textures[i]) {
      if (gfx) gfx->releaseTexture(draw.textures[i]);
      draw.textures[i] = 0;
    }
  }
  // Nothing is drawn or queried from an unloaded slot.
  draw.materialCount = 0;
  clearLevel(slot);
}
