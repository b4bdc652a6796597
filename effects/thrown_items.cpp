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

// A particle's draws are taken in the order of spawnParticle's arguments
// (offsets x, y, z; angle; size; velocity x, y, z; spin), one per statement,
// so every compiler makes the same explosion from the same seed.

void spawnFlashAndCloud(const Vec3& p) {
  float angle = randomAngle();
  spawnParticle(p.x, p.y, p.z, angle, 5.0f, 255, 255, 255, 160, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 3.6f, 0, 0, 0, -30, 0,
                ENDLESS, SMOKE);
  angle = randomAngle();
  spawnParticle(p.x, p.y + 0.5f, p.z, angle, 3.5f, 30, 30, 30, 240, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.8f, 1, 1, 1, -4, 0,
                ENDLESS, SMOKE);
}

// Eight puffs around P + (0, 1, 0), alternating fast and low with slow and
// high, an eighth of a turn apart.
void spawnRing(const Vec3& p) {
  float heading = randomAngle();
  for (int pair = 0; pair < 4; ++pair) {
    for (int high = 0; high <= 1; ++high) {
      float angle = randomAngle();
      int32_t speedDraw = rnd(100);
      float speed = static_cast<float>(200 + speedDraw) * (high ? 0.003f : 0.008f);
      // One draw for the rise: the slow puffs start 60 steps higher.
      float rise;
      if (high) {
        int32_t riseDraw = rnd(80);
        rise = 0.1f + static_cast<float>(60 + riseDraw) * 0.02f;
      } else {
        int32_t riseDraw = rnd(50);
        rise = 0.1f + static_cast<float>(riseDraw) * 0.02f;
      }
      int32_t spinDraw = rnd(101);
      float spin = static_cast<float>(spinDraw - 50) * TENTH_DEGREE;
      spawnParticle(p.x, p.y + 1.0f, p.z, angle, 3.0f, 240, 240, 240, 155, std::sin(heading) * speed, rise,
                    std::cos(heading) * speed, spin, 0.0f, 1.2f, -1, -1, -1, -10, 0, ENDLESS, SMOKE);
      heading += EIGHTH_TURN;
    }
  }
}

// Three dark puffs a third of a turn apart.
void spawnDarkPuffs(const Vec3& p) {
  float heading = randomAngle();
  for (int k = 0; k < 3; ++k) {
    float angle = randomAngle();
    int32_t speedDraw = rnd(150);
    float speed = static_cast<float>(150 + speedDraw) * 0.003f;
    int32_t riseDraw = rnd(30);
    float rise = 0.08f + static_cast<float>(40 + riseDraw) * 0.01f;
    int32_t spinDraw = rnd(81);
    float spin = static_cast<float>(spinDraw - 40) * TENTH_DEGREE;
    spawnParticle(p.x, p.y + 1.0f, p.z, angle, 2.5f, 60, 60, 60, 240, std::sin(heading) * speed, rise,
                  std::cos(heading) * speed, spin, 0.0f, 0.95f, 4, 4, 4, -5, 0, ENDLESS, SMOKE);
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
  float f = (BLAST_RADIUS - dist) * 0.05f;
  normalizeVec3(d);
  actor.vel.x += d.x * f * BLAST_PUSH;
  actor.vel.y += d.y * f * BLAST_PUSH;
  actor.vel.z += d.z * f * BLAST_PUSH;
  actor.vel.y += f * BLAST_LIFT;
  actor.health -= f * BLAST_DAMAGE;
  if (f > BLAST_SPRAY_ABOVE) {
    float angle = randomAngle();
    uint8_t alpha = static_cast<uint8_t>(static_cast<int>(f * 250.0f));
    spawnParticle(aim.x, aim.y, aim.z, angle, 0.5f, 255, 255, 255, alpha, d.x * f * 0.6f, d.y * f * 0.6f,
                  d.z * f * 0.6f, 0.0f, -0.04f, 0.15f, 0, 0, 0, -20, 0, ENDLESS, TEX_BLOOD2);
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
  spawnParticle(p.x, p.y + 0.3f, p.z, angle, 0.5f, 255, 200, 200, 200, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.02f, 0, 0, 0,
                -50, 0, ENDLESS, TEX_REDLIGHT);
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
    spawnParticle(p.x + static_cast<float>(dx - puff.spread) * 0.05f,
                  p.y + static_cast<float>(dy - puff.spread) * 0.05f,
                  p.z + static_cast<float>(dz - puff.spread) * 0.05f, angle, 1.5f, 240, 240, 240, 120, 0.0f, 0.1f, 0.0f,
                  spin, 0.0f, puff.growth, 0, 0, 0, puff.alphaDelta, 0, ENDLESS, SMOKE);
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
