#include "effects/thrown_items.h"

#include "base/digest.h"
#include "base/slots.h"

ThrownItemTable thrownItemTable;
const DigestedTable thrownItemTableDigested("thrownItemTable", thrownItemTable, digestThrownItemTable);

const ThrownKindTable thrownKindTable = {{
    {0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {TEX_W_C4, MESH_W_C4, 0.2f, 0.04f, 0.98f, 0.28f, 0.85f},
    {TEX_W_PRE, MESH_W_PRE, 0.2f, 0.036f, 0.96f, 0.25f, 0.8f},
}};
const DigestedTable thrownKindTableDigested("thrownKindTable", thrownKindTable, digestThrownKindTable);

void digestThrownItemTable(Digest& d, const ThrownItemTable& table) {
  for (const ThrownItem& item : table.slots) {
    digestAdd(d, item.pos);
    digestAdd(d, item.vel);
    digestAdd(d, item.yaw);
    digestAdd(d, item.kind);
    digestAdd(d, item.age);
  }
}

void digestThrownKindTable(Digest& d, const ThrownKindTable& table) {
  for (const ThrownKind& k : table.kinds) {
    digestAdd(d, k.texture);
    digestAdd(d, k.mesh);
    digestAdd(d, k.drawScale);
    digestAdd(d, k.gravity);
    digestAdd(d, k.drag);
    digestAdd(d, k.bounceHead);
    digestAdd(d, k.bounceGraze);
  }
}

int spawnThrownItem(const Vec3& pos, const Vec3& vel, float yaw, int kind) {
  for (int i = 0; i < THROWN_SLOTS; ++i) {
    ThrownItem& item = thrownItemTable.slots[i];
    if (item.kind != THROWN_FREE) continue;
    item.pos = pos;
    item.vel = vel;
    item.yaw = yaw;
    item.kind = kind;
    item.age = 0;
    return i;
  }
  return -1;
}
