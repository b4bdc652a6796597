// Drawing of the effect tables (effects/particles.h): the blood marks of
// `decalTable` as flat quads on their surfaces, and the sprites of
// `particleTable` facing the eye, sorted far to near so that the blended ones
// overlap as they should. Both are the last 3D layers of the playing scene,
// drawn unlit in the 0x142 vertex format; a type or kind that is no texture
// slot draws untextured.
//
//   gfx->setVertexFormat(FVF_POS_COLOR_TEX);
//   drawDecals();
//   drawParticles();  // sorts, then draws in that order
#pragma once

#include <cstdint>

#include "effects/particles.h"

// The live particles in front of the eye, farthest first, as slot indices;
// when fewer than PARTICLE_SLOTS are listed the entry after the last is -1.
struct ParticleDrawOrder {
  int32_t slots[PARTICLE_SLOTS];
};

extern ParticleDrawOrder particleDrawOrder;

// Every live decal: translated to its centre, corners A, B, -A, -B with
// A = size * axisU and B = size * axisV, white with its alpha, its kind's
// texture set for each. Seen only from the side axisU x axisV points to.
void drawDecals();
// Fills particleDrawOrder: depth along the view of every live particle (a
// particle at depth 0 is listed, one behind the eye is not), largest first,
// the lower slot first among equal depths.
void sortParticles();
// Sorts, then draws each listed particle as a square of side 2 * size facing
// the eye, upright at angle 0 and turned by its angle within the view plane;
// one texture setting for each run of equal types.
void drawParticles();
