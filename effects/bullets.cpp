#include "effects/bullets.h"

#include <cmath>

#include "actors/actor.h"
#include "base/digest.h"
#include "base/random.h"
#include "base/slots.h"
#include "effects/particles.h"
#include "effects/sound.h"
#include "world/level.h"
#include "world/trace.h"
#include "world/vector.h"

BulletTable bulletTable;
const DigestedTable bulletTableDigested("bulletTable", bulletTable, digestBulletTable);

void digestBulletTable(Digest& d, const BulletTable& table) {
  for (const Bullet& b : table.slots) {
    digestAdd(d, b.pos);
    digestAdd(d, b.vel);
    digestAdd(d, b.power);
    digestAdd(d, b.life);
  }
}

namespace {

constexpr float GRAVITY = 0.012f;
constexpr float POWER_KEPT = 0.999f;
constexpr int SUB_STEPS = 3;
constexpr float SUB_STEP = 0.33f;  // of the velocity: 0.99 of it per frame in all

constexpr float PERSON_RADIUS = 0.6f;
constexpr float PUSH = 0.06f;
constexpr int32_t DAMAGE_SPREAD_STEPS = 201;  // -100..100 twentieths
constexpr int32_t DAMAGE_SPREAD_MIDDLE = 100;
constexpr float DAMAGE_SPREAD_STEP = 0.05f;
constexpr float POWER_KEPT_THROUGH_PERSON = 0.7f;
constexpr float SPEED_KEPT_THROUGH_PERSON = 0.9f;
constexpr float SECOND_DROP_POWER = 30.0f;

constexpr float HIT_POINT_SHARE = 0.99f;
constexpr float START_SHARE = 0.01f;
constexpr float BOUNCE_HEAD_ON = 0.1f;
constexpr float BOUNCE_GRAZING = 0.8f;
constexpr float POWER_KEPT_PER_BOUNCE = 0.8f;  // times the bounce factor
constexpr float POWER_TO_END = 15.0f;

constexpr float HIT_SOUND_RANGE = 24.0f;
constexpr int HIT_SOUND_VOLUME = 100;
constexpr float WALL_SOUND_RANGE = 30.0f;
constexpr int WALL_SOUND_VOLUME = 98;

// Blood from a person the bullet passes through.
constexpr float SPLASH_SIZE = 0.3f;
constexpr uint8_t SPLASH_ALPHA = 190;
constexpr float SPLASH_SPEED = 0.45f;  // of the bullet's velocity
constexpr float SPLASH_ACCEL_Y = -0.05f;
constexpr float SPLASH_GROWTH = 0.12f;
constexpr int8_t SPLASH_FADE = -16;

constexpr float DROP_SIZE = 0.12f;
constexpr int32_t DROP_SIZE_STEPS = 9;  // -4..4 steps
constexpr int32_t DROP_SIZE_MIDDLE = 4;
constexpr float DROP_SIZE_STEP = 0.005f;
constexpr uint8_t DROP_ALPHA = 220;
constexpr int32_t DROP_SIDE_STEPS = 201;  // -100..100 steps, across
constexpr int32_t DROP_SIDE_MIDDLE = 100;
constexpr float DROP_RISE = 0.12f;
constexpr int32_t DROP_RISE_STEPS = 121;  // -60..60 steps, up
constexpr int32_t DROP_RISE_MIDDLE = 60;
constexpr float DROP_SPEED_STEP = 0.003f;
constexpr float DROP_ACCEL_Y = -0.07f;
constexpr float DROP_GROWTH = 0.03f;
constexpr int8_t DROP_FADE = -12;

// The dust where a bullet strikes the level.
constexpr float PUFF_SIZE = 0.35f;
constexpr uint8_t PUFF_GREY = 245;
constexpr uint8_t PUFF_ALPHA = 150;
constexpr float PUFF_SPEED = 0.1f;  // along the surface normal
constexpr float PUFF_GROWTH = 0.08f;
constexpr int8_t PUFF_FADE = -30;

void spawnBloodSplash(const Bullet& b) {
  // Draws in the particle record's field order: the angle is the only one.
  const float angle = randomAngle();
  spawnParticle({.pos = {b.pos.x, b.pos.y, b.pos.z},
                 .angle = angle,
                 .size = SPLASH_SIZE,
                 .color = {255, 255, 255, SPLASH_ALPHA},
                 .vel = {SPLASH_SPEED * b.vel.x, SPLASH_SPEED * b.vel.y, SPLASH_SPEED * b.vel.z},
                 .accelY = SPLASH_ACCEL_Y,
                 .growth = SPLASH_GROWTH,
                 .colorDelta = {0, 0, 0, SPLASH_FADE},
                 .life = -1,
                 .type = PARTICLE_BLOOD_SPLASH});
}

void spawnBloodDrop(const Bullet& b) {
  // Draws in the particle record's field order: angle, size, velocity x, y, z.
  const float angle = randomAngle();
  const int32_t size = rnd(DROP_SIZE_STEPS);
  const int32_t vx = rnd(DROP_SIDE_STEPS);
  const int32_t vy = rnd(DROP_RISE_STEPS);
  const int32_t vz = rnd(DROP_SIDE_STEPS);
  spawnParticle({.pos = {b.pos.x, b.pos.y, b.pos.z},
                 .angle = angle,
                 .size = DROP_SIZE + static_cast<float>(size - DROP_SIZE_MIDDLE) * DROP_SIZE_STEP,
                 .color = {255, 255, 255, DROP_ALPHA},
                 .vel = {static_cast<float>(vx - DROP_SIDE_MIDDLE) * DROP_SPEED_STEP,
                         DROP_RISE + static_cast<float>(vy - DROP_RISE_MIDDLE) * DROP_SPEED_STEP,
                         static_cast<float>(vz - DROP_SIDE_MIDDLE) * DROP_SPEED_STEP},
                 .accelY = DROP_ACCEL_Y,
                 .growth = DROP_GROWTH,
                 .colorDelta = {0, 0, 0, DROP_FADE},
                 .life = -1,
                 .type = PARTICLE_BLOOD_DROP});
}

void spawnWallPuff(const Vec3& pos, const Vec3& n) {
  // Draws in the particle record's field order: the angle is the only one.
  const float angle = randomAngle();
  spawnParticle({.pos = {pos.x, pos.y, pos.z},
                 .angle = angle,
                 .size = PUFF_SIZE,
                 .color = {PUFF_GREY, PUFF_GREY, PUFF_GREY, PUFF_ALPHA},
                 .vel = {PUFF_SPEED * n.x, PUFF_SPEED * n.y, PUFF_SPEED * n.z},
                 .growth = PUFF_GROWTH,
                 .colorDelta = {0, 0, 0, PUFF_FADE},
                 .life = -1,
                 .type = TEX_SMOKE});
}

// Inside the open cylinder of the actor's body: the feet (dy = 0) and the top
// of the head (dy = height) are outside.
int isInsidePerson(const Vec3& pos, const Actor& actor) {
  const float dx = pos.x - actor.pos.x, dy = pos.y - actor.pos.y, dz = pos.z - actor.pos.z;
  return std::sqrt(dx * dx + dz * dz) < PERSON_RADIUS && dy > 0.0f && dy < actorKindTable.kinds[actor.kind].height;
}

// The bullet passes through the person: push, damage, blood, the hit sound,
// then the bullet is weakened and slowed for the people after this one.
void hitPerson(Bullet& b, Actor& actor) {
  actor.vel.x += PUSH * b.vel.x;
  actor.vel.y += PUSH * b.vel.y;
  actor.vel.z += PUSH * b.vel.z;
  const int32_t spread = rnd(DAMAGE_SPREAD_STEPS);
  actor.health -= b.power + static_cast<float>(spread - DAMAGE_SPREAD_MIDDLE) * DAMAGE_SPREAD_STEP;
  spawnBloodSplash(b);
  spawnBloodDrop(b);
  if (b.power >= SECOND_DROP_POWER) spawnBloodDrop(b);
  playSoundAt(b.pos, HIT_SOUND_RANGE, HIT_SOUND_VOLUME, SND_HHIT);
  b.power *= POWER_KEPT_THROUGH_PERSON;
  b.vel.x *= SPEED_KEPT_THROUGH_PERSON;
  b.vel.y *= SPEED_KEPT_THROUGH_PERSON;
  b.vel.z *= SPEED_KEPT_THROUGH_PERSON;
}

// The frame's straight path from start against the level: on a hit the
// bullet is put just short of the surface and ricochets off it, losing power.
void hitLevel(Bullet& b, const Vec3& start) {
  int triangle = 0;
  Vec3 h{};
  if (!traceSegment(0, start, b.pos, &triangle, &h)) return;
  const Vec3 n = levelTable.slots[0].normals[triangle];
  const Vec3 d = {b.pos.x - start.x, b.pos.y - start.y, b.pos.z - start.z};
  b.pos = {HIT_POINT_SHARE * h.x + START_SHARE * start.x, HIT_POINT_SHARE * h.y + START_SHARE * start.y,
           HIT_POINT_SHARE * h.z + START_SHARE * start.z};
  spawnWallPuff(b.pos, n);
  const int32_t which = rnd(2);
  playSoundAt(b.pos, WALL_SOUND_RANGE, WALL_SOUND_VOLUME, SND_WHIT1 + which);
  const Bounce bounce = surfaceBounce(d, n, BOUNCE_HEAD_ON, BOUNCE_GRAZING);
  // A surface struck from behind ends the bullet; its new velocity is kept all the same.
  b.vel = bounce.velocity;
  if (bounce.slant < 0.0f) b.life = 0;
  const float k = BOUNCE_HEAD_ON + (BOUNCE_GRAZING - BOUNCE_HEAD_ON) * (1.0f - bounce.slant);
  b.power *= POWER_KEPT_PER_BOUNCE * k;
}

void updateBullet(Bullet& b) {
  b.life -= 1;
  const Vec3 start = b.pos;
  b.vel.y -= GRAVITY;
  b.power *= POWER_KEPT;
  for (int step = 0; step < SUB_STEPS; ++step) {
    b.pos.x += b.vel.x * SUB_STEP;
    b.pos.y += b.vel.y * SUB_STEP;
    b.pos.z += b.vel.z * SUB_STEP;
    // Nothing records who was hit: a person in the path can be hit in every sub-step.
    for (Actor& actor : actorTable.slots) {
      if (actor.kind == 0) continue;
      if (isInsidePerson(b.pos, actor)) hitPerson(b, actor);
    }
  }
  hitLevel(b, start);
  if (b.power < POWER_TO_END) b.life = 0;
}

}  // namespace

void spawnBullet(const Vec3& pos, const Vec3& vel, float power, int life) {
  for (Bullet& b : bulletTable.slots) {
    if (b.life != 0) continue;
    b.pos = pos;
    b.vel = vel;
    b.power = power;
    b.life = life;
    return;
  }
}

void clearBullets() {
  for (Bullet& b : bulletTable.slots) b.life = 0;
}

void updateBullets() {
  for (Bullet& b : bulletTable.slots)
    if (b.life != 0) updateBullet(b);
}
