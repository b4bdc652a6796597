// The game's vector: three 32-bit floats in world units, y up. Headings face
// (sin psi, 0, cos psi); pitch is positive upward. The helpers that turn,
// measure and normalise vectors are in world/vector.h.
#pragma once

struct Vec3 {
  float x, y, z;
};
