#include "effects/particles.h"

#include <cmath>

#include "base/digest.h"
#include "base/random.h"
#include "world/level.h"
#include "world/trace.h"
#include "world/vector.h"

ParticleTable particleTable;
const DigestedTable particleTableDigested("particleTable", particleTable, digestParticleTable);
DecalTable decalTable;
const DigestedTable decalTableDigested("decalTable", decalTable, digestDecalTable);

void digestParticleTable(Digest& d, const ParticleTable& table) {
  for (const Particle& p : table.slots) {
    digestAdd(d, p.pos);
    digestAdd(d, p.angle);
    digestAdd(d, p.size);
    digestAdd(d, p.color.r);
    digestAdd(d, p.color.g);
    digestAdd(d, p.color.b);
    digestAdd(d, p.color.a);
    digestAdd(d, p.vel);
    digestAdd(d, p.spin);
    digestAdd(d, p.accelY);
    digestAdd(d, p.growth);
    digestAdd(d, p.colorDelta.r);
    digestAdd(d, p.colorDelta.g);
    digestAdd(d, p.colorDelta.b);
    digestAdd(d, p.colorDelta.a);
    digestAdd(d, p.fadeDelay);
    digestAdd(d, p.life);
    digestAdd(d, p.type);
  }
}

void digestDecalTable(Digest& d, const DecalTable& table) {
  for (const Decal& c : table.slots) {
    digestAdd(d, c.pos);
    digestAdd(d, c.vel);
    digestAdd(d, c.axisU);
    digestAdd(d, c.axisV);
    digestAdd(d, c.size);
    digestAdd(d, c.growth);
    digestAdd(d, c.alpha);
    digestAdd(d, c.alphaDelta);
    digestAdd(d, c.kind);
    digestAdd(d, c.life);
    digestAdd(d, c.fadeDelay);
  }
}

namespace {

constexpr float QUARTER_TURN = 1.570796f;
// A bounced shell case sits this far off the surface it struck.
constexpr float SHELL_LIFT = 0.001f;
constexpr float SHELL_BOUNCE_ALONG_NORMAL = 0.8f;
constexpr float SHELL_VELOCITY_KEPT = 0.4f;
// A landed drop's decal: lifted off the surface, a little larger than the drop.
constexpr float DECAL_LIFT = 0.04f;
constexpr float DECAL_SIZE_FACTOR = 1.2f;
// Drops fainter than this leave no mark; brighter than the second stay longer.
constexpr int DECAL_MIN_ALPHA = 20;
constexpr int DECAL_LONG_ALPHA = 60;
constexpr int16_t DECAL_LONG_DELAY = 100;
constexpr int16_t DECAL_SHORT_DELAY = 80;
constexpr int8_t DECAL_ALPHA_STEP = -1;

// A channel plus its signed delta, modulo 256.
uint8_t addWrapped(uint8_t value, int8_t delta) { return static_cast<uint8_t>(value + delta); }

// The drop has met the level at hit on the surface of normal n.
void landBlood(const Particle& p, const Vec3& hit, const Vec3& n) {
  if (p.color.a > DECAL_MIN_ALPHA) {
    // Drawn before the table is looked at, so a full table still consumes it.
    float angle = randomAngle();
    Vec3 at{hit.x + n.x * DECAL_LIFT, hit.y + n.y * DECAL_LIFT, hit.z + n.z * DECAL_LIFT};
    int16_t delay = p.color.a > DECAL_LONG_ALPHA ? DECAL_LONG_DELAY : DECAL_SHORT_DELAY;
    spawnDecal({.pos = at,
                .normal = n,
                .angle = angle,
                .size = p.size * DECAL_SIZE_FACTOR,
                .alpha = p.color.a,
                .alphaDelta = DECAL_ALPHA_STEP,
                .kind = p.type,
                .life = -1,
                .fadeDelay = delay});
  }
}

void bounceShellCase(Particle& p, const Vec3& hit, const Vec3& n) {
  p.pos = {hit.x + n.x * SHELL_LIFT, hit.y + n.y * SHELL_LIFT, hit.z + n.z * SHELL_LIFT};
  float speed = std::sqrt(p.vel.x * p.vel.x + p.vel.y * p.vel.y + p.vel.z * p.vel.z);
  p.vel.x = speed * n.x * SHELL_BOUNCE_ALONG_NORMAL + p.vel.x * SHELL_VELOCITY_KEPT;
  p.vel.y = speed * n.y * SHELL_BOUNCE_ALONG_NORMAL + p.vel.y * SHELL_VELOCITY_KEPT;
  p.vel.z = speed * n.z * SHELL_BOUNCE_ALONG_NORMAL + p.vel.z * SHELL_VELOCITY_KEPT;
}

}  // namespace

