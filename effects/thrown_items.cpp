#include "effects/thrown_items.h"

#include <cmath>

#include "actors/actor.h"
#include "base/digest.h"
#include "base/game_state.h"
#include "base/random.h"
#include "base/slots.h"
#include "effects/particles.h"
#include "effects/sound.h"
#include "world/level.h"
#include "world/trace.h"
#include "world/vector.h"

ThrownItemTable thrownItemTable;
const DigestedTable thrownItemTableDigested("thrownItemTable", thrownItemTable, digestThrownItemTable);

const ThrownKindTable thrownKindTable = {{
    {0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {TEX_W_C4, MESH_W_C4, 0.2f, 0.04f, 0.98f, 0.28f, 0.85f},
    {TEX_W_PRE, MESH_W_PRE, 0.2f, 0.036f, 0.96f, 0.25f, 0.8f},
}};
const DigestedTable thrownKindTableDigested("thrownKindTable", thrownKindTable, digestThrownKindTable);

void digestThrownItemTable(Digest& d, const ThrownItemTable& table) {
  for (const ThrownItem& item : table.slots) {
    digestAdd(d, item.pos);
    digestAdd(d, item.vel);
    digestAdd(d, item.yaw);
    digestAdd(d, item.kind);
    digestAdd(d, item.age);
  }
}

void digestThrownKindTable(Digest& d, const ThrownKindTable& table) {
  for (const ThrownKind& k : table.kinds) {
    digestAdd(d, k.texture);
    digestAdd(d, k.mesh);
    digestAdd(d, k.drawScale);
    digestAdd(d, k.gravity);
    digestAdd(d, k.drag);
    digestAdd(d, k.bounceHead);
    digestAdd(d, k.bounceGraze);
  }
}

namespace {

constexpr int32_t BLINK_PERIOD_FRAMES = 20;
constexpr float BLAST_RADIUS = 20.0f;
constexpr float BLAST_DAMAGE = 62.0f;
constexpr float BLAST_PUSH = 1.5f;
constexpr float BLAST_LIFT = 0.1f;
constexpr float BLAST_SPRAY_ABOVE = 0.22f;
// The blast is measured from just above the bomb, its line of sight from the bomb.
constexpr float BLAST_CENTRE_LIFT = 0.1f;
constexpr float CHEST_HEIGHT = 0.85f;  // of the body height
constexpr float LEGS_HEIGHT = 0.15f;
constexpr float EIGHTH_TURN = 0.785398f;
constexpr float THIRD_TURN = 2.094395f;
constexpr float TENTH_DEGREE = 0.0017453289f;
constexpr float BLAST_SOUND_RANGE = 100.0f;
constexpr int BLAST_SOUND_VOLUME = 100;

constexpr int8_t SMOKE = TEX_SMOKE;
constexpr int16_t ENDLESS = -1;

// The flash: a bright puff that grows fast and fades in a few frames.
constexpr float FLASH_SIZE = 5.0f;
constexpr ParticleColor FLASH_COLOR = {255, 255, 255, 160};
constexpr float FLASH_RISE = 0.2f;
constexpr float FLASH_GROWTH = 3.6f;
constexpr ParticleColorDelta FLASH_FADE = {0, 0, 0, -30};
// The dark cloud above it, slowly lightening as it fades.
constexpr float CLOUD_LIFT = 0.5f;
constexpr float CLOUD_SIZE = 3.5f;
constexpr ParticleColor CLOUD_COLOR = {30, 30, 30, 240};
constexpr float CLOUD_RISE = 0.25f;
constexpr float CLOUD_GROWTH = 0.8f;
constexpr ParticleColorDelta CLOUD_FADE = {1, 1, 1, -4};
// The ring and the dark puffs start a unit above the bomb.
constexpr float PUFF_LIFT = 1.0f;
// The ring's puffs: speed (base + draw) times a step, the high ones slower.
constexpr int32_t RING_SPEED_BASE = 200;
constexpr int32_t RING_SPEED_STEPS = 100;
constexpr float RING_LOW_SPEED_STEP = 0.008f;
constexpr float RING_HIGH_SPEED_STEP = 0.003f;
// Rise: 0.1 plus a draw of steps of 0.02; the high puffs start 60 steps up.
constexpr float RING_RISE_BASE = 0.1f;
constexpr float RING_RISE_STEP = 0.02f;
constexpr int32_t RING_LOW_RISE_STEPS = 50;
constexpr int32_t RING_HIGH_RISE_STEPS = 80;
constexpr int32_t RING_HIGH_RISE_OFFSET = 60;
// Spin: a draw of tenths of a degree either way.
constexpr int32_t RING_SPIN_STEPS = 101;
constexpr int32_t RING_SPIN_MIDDLE = 50;
constexpr float RING_SIZE = 3.0f;
constexpr ParticleColor RING_COLOR = {240, 240, 240, 155};
constexpr float RING_GROWTH = 1.2f;
constexpr ParticleColorDelta RING_FADE = {-1, -1, -1, -10};
// The dark puffs, likewise.
constexpr int32_t DARK_SPEED_BASE = 150;
constexpr int32_t DARK_SPEED_STEPS = 150;
constexpr float DARK_SPEED_STEP = 0.003f;
constexpr float DARK_RISE_BASE = 0.08f;
constexpr int32_t DARK_RISE_OFFSET = 40;
constexpr int32_t DARK_RISE_STEPS = 30;
constexpr float DARK_RISE_STEP = 0.01f;
constexpr int32_t DARK_SPIN_STEPS = 81;
constexpr int32_t DARK_SPIN_MIDDLE = 40;
constexpr float DARK_SIZE = 2.5f;
constexpr ParticleColor DARK_COLOR = {60, 60, 60, 240};
constexpr float DARK_GROWTH = 0.95f;
constexpr ParticleColorDelta DARK_FADE = {4, 4, 4, -5};
// Blood from a blow: opacity and speed scale with the blow's strength f.
constexpr float BLAST_BLOOD_SIZE = 0.5f;
constexpr float BLAST_BLOOD_ALPHA_PER_F = 250.0f;
constexpr float BLAST_BLOOD_SPEED_PER_F = 0.6f;
constexpr float BLAST_BLOOD_ACCEL_Y = -0.04f;
constexpr float BLAST_BLOOD_GROWTH = 0.15f;
constexpr ParticleColorDelta BLAST_BLOOD_FADE = {0, 0, 0, -20};
// A blow's strength: 0.05 per unit of distance inside the radius.
constexpr float BLAST_FALLOFF = 0.05f;
// The bomb's blink: a red light a little above it, gone in a few frames.
constexpr float BLINK_LIFT = 0.3f;
constexpr float BLINK_SIZE = 0.5f;
constexpr ParticleColor BLINK_COLOR = {255, 200, 200, 200};
constexpr float BLINK_GROWTH = 0.02f;
constexpr ParticleColorDelta BLINK_FADE = {0, 0, 0, -50};
// A present's vanishing puffs: offsets in steps of 0.05 around it.
constexpr float VANISH_OFFSET_STEP = 0.05f;
constexpr float VANISH_SIZE = 1.5f;
constexpr ParticleColor VANISH_COLOR = {240, 240, 240, 120};
constexpr float VANISH_RISE = 0.1f;

// A particle's draws are taken in the particle record's field order
// (offsets x, y, z; angle; size; velocity x, y, z; spin), one per statement,
// so every compiler makes the same explosion from the same seed.

void spawnFlashAndCloud(const Vec3& p) {
  float angle = randomAngle();
  spawnParticle({.pos = {p.x, p.y, p.z},
                 .angle = angle,
                 .size = FLASH_SIZE,
                 .color = FLASH_COLOR,
                 .vel = {0.0f, FLASH_RISE, 0.0f},
                 .growth = FLASH_GROWTH,
                 .colorDelta = FLASH_FADE,
                 .life = ENDLESS,
                 .type = SMOKE});
  angle = randomAngle();
  spawnParticle({.pos = {p.x, p.y + CLOUD_LIFT, p.z},
                 .angle = angle,
                 .size = CLOUD_SIZE,
                 .color = CLOUD_COLOR,
                 .vel = {0.0f, CLOUD_RISE, 0.0f},
                 .growth = CLOUD_GROWTH,
                 .colorDelta = CLOUD_FADE,
                 .life = ENDLESS,
                 .type = SMOKE});
}

// Eight puffs around P + (0, 1, 0), alternating fast and low with slow and
// high, an eighth of a turn apart.
void spawnRing(const Vec3& p) {
  float heading = randomAngle();
  for (int pair = 0; pair < 4; ++pair) {
    for (int high = 0; high <= 1; ++high) {
      float angle = randomAngle();
      int32_t speedDraw = rnd(RING_SPEED_STEPS);
      float speed =
          static_cast<float>(RING_SPEED_BASE + speedDraw) * (high ? RING_HIGH_SPEED_STEP : RING_LOW_SPEED_STEP);
      // One draw for the rise: the slow puffs start higher.
      float rise;
      if (high) {
        int32_t riseDraw = rnd(RING_HIGH_RISE_STEPS);
        rise = RING_RISE_BASE + static_cast<float>(RING_HIGH_RISE_OFFSET + riseDraw) * RING_RISE_STEP;
      } else {
        int32_t riseDraw = rnd(RING_LOW_RISE_STEPS);
        rise = RING_RISE_BASE + static_cast<float>(riseDraw) * RING_RISE_STEP;
      }
      int32_t spinDraw = rnd(RING_SPIN_STEPS);
      float spin = static_cast<float>(spinDraw - RING_SPIN_MIDDLE) * TENTH_DEGREE;
      spawnParticle({.pos = {p.x, p.y + PUFF_LIFT, p.z},
                     .angle = angle,
                     .size = RING_SIZE,
                     .color = RING_COLOR,
                     .vel = {std::sin(heading) * speed, rise, std::cos(heading) * speed},
                     .spin = spin,
                     .growth = RING_GROWTH,
                     .colorDelta = RING_FADE,
                     .life = ENDLESS,
                     .type = SMOKE});
      heading += EIGHTH_TURN;
    }
  }
}

// Three dark puffs a third of a turn apart.
void spawnDarkPuffs(const Vec3& p) {
  float heading = randomAngle();
  for (int k = 0; k < 3; ++k) {
    float angle = randomAngle();
    int32_t speedDraw = rnd(DARK_SPEED_STEPS);
    float speed = static_cast<float>(DARK_SPEED_BASE + speedDraw) * DARK_SPEED_STEP;
    int32_t riseDraw = rnd(DARK_RISE_STEPS);
    float rise = DARK_RISE_BASE + static_cast<float>(DARK_RISE_OFFSET + riseDraw) * DARK_RISE_STEP;
    int32_t spinDraw = rnd(DARK_SPIN_STEPS);
    float spin = static_cast<float>(spinDraw - DARK_SPIN_MIDDLE) * TENTH_DEGREE;
    spawnParticle({.pos = {p.x, p.y + PUFF_LIFT, p.z},
                   .angle = angle,
                   .size = DARK_SIZE,
                   .color = DARK_COLOR,
                   .vel = {std::sin(heading) * speed, rise, std::cos(heading) * speed},
                   .spin = spin,
                   .growth = DARK_GROWTH,
                   .colorDelta = DARK_FADE,
                   .life = ENDLESS,
                   .type = SMOKE});
    heading += THIRD_TURN;
  }
}

// One blow at the aim point a of actor `a`, when it lies within the radius
// and in the bomb's line of sight.
void blastAimPoint(Actor& actor, const Vec3& bomb, const Vec3& aim) {
  Vec3 d = {aim.x - bomb.x, aim.y - (bomb.y + BLAST_CENTRE_LIFT), aim.z - bomb.z};
  float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(dist < BLAST_RADIUS)) return;
  int triangle;
  Vec3 hit;
  if (traceSegment(0, bomb, aim, &triangle, &hit)) return;
  float f = (BLAST_RADIUS - dist) * BLAST_FALLOFF;
  normalizeVec3(d);
  actor.vel.x += d.x * f * BLAST_PUSH;
  actor.vel.y += d.y * f * BLAST_PUSH;
  actor.vel.z += d.z * f * BLAST_PUSH;
  actor.vel.y += f * BLAST_LIFT;
  actor.health -= f * BLAST_DAMAGE;
  if (f > BLAST_SPRAY_ABOVE) {
    float angle = randomAngle();
    uint8_t alpha = static_cast<uint8_t>(static_cast<int>(f * BLAST_BLOOD_ALPHA_PER_F));
    spawnParticle({.pos = {aim.x, aim.y, aim.z},
                   .angle = angle,
                   .size = BLAST_BLOOD_SIZE,
                   .color = {255, 255, 255, alpha},
                   .vel = {d.x * f * BLAST_BLOOD_SPEED_PER_F, d.y * f * BLAST_BLOOD_SPEED_PER_F,
                           d.z * f * BLAST_BLOOD_SPEED_PER_F},
                   .accelY = BLAST_BLOOD_ACCEL_Y,
                   .growth = BLAST_BLOOD_GROWTH,
                   .colorDelta = BLAST_BLOOD_FADE,
                   .life = ENDLESS,
                   .type = TEX_BLOOD2});
  }
}

void explode(const Vec3& p) {
  spawnFlashAndCloud(p);
  spawnRing(p);
  spawnDarkPuffs(p);
  playSoundAt(p, BLAST_SOUND_RANGE, BLAST_SOUND_VOLUME, SND_BANGEXP);
  for (Actor& actor : actorTable.slots) {
    if (actor.kind == 0) continue;
    float height = actorKindTable.kinds[actor.kind].height;
    blastAimPoint(actor, p, {actor.pos.x, actor.pos.y + CHEST_HEIGHT * height, actor.pos.z});
    blastAimPoint(actor, p, {actor.pos.x, actor.pos.y + LEGS_HEIGHT * height, actor.pos.z});
  }
}

void spawnBlink(const Vec3& p) {
  float angle = randomAngle();
  spawnParticle({.pos = {p.x, p.y + BLINK_LIFT, p.z},
                 .angle = angle,
                 .size = BLINK_SIZE,
                 .color = BLINK_COLOR,
                 .growth = BLINK_GROWTH,
                 .colorDelta = BLINK_FADE,
                 .life = ENDLESS,
                 .type = TEX_REDLIGHT});
}

struct VanishPuff {
  int32_t spread;  // offsets and spin are rnd(2 spread + 1) - spread
  float growth;
  int8_t alphaDelta;
};
constexpr VanishPuff VANISH_PUFFS[3] = {{10, 0.2f, -15}, {15, 0.5f, -20}, {20, 0.5f, -25}};

void spawnVanishPuffs(const Vec3& p) {
  for (const VanishPuff& puff : VANISH_PUFFS) {
    int32_t range = 2 * puff.spread + 1;
    int32_t dx = rnd(range);
    int32_t dy = rnd(range);
    int32_t dz = rnd(range);
    float angle = randomAngle();
    int32_t spinDraw = rnd(range);
    float spin = static_cast<float>(spinDraw - puff.spread) * RANDOM_DEGREE;
    spawnParticle({.pos = {p.x + static_cast<float>(dx - puff.spread) * VANISH_OFFSET_STEP,
                           p.y + static_cast<float>(dy - puff.spread) * VANISH_OFFSET_STEP,
                           p.z + static_cast<float>(dz - puff.spread) * VANISH_OFFSET_STEP},
                   .angle = angle,
                   .size = VANISH_SIZE,
                   .color = VANISH_COLOR,
                   .vel = {0.0f, VANISH_RISE, 0.0f},
                   .spin = spin,
                   .growth = puff.growth,
                   .colorDelta = {0, 0, 0, puff.alphaDelta},
                   .life = ENDLESS,
                   .type = SMOKE});
  }
}

}  // namespace

