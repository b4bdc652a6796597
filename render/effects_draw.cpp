/*
 * Turns live decals and particles into alpha-blended quads, each built around the origin and put
 * in place by its world transform. Decals go out in slot order, while particles pass through a
 * depth sort whose result, a list of slot indices, drives the draw loop. The caller sets the
 * vertex format beforehand, and the camera must already hold this frame's values, since both
 * sorting and facing read it.
 */
#include "render/effects_draw.h"

#include "base/camera.h"
#include "gfx/device.h"
#include "gfx/matrix.h"
#include "render/resources.h"
#include "world/vector.h"

ParticleDrawOrder particleDrawOrder;  // not digested: drawing scratch, rebuilt every frame

namespace {

// Depth along the view of each particle slot while sorting; -1 once listed or
// when the slot is free.
float particleDepths[PARTICLE_SLOTS];  // not digested: drawing scratch, rebuilt every frame

// Types and kinds are signed bytes used as texture slots: one outside the
// table draws untextured.
TextureId textureOfSlot(int slot) { return slot >= 0 && slot < TEXTURE_SLOTS ? textureTable.slots[slot] : 0; }

uint32_t argbOf(const ParticleColor& c) {
  return static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
         static_cast<uint32_t>(c.b);
}

}  // namespace

void drawDecals() {
  VertexPosColorTex quad[4];
  for (const Decal& d : decalTable.slots) {
    if (d.life == 0) continue;
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(d.pos.x, d.pos.y, d.pos.z));
    const float s = d.size;
    // The scaled axes are half diagonals, not half sides: size 2 with a unit axisU puts two
    // opposite corners 4 apart.
    const Vec3 a{s * d.axisU.x, s * d.axisU.y, s * d.axisU.z};
    const Vec3 b{s * d.axisV.x, s * d.axisV.y, s * d.axisV.z};
    const uint32_t colour = static_cast<uint32_t>(d.alpha) << 24 | 0x00FFFFFFu;
    quad[0] = {a.x, a.y, a.z, colour, 0.0f, 0.0f};
    quad[1] = {b.x, b.y, b.z, colour, 0.0f, 1.0f};
    quad[2] = {-a.x, -a.y, -a.z, colour, 1.0f, 1.0f};
    quad[3] = {-b.x, -b.y, -b.z, colour, 1.0f, 0.0f};
    gfx->setTexture(0, textureOfSlot(d.kind));
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, quad, sizeof(VertexPosColorTex));
  }
}

void sortParticles() {
  for (int i = 0; i < PARTICLE_SLOTS; ++i) {
    const Particle& p = particleTable.slots[i];
    if (p.life == 0) {
      // A free slot gets the same negative mark as a listed one, so a single sign test ends the
      // sort.
      particleDepths[i] = -1.0f;
      continue;
    }
    Vec3 d{p.pos.x - camera.eye.x, p.pos.y - camera.eye.y, p.pos.z - camera.eye.z};
    rotateYawPitchRoll(d, -camera.yaw, -camera.pitch, -camera.roll);
    particleDepths[i] = d.z;
  }
  // Each pass picks the largest remaining depth: depths 5, -1, 9, 5 give slots 2, 0, 3, then the
  // end mark.
  for (int k = 0; k < PARTICLE_SLOTS; ++k) {
    int j = 0;
    for (int i = 1; i < PARTICLE_SLOTS; ++i)
      if (particleDepths[i] > particleDepths[j]) j = i;
    // Nothing left in front of the eye.
    if (particleDepths[j] < 0.0f) {
      // Entries past this mark keep older indices, so readers must stop here.
      particleDrawOrder.slots[k] = -1;
      return;
    }
    particleDrawOrder.slots[k] = j;
    particleDepths[j] = -1.0f;
  }
}

void drawParticles() {
  sortParticles();
  const Mat4 facing =
      matrixMultiply(matrixRotationX(camera.pitch + HALF_TURN), matrixRotationY(camera.yaw + HALF_TURN));
  int lastTexture = -1;
  VertexPosColorTex quad[4];
  for (int k = 0; k < PARTICLE_SLOTS; ++k) {
    const int32_t j = particleDrawOrder.slots[k];
    if (j < 0) break;
    const Particle& p = particleTable.slots[j];
    // Subtracting the camera's roll keeps sprites upright on screen when the view tilts. The turn
    // comes first in the product, while the quad is still centred on the origin.
    const Mat4 turn = matrixRotationZ(p.angle - camera.roll + HALF_TURN);
    gfx->setTransform(TRANSFORM_WORLD,
                      matrixMultiply(matrixMultiply(turn, facing), matrixTranslation(p.pos.x, p.pos.y, p.pos.z)));
    const float s = p.size;
    const uint32_t colour = argbOf(p.color);
    quad[0] = {s, s, 0.0f, colour, 1.0f, 0.0f};
    quad[1] = {s, -s, 0.0f, colour, 1.0f, 1.0f};
    quad[2] = {-s, -s, 0.0f, colour, 0.0f, 1.0f};
    quad[3] = {-s, s, 0.0f, colour, 0.0f, 0.0f};
    if (p.type != lastTexture) {
      gfx->setTexture(0, textureOfSlot(p.type));
      lastTexture = p.type;
    }
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, quad, sizeof(VertexPosColorTex));
  }
}