void spawnParticle(const Particle& particle) {
  for (Particle& p : particleTable.slots) {
    if (p.life != 0) continue;
    p = particle;
    return;
  }
}

void clearParticles() {
  for (Particle& p : particleTable.slots) p.life = 0;
}

void updateParticles() {
  const Level& level = levelTable.slots[0];
  for (Particle& p : particleTable.slots) {
    if (p.life == 0) continue;
    const Vec3 prev = p.pos;
    p.pos.x += p.vel.x;
    p.pos.y += p.vel.y;
    p.pos.z += p.vel.z;
    p.angle += p.spin;
    p.vel.y += p.accelY;  // after the move: this frame's step used the old vel.y
    p.size += p.growth;

    if (p.fadeDelay > 0) {
      p.fadeDelay--;
    } else if (static_cast<int>(p.color.a) + p.colorDelta.a <= 0) {
      p.life = 1;  // ends below, with its colour as it was
    } else {
      p.color.r = addWrapped(p.color.r, p.colorDelta.r);
      p.color.g = addWrapped(p.color.g, p.colorDelta.g);
      p.color.b = addWrapped(p.color.b, p.colorDelta.b);
      p.color.a = addWrapped(p.color.a, p.colorDelta.a);
    }
    if (p.life != -1) p.life = static_cast<int16_t>(p.life - 1);

    // Blood and shell cases meet the level, also in the frame they end.
    if (p.type != PARTICLE_BLOOD_DROP && p.type != PARTICLE_BLOOD_SPLASH && p.type != PARTICLE_SHELL_CASE) continue;
    int triangle;
    Vec3 hit;
    if (!traceSegment(0, prev, p.pos, &triangle, &hit)) continue;
    const Vec3 n = level.normals[triangle];
    if (p.type == PARTICLE_SHELL_CASE) {
      bounceShellCase(p, hit, n);
    } else {
      landBlood(p, hit, n);
      p.life = 0;
    }
  }
}

void spawnDecal(const DecalSpawn& decal) {
  const Vec3& normal = decal.normal;
  for (Decal& d : decalTable.slots) {
    if (d.life != 0) continue;
    d.pos = decal.pos;
    d.vel = decal.vel;
    // A horizontal axis across the surface: on floors and ceilings along -z
    // (or +z), on walls and slopes the horizontal line of the surface.
    if (normal.x == 0.0f && normal.z == 0.0f)
      d.axisU = {0.0f, 0.0f, -normal.y};
    else
      d.axisU = {normal.z, 0.0f, -normal.x};
    normalizeVec3(d.axisU);
    rotateAboutAxis(d.axisU, normal, decal.angle);
    d.axisV = d.axisU;
    rotateAboutAxis(d.axisV, normal, QUARTER_TURN);
    d.size = decal.size;
    d.growth = decal.growth;
    d.alpha = decal.alpha;
    d.alphaDelta = decal.alphaDelta;
    d.kind = decal.kind;
    d.life = decal.life;
    d.fadeDelay = decal.fadeDelay;
    return;
  }
}

void clearDecals() {
  for (Decal& d : decalTable.slots) d.life = 0;
}

void updateDecals() {
  for (Decal& d : decalTable.slots) {
    if (d.life == 0) continue;
    if (d.life != -1) d.life = static_cast<int16_t>(d.life - 1);
    d.pos.x += d.vel.x;
    d.pos.y += d.vel.y;
    d.pos.z += d.vel.z;
    if (d.fadeDelay > 0) {
      d.fadeDelay--;
      continue;
    }
    d.size += d.growth;
    if (static_cast<int>(d.alpha) + d.alphaDelta <= 0)
      d.life = 0;
    else
      d.alpha = addWrapped(d.alpha, d.alphaDelta);
  }
}
