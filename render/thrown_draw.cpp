/*
 * Passes over free slots first, since an item's kind is the index that finds its scale, texture
 * and mesh.
 */
#include "render/thrown_draw.h"

#include "effects/thrown_items.h"
#include "render/mesh_draw.h"

void drawThrownItems() {
  for (const ThrownItem& item : thrownItemTable.slots) {
    if (item.kind == THROWN_FREE) continue;
    const ThrownKind& k = thrownKindTable.kinds[item.kind];
    drawMesh(item.pos.x, item.pos.y, item.pos.z, 0.0f, item.yaw, 0.0f, k.drawScale, k.texture, k.mesh);
  }
}
