#include "render/level_draw.h"

#include <cstring>

#include "gfx/matrix.h"
#include "readers/file_read.h"
#include "render/resources.h"
#include "world/level_file.h"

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

int createLevelDraw(int slot) {
  if (!validSlot(slot) || !gfx) return 0;
  if (!levelTable.slots[slot].loaded || levelDrawTable.slots[slot].mesh) return 0;
  const LevelSource& source = levelSourceTable.slots[slot];
  const MeshData& mesh = source.mesh;

  MeshId id = gfx->createMesh(mesh);
  if (!id) return 0;
  LevelDraw& draw = levelDrawTable.slots[slot];
  draw.mesh = id;

  // One texture per kept material, named relative to the mesh's folder; the
  // material colours of the file are not kept.
  size_t materials = mesh.subsets.size();
  draw.materialCount = static_cast<uint32_t>(materials < maxLevelMaterials ? materials : maxLevelMaterials);
  for (uint32_t i = 0; i < maxLevelMaterials; ++i) draw.textures[i] = 0;
  for (uint32_t i = 0; i < draw.materialCount; ++i) {
    if (i >= mesh.materials.size() || mesh.materials[i].textureFile.empty()) continue;
    char texturePath[LEVEL_PATH_CAPACITY];
    if (!joinPath(source.directory, mesh.materials[i].textureFile.c_str(), texturePath, sizeof texturePath)) continue;
    clearReadFailure();
    draw.textures[i] = createTextureFromFile(texturePath, 0);
    if (!draw.textures[i]) noteUnusableFile(texturePath, "the graphics device refused it");
  }
  return 1;
}

void releaseLevelDraw(int slot) {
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
  // Nothing is drawn from a released slot.
  draw.materialCount = 0;
}

int loadDrawnLevel(const char* path, int slot, float scale) {
  clearReadFailure();
  if (!loadLevel(path, slot, scale)) {
    noteUnusableFile(path, "it does not decode");
    return 0;
  }
  if (createLevelDraw(slot)) return 1;
  unloadLevel(slot);
  clearReadFailure();
  noteUnusableFile(path, "the graphics device refused it");
  return 0;
}

int loadDrawnLevelMesh(MeshData& mesh, const char* directory, int slot, float scale) {
  if (!loadLevelMesh(mesh, directory, slot, scale)) return 0;
  if (createLevelDraw(slot)) return 1;
  unloadLevel(slot);
  return 0;
}

void unloadDrawnLevel(int slot) {
  releaseLevelDraw(slot);
  unloadLevel(slot);
}

void drawLevel(int slot) {
  if (!validSlot(slot)) return;
  const Level& level = levelTable.slots[slot];
  const LevelDraw& draw = levelDrawTable.slots[slot];
  gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(level.origin.x, level.origin.y, level.origin.z));
  // An unloaded level has no subsets; an empty texture entry draws untextured.
  for (uint32_t i = 0; i < draw.materialCount && i < static_cast<uint32_t>(maxLevelMaterials); ++i) {
    gfx->setTexture(0, draw.textures[i]);
    gfx->drawSubset(draw.mesh, i);
  }
}
