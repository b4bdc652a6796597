// Short-lived effects: the 300 camera-facing sprites of `particleTable`
// (blood, muzzle flash, shell cases, a bomb's light, smoke) and the 500 flat
// blood marks of `decalTable` lying on level surfaces. A slot is free while
// its life is 0; life -1 never counts down. Spawning takes the first free slot
// from index 0 and does nothing when the table is full. A particle's type and
// a decal's kind are texture slots (TEX_BLOOD1 ...); drawing reads the tables
// and never writes them.
//
//   spawnParticle({.pos = {x, y, z}, .angle = angle, .size = 0.3f, .color = {255, 255, 255, 200},
//                  .vel = {vx, vy, vz}, .accelY = -0.02f, .colorDelta = {0, 0, 0, -8}, .life = -1,
//                  .type = TEX_BLOOD1});
//   updateDecals();     // once per playing frame, then
//   updateParticles();  // blood that lands here becomes a decal
#pragma once

#include <cstdint>

#include "base/slots.h"
#include "base/vec3.h"

constexpr int PARTICLE_SLOTS = 300;
constexpr int DECAL_SLOTS = 500;

// Particle types with behaviour of their own; every other type flies through walls.
constexpr int8_t PARTICLE_BLOOD_DROP = TEX_BLOOD1;     // lands and leaves a decal
constexpr int8_t PARTICLE_BLOOD_SPLASH = TEX_BLOOD2;   // lands and leaves a decal
constexpr int8_t PARTICLE_SHELL_CASE = TEX_SHELLCASE;  // bounces off the level

// Vertex colour and opacity; each channel wraps modulo 256 as it changes.
struct ParticleColor {
  uint8_t r, g, b, a;
};

// Added to ParticleColor channel by channel once the fade delay is over.
struct ParticleColorDelta {
  int8_t r, g, b, a;
};

// Fields a spawn leaves out are zero.
struct Particle {
  Vec3 pos = {0.0f, 0.0f, 0.0f};                 // centre of the sprite
  float angle = 0.0f;                            // turn of the sprite in its own plane, radians
  float size = 0.0f;                             // half the sprite's width
  ParticleColor color = {0, 0, 0, 0};            // R, G, B, A
  Vec3 vel = {0.0f, 0.0f, 0.0f};                 // per frame
  float spin = 0.0f;                             // added to angle every frame
  float accelY = 0.0f;                           // added to vel.y every frame
  float growth = 0.0f;                           // added to size every frame
  ParticleColorDelta colorDelta = {0, 0, 0, 0};  // dR, dG, dB, dA
  uint8_t fadeDelay = 0;                         // frames before the colour starts to change
  int16_t life = 0;                              // frames left; 0 free, -1 no limit
  int8_t type = 0;                               // behaviour and texture slot
};

struct ParticleTable {
  Particle slots[PARTICLE_SLOTS];
};

struct Decal {
  Vec3 pos;           // centre, lifted slightly off the surface
  Vec3 vel;           // drift per frame
  Vec3 axisU;         // unit, in the surface plane
  Vec3 axisV;         // axisU turned a quarter turn about the surface normal
  float size;         // corners at pos +- size * axisU and pos +- size * axisV
  float growth;       // added to size every frame once the fade delay is over
  uint8_t alpha;      // drawn white with this opacity
  int8_t alphaDelta;  // added to alpha every frame once the fade delay is over
  int8_t kind;        // texture slot
  int16_t life;       // frames left; 0 free, -1 no limit
  int16_t fadeDelay;  // frames before size and alpha start to change
};

struct DecalTable {
  Decal slots[DECAL_SLOTS];
};

extern ParticleTable particleTable;
extern DecalTable decalTable;

struct Digest;
// Every field of every slot, for replays.
void digestParticleTable(Digest& d, const ParticleTable& table);
void digestDecalTable(Digest& d, const DecalTable& table);

// Copies the record into the first free slot. Callers build it with
// designated initializers, which are evaluated in the order written.
void spawnParticle(const Particle& particle);
void clearParticles();
// One pass: move, spin, grow and fade every live particle; blood that meets
// the level leaves a decal and ends, shell cases bounce.
void updateParticles();

// What a new decal is made from: it lies on the surface of the unit normal,
// its axes turned by angle about it; the rest is copied into the slot.
// Fields it leaves out are zero (the normal: straight up).
struct DecalSpawn {
  Vec3 pos = {0.0f, 0.0f, 0.0f};
  Vec3 vel = {0.0f, 0.0f, 0.0f};  // drift per frame
  Vec3 normal = {0.0f, 1.0f, 0.0f};
  float angle = 0.0f;
  float size = 0.0f;
  float growth = 0.0f;
  uint8_t alpha = 0;
  int8_t alphaDelta = 0;
  int8_t kind = 0;
  int16_t life = 0;
  int16_t fadeDelay = 0;
};

void spawnDecal(const DecalSpawn& decal);
void clearDecals();
// One pass: count down, drift, then after the fade delay grow and fade.
void updateDecals();
