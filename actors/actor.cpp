/*
 * Holds the actor slots and the constant kind rows, and fills and frees slots. A nonzero kind both
 * marks a slot as used and indexes the row behind its starting health, height and movement. The
 * table has static storage, so it starts zeroed, with every slot free.
 */
#include "actors/actor.h"

#include "base/digest.h"

ActorTable actorTable;
const DigestedTable actorTableDigested("actorTable", actorTable, digestActorTable);

const ActorKindTable actorKindTable = {{
    {0, 0, 0.0f, 0, 0.0f, 0.0f},  // free slot
    {1, 0, 1.5f, 100, 0.04f, 0.4f},
    {1, 1, 1.5f, 90, 0.035f, 0.38f},
    {2, 0, 1.5f, 80, 0.05f, 0.39f},
    {2, 1, 1.5f, 110, 0.055f, 0.41f},
    {3, 0, 1.5f, 120, 0.06f, 0.42f},
    {3, 1, 1.9f, 2000, 0.05f, 0.44f},  // the player's kind
}};
const DigestedTable actorKindTableDigested("actorKindTable", actorKindTable, digestActorKindTable);

// Adds field by field because raw bytes would take in the padding after the 16-bit controls.
void digestActorTable(Digest& d, const ActorTable& table) {
  for (const Actor& a : table.slots) {
    digestAdd(d, a.pos);
    digestAdd(d, a.vel);
    digestAdd(d, a.yaw);
    digestAdd(d, a.pitch);
    digestAdd(d, a.kind);
    digestAdd(d, a.health);
    digestAdd(d, a.controls);
    digestAdd(d, a.pitchRate);
    digestAdd(d, a.yawRate);
    digestAdd(d, a.lastCheckPos);
    digestAdd(d, a.checkInterval);
    digestAdd(d, a.weapon);
    digestAdd(d, a.cooldown);
  }
}

void digestActorKindTable(Digest& d, const ActorKindTable& table) {
  for (const ActorKind& k : table.kinds) {
    digestAdd(d, k.sprite);
    digestAdd(d, k.spriteHalf);
    digestAdd(d, k.height);
    digestAdd(d, k.health);
    digestAdd(d, k.walkAccel);
    digestAdd(d, k.jumpSpeed);
  }
}

int spawnActor(float x, float y, float z, float yaw, int kind) {
  // A kind without a row would read past the kind table.
  if (kind < 1 || kind >= ACTOR_KINDS) return -1;
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    Actor& a = actorTable.slots[i];
    if (a.kind != 0) continue;
    a.pos = {x, y, z};
    a.vel = {0.0f, 0.0f, 0.0f};
    a.yaw = yaw;
    a.pitch = 0.0f;
    a.kind = kind;
    // Kind 3, for example, starts at 80.0f.
    a.health = static_cast<float>(actorKindTable.kinds[kind].health);
    a.controls = 0;
    a.pitchRate = 0.0f;
    a.yawRate = 0.0f;
    // The first sweep traces from here to pos; a stale point would bounce the newcomer off walls
    // it never crossed.
    a.lastCheckPos = {x, y, z};
    // Swept when (frameCounter + slot) % 2 is 0, so even and odd slots alternate.
    a.checkInterval = 2;
    a.weapon = WEAPON_MG;
    for (int w = 0; w < WEAPON_COUNT; ++w) a.cooldown[w] = 0;
    return i;
  }
  return -1;
}

// Zeroing kind is enough, since spawnActor rewrites every field.
void clearActors() {
  for (Actor& a : actorTable.slots) a.kind = 0;
}