int spawnThrownItem(const Vec3& pos, const Vec3& vel, float yaw, int kind) {
  for (int i = 0; i < THROWN_SLOTS; ++i) {
    ThrownItem& item = thrownItemTable.slots[i];
    if (item.kind != THROWN_FREE) continue;
    item.pos = pos;
    item.vel = vel;
    item.yaw = yaw;
    item.kind = kind;
    item.age = 0;
    return i;
  }
  return -1;
}

void clearThrownItems() {
  for (ThrownItem& item : thrownItemTable.slots) item.kind = THROWN_FREE;
}

void updateThrownItems() {
  for (ThrownItem& item : thrownItemTable.slots) {
    if (item.kind == THROWN_FREE) continue;
    const ThrownKind& k = thrownKindTable.kinds[item.kind];
    // Unlike a bullet, an item moves first and is slowed after.
    Vec3 start = item.pos;
    item.pos.x += item.vel.x;
    item.pos.y += item.vel.y;
    item.pos.z += item.vel.z;
    item.vel.x *= k.drag;
    item.vel.y *= k.drag;
    item.vel.z *= k.drag;
    item.vel.y -= k.gravity;
    int triangle;
    Vec3 hit;
    if (traceSegment(0, start, item.pos, &triangle, &hit)) {
      // Back off the surface a little and bounce; a hit from behind bounces too.
      Vec3 d = {item.pos.x - start.x, item.pos.y - start.y, item.pos.z - start.z};
      item.pos = {hit.x * 0.99f + start.x * 0.01f, hit.y * 0.99f + start.y * 0.01f, hit.z * 0.99f + start.z * 0.01f};
      const Vec3& n = levelTable.slots[0].normals[triangle];
      Bounce bounce = surfaceBounce(d, n, k.bounceHead, k.bounceGraze);
      // From behind the slant is below 0 and the factor would climb past the
      // grazing one, to about 1.4 for a bomb: an item inside a slab would
      // speed up at every face until its floats overflow. Such a hit bounces
      // with the grazing factor, so no bounce adds speed.
      if (bounce.slant < 0.0f) bounce = surfaceBounce(d, n, k.bounceGraze, k.bounceGraze);
      item.vel = bounce.velocity;
    }
    item.age += 1;
    if (item.kind == THROWN_BOMB) {
      if (item.age >= BOMB_FUSE_FRAMES) {
        explode(item.pos);
        item.kind = THROWN_FREE;
      } else if (item.age % BLINK_PERIOD_FRAMES == 0) {
        spawnBlink(item.pos);
      }
    } else if (item.kind == THROWN_PRESENT && item.age >= PRESENT_LIFETIME_FRAMES) {
      spawnVanishPuffs(item.pos);
      item.kind = THROWN_FREE;
      gameState.presentActive = 0;
    }
  }
}
