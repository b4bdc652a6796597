#include "world/level.h"

#include <cmath>

#include "world/collision.h"
#include "world/vector.h"

LevelTable levelTable;  // not digested: the level, loaded from the data folder, never changes in play

namespace {

bool validSlot(int slot) { return slot >= 0 && slot < LEVEL_SLOTS; }

bool finite(const MeshVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 position(const MeshVertex& v) { return {v.x, v.y, v.z}; }

}  // namespace

int scaleLevelMesh(MeshData& mesh, float scale) {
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
  return 1;
}

int buildLevel(const MeshData& mesh, int slot) {
  if (!validSlot(slot)) return 0;
  Level& level = levelTable.slots[slot];
  if (level.loaded) return 0;

  uint32_t faces = mesh.faceCount();
  level.triangleCount = static_cast<int32_t>(faces);
  for (uint32_t i = 0; i < faces; ++i) {
    Triangle& t = level.triangles[i];
    t.p0 = position(mesh.vertices[mesh.indices[3 * i]]);
    t.p1 = position(mesh.vertices[mesh.indices[3 * i + 1]]);
    t.p2 = position(mesh.vertices[mesh.indices[3 * i + 2]]);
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

void clearLevel(int slot) {
  if (!validSlot(slot)) return;
  Level& level = levelTable.slots[slot];
  level.triangleCount = 0;
  level.loaded = 0;
}
