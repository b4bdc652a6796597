// Short-lived effects: the 300 camera-facing sprites of `particleTable`
// (blood, muzzle flash, shell cases, a bomb's light, smoke) and the 500 flat
// blood marks of `decalTable` lying on level surfaces. A slot is free while
// its life is 0; life -1 never counts down. Spawning takes the first free slot
// from index 0 and does nothing when the table is full. A particle's type and
// a decal's kind are texture slots (TEX_BLOOD1 ...); drawing reads the tables
// and never writes them.
//
//   spawnParticle(x, y, z, angle, 0.3f, 255, 255, 255, 200, vx, vy, vz,
//                 0.0f, -0.02f, 0.0f, 0, 0, 0, -8, 0, -1, TEX_BLOOD1);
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

struct Particle {
  Vec3 pos;                       // centre of the sprite
  float angle;                    // turn of the sprite in its own plane, radians
  float size;                     // half the sprite's width
  ParticleColor color;            // R, G, B, A
  Vec3 vel;                       // per frame
  float spin;                     // added to angle every frame
  float accelY;                   // added to vel.y every frame
  float growth;                   // added to size every frame
  ParticleColorDelta colorDelta;  // dR, dG, dB, dA
  uint8_t fadeDelay;              // frames before the colour starts to change
  int16_t life;                   // frames left; 0 free, -1 no limit
  int8_t type;                    // behaviour and texture slot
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

// Copies the values, in the record's field order, into the first free slot.
void spawnParticle(float x, float y, float z, float angle, float size, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                   float vx, float vy, float vz, float spin, float accelY, float growth, int8_t dr, int8_t dg,
                   int8_t db, int8_t da, uint8_t fadeDelay, int16_t life, int8_t type);
void clearParticles();
// One pass: move, spin, grow and fade every live particle; blood that meets
// the level leaves a decal and ends, shell cases bounce.
void updateParticles();

// A decal on the surface of the given unit normal, its axes turned by angle
// about it; vel may be null for no drift.
void spawnDecal(const Vec3& pos, const Vec3* vel, const Vec3& normal, float angle, float size, float growth,
                uint8_t alpha, int8_t alphaDelta, int8_t kind, int16_t life, int16_t fadeDelay);
void clearDecals();
// One pass: count down, drift, then after the fade delay grow and fade.
void updateDecals();
