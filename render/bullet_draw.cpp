#include "render/bullet_draw.h"

#include <cmath>

#include "base/random.h"
#include "base/slots.h"
#include "effects/bullets.h"
#include "gfx/device.h"
#include "render/mesh_draw.h"
#include "render/resources.h"
#include "world/vector.h"

namespace {

constexpr float BULLET_SCALE = 0.5f;

}  // namespace

void drawBullets() {
  // One texture setting for all of them, made even when none flies.
  gfx->setTexture(0, textureTable.slots[TEX_SHOT]);
  for (const Bullet& b : bulletTable.slots) {
    if (b.life == 0) continue;
    const Vec3& v = b.vel;
    const float elevation = atan2Safe(v.y, std::sqrt(v.x * v.x + v.z * v.z));
    const float heading = atan2Safe(v.x, v.z);
    // A new roll for every bullet in every frame.
    const float spin = randomAngle();
    drawMeshUntextured(b.pos.x, b.pos.y, b.pos.z, elevation + HALF_TURN, heading + HALF_TURN, spin, BULLET_SCALE,
                       MESH_SHOT);
  }
}
