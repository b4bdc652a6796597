#include "world/level.h"

#include <cmath>
#include <cstring>

#include "gfx/mesh_data.h"
#include "world/collision.h"
#include "world/vector.h"

LevelTable levelTable;

namespace {

bool validSlot(int slot) { return slot >= 0 && slot < LEVEL_SLOTS; }

bool finite(const MeshVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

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

Vec3 position(const MeshVertex& v) { return {v.x, v.y, v.z}; }

}  // namespace

int splitPath(const char* path, char* name, size_t nameCapacity, char* directory, size_t directoryCapacity) {
  if (!path) return 0;
  size_t length = std::strlen(path);
  size_t cut = 0;  // characters of the directory part
  for (size_t i = length; i > 0; --i) {
    if (path[i - 1] == '/' || path[i - 1] == '\\') {
      cut = i;
      break;
    }
  }
  if (name && length - cut + 1 > nameCapacity) return 0;
  if (directory && cut + 1 > directoryCapacity) return 0;
  if (name) {
    std::memcpy(name, path + cut, length - cut);
    name[length - cut] = '\0';
  }
  if (directory) {
    std::memcpy(directory, path, cut);
    directory[cut] = '\0';
  }
  return 1;
}

int loadLevel(const char* path, int slot, float scale) {
  if (!validSlot(slot) || !path) return 0;
  if (levelTable.slots[slot].loaded) return 0;
  if (std::strlen(path) >= LEVEL_PATH_CAPACITY) return 0;
  MeshData mesh;
  if (!loadXFile(path, mesh)) return 0;
  char directory[LEVEL_PATH_CAPACITY];
  splitPath(path, nullptr, 0, directory, sizeof directory);
  return loadLevelMesh(mesh, directory, slot, scale);
}

int loadLevelMesh(MeshData& mesh, const char* directory, int slot, float scale) {
  if (!validSlot(slot) || !directory || !gfx) return 0;
  Level& level = levelTable.slots[slot];
  if (level.loaded) return 0;

  // What is drawn and what collides must be the same triangles: a mesh the
  // tables cannot hold whole is refused, not cut.
  uint32_t faces = mesh.faceCount();
  if (faces > static_cast<uint32_t>(maxLevelTriangles)) return 0;
  for (uint32_t k = 0; k < faces * 3; ++k) {
    if (mesh.indices[k] >= mesh.vertices.size()) return 0;
  }
  for (MeshVertex& v : mesh.vertices) {
    v.x *= scale;
    v.y *= scale;
    v.z *= scale;
    if (!finite(v)) return 0;
  }

  MeshId id = gfx->createMesh(mesh);
  if (!id) return 0;
  level.mesh = id;

  level.triangleCount = static_cast<int32_t>(faces);
  for (uint32_t i = 0; i < faces; ++i) {
    Triangle& t = level.triangles[i];
    t.p0 = position(mesh.vertices[mesh.indices[3 * i]]);
    t.p1 = position(mesh.vertices[mesh.indices[3 * i + 1]]);
    t.p2 = position(mesh.vertices[mesh.indices[3 * i + 2]]);
  }

  // One texture per kept material, named relative to the mesh's folder; the
  // material colours of the file are not kept.
  size_t materials = mesh.subsets.size();
  level.materialCount = static_cast<uint32_t>(materials < maxLevelMaterials ? materials : maxLevelMaterials);
  for (uint32_t i = 0; i < maxLevelMaterials; ++i) level.textures[i] = 0;
  for (uint32_t i = 0; i < level.materialCount; ++i) {
    if (i >= mesh.materials.size() || mesh.materials[i].textureFile.empty()) continue;
    char texturePath[LEVEL_PATH_CAPACITY];
    if (!joinPath(directory, mesh.materials[i].textureFile.c_str(), texturePath, sizeof texturePath)) continue;
    level.textures[i] = createTextureFromFile(texturePath, 0);
  }

  // Faces wound clockwise seen from their visible side get normals toward the viewer.
  for (int i = 0; i < level.triangleCount; ++i) {
    const Triangle& t = level.triangles[i];
    Vec3 e1{t.p1.x - t.p0.x, t.p1.y - t.p0.y, t.p1.z - t.p0.z};
    Vec3 e2{t.p2.x - t.p1.x, t.p2.y - t.p1.y, t.p2.z - t.p1.z};
    Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    normalizeVec3(n);
    level.normals[i] = n;
  }

  buildOctantLists(slot);
  buildCellMasks(slot);
  buildTriangleFrames(slot);
  buildSearchLayout(slot);
  level.origin = {0, 0, 0};
  level.loaded = 1;
  return 1;
}

void unloadLevel(int slot) {
  if (!validSlot(slot)) return;
  Level& level = levelTable.slots[slot];
  if (level.mesh) {
    if (gfx) gfx->releaseMesh(level.mesh);
    level.mesh = 0;
  }
  for (uint32_t i = 0; i < level.materialCount && i < maxLevelMaterials; ++i) {
    if (level.textures[i]) {
      if (gfx) gfx->releaseTexture(level.textures[i]);
      level.textures[i] = 0;
    }
  }
  // Nothing is drawn or queried from an unloaded slot.
  level.materialCount = 0;
  level.triangleCount = 0;
  level.loaded = 0;
}
