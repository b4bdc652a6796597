// Drawing of meshes subset by subset: the weapon and bullet meshes of
// meshTable placed by a world transform built from position, three angles and
// a uniform scale. The level is drawn by render/level_draw.h.
//
//   drawMesh(pos.x, pos.y, pos.z, 0, yaw, 0, 0.2f, TEX_W_C4, MESH_W_C4);
#pragma once

// World transform S(scale) · Rz(rotZ) · Rx(rotX) · Ry(rotY) · T(x, y, z): scaled,
// rolled, pitched, turned, then moved into place. Then the texture of
// textureSlot and every subset of the mesh slot.
void drawMesh(float x, float y, float z, float rotX, float rotY, float rotZ, float scale, int textureSlot,
              int meshSlot);
// The same with whatever texture the caller has set.
void drawMeshUntextured(float x, float y, float z, float rotX, float rotY, float rotZ, float scale, int meshSlot);
