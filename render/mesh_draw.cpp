/*
 * Places a mesh slot in the world and draws its subsets in order. Both entry points check the
 * slot, set the world transform and hand over to drawSubsets; they differ in whether texture stage
 * 0 is replaced first. The transform stays set on the device afterwards.
 */
#include "render/mesh_draw.h"

#include "gfx/device.h"
#include "gfx/matrix.h"
#include "render/resources.h"

namespace {

// Built from scratch on every draw: nothing is cached between frames.
Mat4 placeMesh(float x, float y, float z, float rotX, float rotY, float rotZ, float scale) {
  Mat4 m = matrixMultiply(matrixScaling(scale, scale, scale), matrixRotationZ(rotZ));
  m = matrixMultiply(m, matrixRotationX(rotX));
  m = matrixMultiply(m, matrixRotationY(rotY));
  return matrixMultiply(m, matrixTranslation(x, y, z));
}

void drawSubsets(int meshSlot) {
  // The handle decides, not the count: releaseMeshes zeroes the handles but leaves materialCounts
  // as they were.
  const MeshId mesh = meshTable.meshes[meshSlot];
  // A mesh that did not load has no subsets.
  if (!mesh) return;
  for (uint32_t i = 0; i < meshTable.materialCounts[meshSlot]; ++i) gfx->drawSubset(mesh, i);
}

}  // namespace

void drawMesh(float x, float y, float z, float rotX, float rotY, float rotZ, float scale, int textureSlot,
              int meshSlot) {
  // Checked first, so an out-of-range slot leaves the device's transform and texture untouched.
  if (meshSlot < 0 || meshSlot >= MESH_SLOTS) return;
  gfx->setTransform(TRANSFORM_WORLD, placeMesh(x, y, z, rotX, rotY, rotZ, scale));
  gfx->setTexture(0, (textureSlot >= 0 && textureSlot < TEXTURE_SLOTS) ? textureTable.slots[textureSlot] : 0);
  drawSubsets(meshSlot);
}

void drawMeshUntextured(float x, float y, float z, float rotX, float rotY, float rotZ, float scale, int meshSlot) {
  if (meshSlot < 0 || meshSlot >= MESH_SLOTS) return;
  gfx->setTransform(TRANSFORM_WORLD, placeMesh(x, y, z, rotX, rotY, rotZ, scale));
  drawSubsets(meshSlot);
}
