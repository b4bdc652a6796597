// The actor table: every person in the town and the player, one slot each in
// the fixed 500-slot `actorTable`. A slot is in use while its kind is not 0;
// the kind selects a constant row of `actorKindTable` (sprite, height, health,
// walking and jumping). The control bits are how input and the crowd steer an
// actor. Which slot is the player is held in GameState.playerActor, not here.
//
//   int i = spawnActor(x, ground + 0.05f, z, heading, 3);  // -1 when full
//   const ActorKind& k = actorKindTable.kinds[actorTable.slots[i].kind];
#pragma once

#include <cstdint>

#include "base/vec3.h"

constexpr int ACTOR_SLOTS = 500;
constexpr int ACTOR_KINDS = 7;  // row 0 is the free slot's, 1..5 people, 6 the player's kind
constexpr int32_t PLAYER_KIND = 6;
constexpr int WEAPON_COUNT = 3;

// Weapons, the index of Actor.weapon and Actor.cooldown.
enum : int32_t {
  WEAPON_MG = 0,
  WEAPON_BOMB = 1,
  WEAPON_PRESENT = 2,
};

// Bits of Actor.controls: what the actor does this frame.
enum : uint16_t {
  CTRL_FORWARD = 0x001,
  CTRL_BACK = 0x002,
  CTRL_STRAFE_LEFT = 0x004,
  CTRL_STRAFE_RIGHT = 0x008,
  CTRL_LOOK_UP = 0x010,
  CTRL_LOOK_DOWN = 0x020,
  CTRL_TURN_LEFT = 0x040,
  CTRL_TURN_RIGHT = 0x080,
  CTRL_JUMP = 0x100,
  CTRL_FIRE = 0x200,
};

struct Actor {
  Vec3 pos;                        // the feet
  Vec3 vel;                        // world units per frame
  float yaw;                       // heading, not wrapped
  float pitch;                     // look pitch, radians
  int32_t kind;                    // 0 = free slot
  float health;                    // dies at 0 or below
  uint16_t controls;               // CTRL_* bits
  float pitchRate;                 // radians per frame
  float yawRate;                   // radians per frame
  Vec3 lastCheckPos;               // where the last collision sweep ended
  int32_t checkInterval;           // frames between collision sweeps
  int32_t weapon;                  // WEAPON_*; meaningful for the player's slot only
  int32_t cooldown[WEAPON_COUNT];  // frames until each weapon may fire again
};

struct ActorTable {
  Actor slots[ACTOR_SLOTS];
};

struct ActorKind {
  int32_t sprite;      // people sheet 1..3
  int32_t spriteHalf;  // 0 top row of that sheet, 1 bottom row
  float height;        // body height above Actor.pos
  int32_t health;      // starting health
  float walkAccel;     // velocity added per frame by a walking bit
  float jumpSpeed;     // upward velocity of a jump
};

struct ActorKindTable {
  ActorKind kinds[ACTOR_KINDS];
};

extern ActorTable actorTable;
extern const ActorKindTable actorKindTable;

struct Digest;
// Every field of every slot (free slots too) and every kind row, for replays.
void digestActorTable(Digest& d, const ActorTable& table);
void digestActorKindTable(Digest& d, const ActorKindTable& table);

// Fills the first free slot from index 0 and returns its index, or -1 (and
// changes nothing) when all slots are in use. kind must be 1..6.
int spawnActor(float x, float y, float z, float yaw, int kind);
// Frees every slot; the other fields keep their stale values.
void clearActors();
