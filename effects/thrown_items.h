// The thrown bombs and presents: the four slots of `thrownItemTable`, free
// while their kind is 0, and the constant row of each kind in
// `thrownKindTable`. Only the player's throw spawns an item; the crowd reads
// where the presents lie; items fly, bounce and never meet people.
//
//   spawnThrownItem(hand, throwVelocity, yaw, THROWN_PRESENT);  // -1 when full
#pragma once

#include <cstdint>

#include "base/vec3.h"

constexpr int THROWN_SLOTS = 4;
constexpr int32_t BOMB_FUSE_FRAMES = 160;         // a bomb explodes at this age
constexpr int32_t PRESENT_LIFETIME_FRAMES = 400;  // a present vanishes at this age

// ThrownItem.kind.
enum : int32_t {
  THROWN_FREE = 0,
  THROWN_BOMB = 1,
  THROWN_PRESENT = 2,
  THROWN_KINDS = 3,
};

struct ThrownItem {
  Vec3 pos;
  Vec3 vel;      // per frame
  float yaw;     // heading at the throw, for drawing only
  int32_t kind;  // THROWN_*
  int32_t age;   // frames since the throw
};

struct ThrownItemTable {
  ThrownItem slots[THROWN_SLOTS];
};

struct ThrownKind {
  int32_t texture;  // texture slot
  int32_t mesh;     // mesh slot
  float drawScale;
  float gravity;      // taken off vel.y per frame
  float drag;         // vel is multiplied by it per frame
  float bounceHead;   // surfaceBounce factor head-on
  float bounceGraze;  // surfaceBounce factor grazing
};

struct ThrownKindTable {
  ThrownKind kinds[THROWN_KINDS];
};

extern ThrownItemTable thrownItemTable;
extern const ThrownKindTable thrownKindTable;

struct Digest;
// Every field of every slot and every kind row, for replays.
void digestThrownItemTable(Digest& d, const ThrownItemTable& table);
void digestThrownKindTable(Digest& d, const ThrownKindTable& table);

// Fills the first free slot from index 0 (age 0) and returns its index, or -1
// when all four are taken.
int spawnThrownItem(const Vec3& pos, const Vec3& vel, float yaw, int kind);
// Frees all four slots.
void clearThrownItems();
// One frame of flight for every item: move, slow, bounce off the level; a
// bomb blinks and at its fuse explodes (smoke, sound and a blast that pushes,
// wounds and bloodies everyone in sight within 20); a present vanishes in
// smoke at the end of its life and clears GameState.presentActive.
void updateThrownItems();
