// The machine gun's bullets in flight: the 30 slots of `bulletTable`, free
// while their life is 0. Every frame a bullet falls a little, passes through
// people in three sub-steps (pushing, wounding and bloodying each one it is
// inside, losing power and speed) and then tests the frame's whole path
// against the level, where it ricochets or stops. It ends when its frames run
// out, when its power falls below 15, or when it strikes a surface from
// behind. The damage only lowers Actor.health; the actor pass finds the death.
//
//   spawnBullet(muzzle, velocity, 37.0f, 80);  // nothing when all 30 fly
//   updateBullets();                           // once per playing frame
#pragma once

#include <cstdint>

#include "base/vec3.h"

constexpr int BULLET_SLOTS = 30;

struct Bullet {
  Vec3 pos;
  Vec3 vel;      // world units per frame
  float power;   // damage dealt on the next hit on a person
  int32_t life;  // frames left; 0 marks a free slot
};

struct BulletTable {
  Bullet slots[BULLET_SLOTS];
};

extern BulletTable bulletTable;

struct Digest;
void digestBulletTable(Digest& d, const BulletTable& table);

// Fills the first free slot from index 0; does nothing when all are live.
void spawnBullet(const Vec3& pos, const Vec3& vel, float power, int life);
// Frees every slot.
void clearBullets();
// One pass over the table in index order.
void updateBullets();
