#include "actors/weapons.h"

#include <cmath>

#include "actors/actor.h"
#include "base/game_state.h"
#include "base/random.h"
#include "base/slots.h"
#include "effects/bullets.h"
#include "effects/particles.h"
#include "effects/sound.h"
#include "effects/thrown_items.h"
#include "world/vector.h"

namespace {

// The death spray, each particle at y + 0.8 and jittered by up to 0.6 per axis.
constexpr float SPRAY_HEIGHT = 0.8f;
constexpr int32_t JITTER_STEPS = 121;  // -60..60 hundredths
constexpr int32_t JITTER_MIDDLE = 60;
constexpr float JITTER_STEP = 0.01f;
constexpr float SPRAY_SIZE_STEP = 0.005f;
constexpr int32_t SPRAY_SIZE_STEPS = 31;  // -15..15 steps
constexpr int32_t SPRAY_SIZE_MIDDLE = 15;
constexpr float SPRAY_SPEED_STEP = 0.002f;
constexpr float SPRAY_SPEED = 0.8f;  // of the actor's velocity

constexpr float BURST_SIZE = 0.9f;
constexpr uint8_t BURST_ALPHA = 180;
constexpr float BURST_SPEED = 0.3f;  // of the actor's velocity
constexpr float BURST_ACCEL_Y = -0.01f;
constexpr float BURST_GROWTH = 0.3f;
constexpr int8_t BURST_FADE = -26;

constexpr float SPLASH_SIZE = 0.6f;
constexpr uint8_t SPLASH_ALPHA = 220;
constexpr int32_t SPLASH_SPEED_STEPS = 101;  // -50..50 steps
constexpr int32_t SPLASH_SPEED_MIDDLE = 50;
constexpr float SPLASH_RISE = 0.05f;
constexpr float SPLASH_ACCEL_Y = -0.05f;
constexpr float SPLASH_GROWTH = 0.08f;
constexpr int8_t SPLASH_FADE = -7;

constexpr float DROP_SIZE = 0.35f;
constexpr uint8_t DROP_ALPHA = 240;
constexpr int32_t DROP_SPEED_STEPS = 161;  // -80..80 steps
constexpr int32_t DROP_SPEED_MIDDLE = 80;
constexpr float DROP_RISE = 0.08f;
constexpr float DROP_ACCEL_Y = -0.07f;
constexpr float DROP_GROWTH = 0.04f;
constexpr int8_t DROP_FADE = -5;

constexpr float DEATH_SOUND_RANGE = 28.0f;
constexpr int DEATH_SOUND_VOLUME = 100;

// The machine gun.
constexpr float AIM_LENGTH = 2.0f;
constexpr float MUZZLE_SIDE = 0.15f;
constexpr float MUZZLE_SIDE_ANGLE = 0.8726645f;  // 50 degrees right of the heading
constexpr float MUZZLE_AHEAD = 0.65f;            // of the aim
constexpr float MUZZLE_HEIGHT = 1.0f;
constexpr float BULLET_SPEED = 1.25f;          // of the aim: 2.5 per frame
constexpr int32_t BULLET_SCATTER_STEPS = 121;  // -60..60 thousandths per axis
constexpr int32_t BULLET_SCATTER_MIDDLE = 60;
constexpr float BULLET_SCATTER_STEP = 0.001f;
constexpr float BULLET_POWER = 37.0f;
constexpr int BULLET_LIFE = 80;
constexpr float SHOT_SOUND_RANGE = 50.0f;
constexpr int SHOT_SOUND_VOLUME = 80;

constexpr float FLASH_SIZE = 0.5f;
constexpr uint8_t FLASH_ALPHA = 200;
constexpr uint8_t SMOKE_GREY = 240;
constexpr float SMOKE1_SIZE = 0.2f;
constexpr uint8_t SMOKE1_ALPHA = 160;
constexpr float SMOKE1_SPEED = 0.2f;  // of the aim
constexpr float SMOKE1_GROWTH = 0.09f;
constexpr int8_t SMOKE1_FADE = -30;
constexpr float SMOKE2_SIZE = 0.25f;
constexpr uint8_t SMOKE2_ALPHA = 150;
constexpr float SMOKE2_SPEED = 0.06f;  // of the aim
constexpr float SMOKE2_GROWTH = 0.1f;
constexpr int8_t SMOKE2_FADE = -20;

constexpr float SHELL_BACK = 0.53f;  // of the aim, behind the muzzle
constexpr float SHELL_DROP = 0.1f;
constexpr float SHELL_SIZE = 0.07f;
constexpr uint8_t SHELL_GREY = 200;
constexpr float SHELL_SPEED = 0.5f;  // of the shooter's velocity
constexpr float SHELL_EJECT = 0.2f;
constexpr float SHELL_EJECT_ANGLE = 1.570796f;  // thrown out to the right
constexpr int32_t SHELL_SCATTER_STEPS = 41;     // -20..20 steps per axis
constexpr int32_t SHELL_SCATTER_MIDDLE = 20;
constexpr float SHELL_SCATTER_STEP = 0.003f;
constexpr int32_t SHELL_SPIN_STEPS = 401;  // -200..200 tenths of a degree per frame
constexpr int32_t SHELL_SPIN_MIDDLE = 200;
constexpr float SHELL_SPIN_STEP = 0.0017453289f;
constexpr float SHELL_ACCEL_Y = -0.06f;
constexpr int16_t SHELL_LIFE = 30;

// The bomb and the present leave the hand 0.7 above the feet.
constexpr float THROW_HEIGHT = 0.7f;
constexpr float THROW_SPEED = 0.3f;  // along the unit aim, plus the thrower's velocity

float jitter() { return static_cast<float>(rnd(JITTER_STEPS) - JITTER_MIDDLE) * JITTER_STEP; }

// One of the spray's blood splashes or drops, jittered around (x, y + 0.8, z).
void spawnSprayBlood(const Actor& a, float size, uint8_t alpha, int32_t speedSteps, int32_t speedMiddle, float rise,
                     float accelY, float growth, int8_t fade, int8_t type) {
  // Draws in the particle record's field order: offsets x, y, z; angle; size;
  // velocity x, y, z.
  const float jx = jitter();
  const float jy = jitter();
  const float jz = jitter();
  const float angle = randomAngle();
  const int32_t sizeStep = rnd(SPRAY_SIZE_STEPS);
  const int32_t vx = rnd(speedSteps);
  const int32_t vy = rnd(speedSteps);
  const int32_t vz = rnd(speedSteps);
  spawnParticle({.pos = {a.pos.x + jx, a.pos.y + SPRAY_HEIGHT + jy, a.pos.z + jz},
                 .angle = angle,
                 .size = size + static_cast<float>(sizeStep - SPRAY_SIZE_MIDDLE) * SPRAY_SIZE_STEP,
                 .color = {255, 255, 255, alpha},
                 .vel = {SPRAY_SPEED * a.vel.x + static_cast<float>(vx - speedMiddle) * SPRAY_SPEED_STEP,
                         SPRAY_SPEED * a.vel.y + static_cast<float>(vy - speedMiddle) * SPRAY_SPEED_STEP + rise,
                         SPRAY_SPEED * a.vel.z + static_cast<float>(vz - speedMiddle) * SPRAY_SPEED_STEP},
                 .accelY = accelY,
                 .growth = growth,
                 .colorDelta = {0, 0, 0, fade},
                 .life = -1,
                 .type = type});
}

void spawnDeathSpray(const Actor& a) {
  // The burst draws its angle only.
  const float angle = randomAngle();
  spawnParticle({.pos = {a.pos.x, a.pos.y + SPRAY_HEIGHT, a.pos.z},
                 .angle = angle,
                 .size = BURST_SIZE,
                 .color = {255, 255, 255, BURST_ALPHA},
                 .vel = {BURST_SPEED * a.vel.x, BURST_SPEED * a.vel.y, BURST_SPEED * a.vel.z},
                 .accelY = BURST_ACCEL_Y,
                 .growth = BURST_GROWTH,
                 .colorDelta = {0, 0, 0, BURST_FADE},
                 .life = -1,
                 .type = PARTICLE_BLOOD_SPLASH});
  for (int k = 0; k < 2; ++k)
    spawnSprayBlood(a, SPLASH_SIZE, SPLASH_ALPHA, SPLASH_SPEED_STEPS, SPLASH_SPEED_MIDDLE, SPLASH_RISE, SPLASH_ACCEL_Y,
                    SPLASH_GROWTH, SPLASH_FADE, PARTICLE_BLOOD_SPLASH);
  for (int k = 0; k < 2; ++k)
    spawnSprayBlood(a, DROP_SIZE, DROP_ALPHA, DROP_SPEED_STEPS, DROP_SPEED_MIDDLE, DROP_RISE, DROP_ACCEL_Y, DROP_GROWTH,
                    DROP_FADE, PARTICLE_BLOOD_DROP);
}

void fireMachineGun(Actor& a) {
  const float psi = a.yaw, theta = a.pitch;
  const Vec3 aim = {AIM_LENGTH * std::sin(psi) * std::cos(theta), AIM_LENGTH * std::sin(theta),
                    AIM_LENGTH * std::cos(psi) * std::cos(theta)};
  const Vec3 muzzle = {a.pos.x + MUZZLE_SIDE * std::sin(psi + MUZZLE_SIDE_ANGLE) + MUZZLE_AHEAD * aim.x,
                       a.pos.y + MUZZLE_HEIGHT + MUZZLE_AHEAD * aim.y,
                       a.pos.z + MUZZLE_SIDE * std::cos(psi + MUZZLE_SIDE_ANGLE) + MUZZLE_AHEAD * aim.z};
  const int32_t sx = rnd(BULLET_SCATTER_STEPS);
  const int32_t sy = rnd(BULLET_SCATTER_STEPS);
  const int32_t sz = rnd(BULLET_SCATTER_STEPS);
  const Vec3 velocity = {BULLET_SPEED * aim.x + static_cast<float>(sx - BULLET_SCATTER_MIDDLE) * BULLET_SCATTER_STEP,
                         BULLET_SPEED * aim.y + static_cast<float>(sy - BULLET_SCATTER_MIDDLE) * BULLET_SCATTER_STEP,
                         BULLET_SPEED * aim.z + static_cast<float>(sz - BULLET_SCATTER_MIDDLE) * BULLET_SCATTER_STEP};
  playSoundAt(muzzle, SHOT_SOUND_RANGE, SHOT_SOUND_VOLUME, SND_MG_BANG);
  spawnBullet(muzzle, velocity, BULLET_POWER, BULLET_LIFE);

  // Muzzle flash, for one frame; draws its angle only.
  const float flashAngle = randomAngle();
  spawnParticle({.pos = {muzzle.x, muzzle.y, muzzle.z},
                 .angle = flashAngle,
                 .size = FLASH_SIZE,
                 .color = {255, 255, 255, FLASH_ALPHA},
                 .life = 1,
                 .type = TEX_MFLASH});
  // Two puffs of smoke along the aim; each draws its angle only.
  const float smoke1Angle = randomAngle();
  spawnParticle({.pos = {muzzle.x, muzzle.y, muzzle.z},
                 .angle = smoke1Angle,
                 .size = SMOKE1_SIZE,
                 .color = {SMOKE_GREY, SMOKE_GREY, SMOKE_GREY, SMOKE1_ALPHA},
                 .vel = {SMOKE1_SPEED * aim.x, SMOKE1_SPEED * aim.y, SMOKE1_SPEED * aim.z},
                 .growth = SMOKE1_GROWTH,
                 .colorDelta = {0, 0, 0, SMOKE1_FADE},
                 .life = -1,
                 .type = TEX_SMOKE});
  const float smoke2Angle = randomAngle();
  spawnParticle({.pos = {muzzle.x, muzzle.y, muzzle.z},
                 .angle = smoke2Angle,
                 .size = SMOKE2_SIZE,
                 .color = {SMOKE_GREY, SMOKE_GREY, SMOKE_GREY, SMOKE2_ALPHA},
                 .vel = {SMOKE2_SPEED * aim.x, SMOKE2_SPEED * aim.y, SMOKE2_SPEED * aim.z},
                 .growth = SMOKE2_GROWTH,
                 .colorDelta = {0, 0, 0, SMOKE2_FADE},
                 .life = -1,
                 .type = TEX_SMOKE});
  // The shell case, thrown out to the right behind the muzzle. Draws in
  // the particle record's field order: angle; velocity x, y, z; spin.
  const float shellAngle = randomAngle();
  const int32_t ex = rnd(SHELL_SCATTER_STEPS);
  const int32_t ey = rnd(SHELL_SCATTER_STEPS);
  const int32_t ez = rnd(SHELL_SCATTER_STEPS);
  const int32_t spin = rnd(SHELL_SPIN_STEPS);
  const float right = psi + SHELL_EJECT_ANGLE;
  spawnParticle({.pos = {muzzle.x - SHELL_BACK * aim.x, muzzle.y - SHELL_BACK * aim.y - SHELL_DROP,
                         muzzle.z - SHELL_BACK * aim.z},
                 .angle = shellAngle,
                 .size = SHELL_SIZE,
                 .color = {SHELL_GREY, SHELL_GREY, SHELL_GREY, 255},
                 .vel = {SHELL_SPEED * a.vel.x + SHELL_EJECT * std::sin(right) +
                             static_cast<float>(ex - SHELL_SCATTER_MIDDLE) * SHELL_SCATTER_STEP,
                         SHELL_SPEED * a.vel.y + static_cast<float>(ey - SHELL_SCATTER_MIDDLE) * SHELL_SCATTER_STEP,
                         SHELL_SPEED * a.vel.z + SHELL_EJECT * std::cos(right) +
                             static_cast<float>(ez - SHELL_SCATTER_MIDDLE) * SHELL_SCATTER_STEP},
                 .spin = static_cast<float>(spin - SHELL_SPIN_MIDDLE) * SHELL_SPIN_STEP,
                 .accelY = SHELL_ACCEL_Y,
                 .life = SHELL_LIFE,
                 .type = PARTICLE_SHELL_CASE});
  // Set whether or not the table had room for the bullet.
  a.cooldown[WEAPON_MG] = MG_COOLDOWN;
}

// A bomb or a present leaves the hand along the unit aim, carried by the
// thrower's own velocity.
void throwItem(const Actor& a, float yaw, int kind) {
  const float psi = a.yaw, theta = a.pitch;
  const Vec3 hand = {a.pos.x, a.pos.y + THROW_HEIGHT, a.pos.z};
  const Vec3 velocity = {THROW_SPEED * std::sin(psi) * std::cos(theta) + a.vel.x,
                         THROW_SPEED * std::sin(theta) + a.vel.y,
                         THROW_SPEED * std::cos(psi) * std::cos(theta) + a.vel.z};
  spawnThrownItem(hand, velocity, yaw, kind);
}

}  // namespace

int endActorIfDead(int i) {
  Actor& a = actorTable.slots[i];
  if (!(a.health > 0.0f)) {
    spawnDeathSpray(a);
    playSoundAt(a.pos, DEATH_SOUND_RANGE, DEATH_SOUND_VOLUME, SND_HBREAK);
    gameState.deathPending += 1;
    gameState.lastKillFrame = gameState.frameCounter;
    a.kind = 0;
    return 1;
  }
  // Fell out of the level: gone without blood, sound or count.
  if (a.pos.y < WORLD_FLOOR) a.kind = 0;
  return 0;
}

void useWeapons(int i) {
  Actor& a = actorTable.slots[i];
  for (int32_t& cooldown : a.cooldown)
    if (cooldown > 0) cooldown -= 1;
  if (!(a.controls & CTRL_FIRE)) return;
  // A weapon number outside the three fires nothing.
  if (a.weapon < 0 || a.weapon >= WEAPON_COUNT || a.cooldown[a.weapon] != 0) return;
  switch (a.weapon) {
    case WEAPON_MG:
      fireMachineGun(a);
      break;
    case WEAPON_BOMB:
      // The bomb flies turned about.
      throwItem(a, a.yaw + HALF_TURN, THROWN_BOMB);
      // Set whether or not the table had room for the bomb.
      a.cooldown[WEAPON_BOMB] = BOMB_COOLDOWN;
      break;
    case WEAPON_PRESENT:
      throwItem(a, a.yaw, THROWN_PRESENT);
      a.cooldown[WEAPON_PRESENT] = PRESENT_COOLDOWN;
      // Raised whether or not the table had room for the present.
      gameState.presentActive = 1;
      break;
  }
}

void foldDeaths() {
  if (gameState.deathPending > 0 && gameState.lastKillFrame + DEATH_FOLD_FRAMES < gameState.frameCounter) {
    gameState.deathTotal += gameState.deathPending;
    gameState.deathPending = 0;
  }
}
