#include "actors/movement.h"

#include <bit>
#include <cmath>

#include "actors/weapons.h"
#include "base/game_state.h"
#include "base/random.h"
#include "effects/particles.h"
#include "world/level.h"
#include "world/trace.h"
#include "world/vector.h"

namespace {

// Ground probe, from just above the feet to just below them.
constexpr float PROBE_ABOVE = 0.05f;
constexpr float PROBE_BELOW = 0.14f;
// A surface is ground when its normal's y is at least cos(0.8726645), 50 degrees.
constexpr float GROUND_MIN_NORMAL_Y = 0.642787695f;
constexpr float GRAVITY = 0.03f;
constexpr float LANDING_KEPT = 0.9f;

constexpr float QUARTER_TURN = 1.570796f;
constexpr float BACK_FACTOR = 0.5f;
constexpr float STRAFE_FACTOR = 0.75f;
constexpr float AIR_CONTROL = 0.3f;

constexpr float TURN_STEP = 0.013962631f;  // 0.8 degrees
constexpr float RATE_KEPT = 0.8f;
constexpr float PITCH_LIMIT = 0.785398f;
constexpr float VELOCITY_KEPT_GROUNDED = 0.85f;
constexpr float VELOCITY_KEPT_AIRBORNE = 0.98f;

constexpr int SEPARATION_SCAN = ACTOR_SLOTS / 2;
constexpr float SEPARATION_RANGE = 1.1f;
constexpr float SEPARATION_STRENGTH = 0.4f;
constexpr float SEPARATION_VERTICAL = 0.5f;

constexpr float FEELER_HEIGHT = 0.5f;  // of the body's height
constexpr float FEELER_AHEAD = 0.6f;
constexpr float FEELER_SIDE = 0.7f;
constexpr float FEELER_SIDE_ANGLE = 1.9198618f;  // 110 degrees
constexpr float FEELER_PUSH = 0.06f;

constexpr float BOUNCE_HEAD_ON = 0.1f;
constexpr float BOUNCE_GRAZING = 0.9f;
constexpr float PLACEMENT_ALONG_VELOCITY = 0.7f;
constexpr float FEET_THRESHOLD = 0.4f;
constexpr float HEAD_THRESHOLD = 0.38f;
constexpr float FEET_BLOOD_HEIGHT = 0.4f;
constexpr float HEAD_BLOOD_HEIGHT = 0.6f;

constexpr float DAMAGE_PER_SPEED = 300.0f;
constexpr int32_t DAMAGE_SPREAD_STEPS = 31;  // 1 + (0..30 - 15) hundredths
constexpr int32_t DAMAGE_SPREAD_MIDDLE = 15;
constexpr float DAMAGE_SPREAD_STEP = 0.01f;
constexpr float SPLASH_MIN_DAMAGE = 35.0f;
constexpr float SPLASH_SCALE = 0.9f;
constexpr float SPLASH_SCALE_CAP = 100.0f;
constexpr float SPLASH_SIZE = 0.7f;
constexpr float SPLASH_SIZE_PER_SCALE = 0.01f;
constexpr int SPLASH_ALPHA = 50;
constexpr float SPLASH_ALPHA_PER_SCALE = 1.8f;
constexpr float SPLASH_SPEED_PER_DAMAGE = 0.01f;
constexpr float SPLASH_ACCEL_Y = -0.04f;
constexpr float SPLASH_GROWTH = 0.02f;
constexpr int8_t SPLASH_FADE = -6;

float kindHeight(const Actor& a) { return actorKindTable.kinds[a.kind].height; }

// 1 when the probe under the feet meets a surface flat enough to stand on.
int probeGround(const Actor& a) {
  const Vec3 from{a.pos.x, a.pos.y + PROBE_ABOVE, a.pos.z};
  const Vec3 to{a.pos.x, a.pos.y - PROBE_BELOW, a.pos.z};
  int triangle;
  if (!traceSegment(0, from, to, &triangle, nullptr)) return 0;
  return levelTable.slots[0].normals[triangle].y >= GROUND_MIN_NORMAL_Y;
}

// Acceleration along the ground: the mean of the pressed bits' factors along
// the unit sum of their directions (forward with back cancels).
void walk(Actor& a, int grounded) {
  const float accel = actorKindTable.kinds[a.kind].walkAccel;
  Vec3 dir{0.0f, 0.0f, 0.0f};
  int count = 0;
  float sum = 0.0f;
  if (a.controls & CTRL_FORWARD) {
    dir.x += std::sin(a.yaw);
    dir.z += std::cos(a.yaw);
    count = 1;
    sum = accel;
  }
  if (a.controls & CTRL_BACK) {
    dir.x -= std::sin(a.yaw);
    dir.z -= std::cos(a.yaw);
    count += 1;
    sum += BACK_FACTOR * accel;
  }
  // Both strafe bits cancel exactly. Summed, their rounded sines and cosines
  // would leave a remainder of about 1e-7 that normalising turns into a stray
  // unit direction, walking the actor roughly forward.
  const int bothStrafe = (a.controls & CTRL_STRAFE_LEFT) && (a.controls & CTRL_STRAFE_RIGHT);
  if (a.controls & CTRL_STRAFE_LEFT) {
    if (!bothStrafe) {
      const float phi = a.yaw - QUARTER_TURN;
      dir.x += std::sin(phi);
      dir.z += std::cos(phi);
    }
    count += 1;
    sum += STRAFE_FACTOR * accel;
  }
  if (a.controls & CTRL_STRAFE_RIGHT) {
    if (!bothStrafe) {
      const float phi = a.yaw + QUARTER_TURN;
      dir.x += std::sin(phi);
      dir.z += std::cos(phi);
    }
    count += 1;
    sum += STRAFE_FACTOR * accel;
  }
  if (count == 0) return;
  normalizeVec3(dir);
  float s = (1.0f / static_cast<float>(count)) * sum;
  if (!grounded) s *= AIR_CONTROL;
  a.vel.x += s * dir.x;
  a.vel.z += s * dir.z;
}

void turnAndLook(Actor& a) {
  if (a.controls & CTRL_LOOK_UP) a.pitchRate += TURN_STEP;
  if (a.controls & CTRL_LOOK_DOWN) a.pitchRate -= TURN_STEP;
  if (a.controls & CTRL_TURN_LEFT) a.yawRate -= TURN_STEP;
  if (a.controls & CTRL_TURN_RIGHT) a.yawRate += TURN_STEP;
}

// One feeler per frame, by (F + i) mod 3: ahead, or to either side behind.
void feelWalls(Actor& a, uint32_t phase) {
  float phi = a.yaw, length = FEELER_AHEAD;
  if (phase % 3 == 1) {
    phi = a.yaw + FEELER_SIDE_ANGLE;
    length = FEELER_SIDE;
  } else if (phase % 3 == 2) {
    phi = a.yaw - FEELER_SIDE_ANGLE;
    length = FEELER_SIDE;
  }
  const float sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const Vec3 from{a.pos.x, a.pos.y + FEELER_HEIGHT * kindHeight(a), a.pos.z};
  const Vec3 to{from.x + length * sinPhi, from.y, from.z + length * cosPhi};
  if (!traceSegment(0, from, to, nullptr, nullptr)) return;
  a.vel.x -= FEELER_PUSH * sinPhi;
  a.vel.z -= FEELER_PUSH * cosPhi;
}

void integrate(Actor& a, int grounded) {
  a.pos.x += a.vel.x;
  a.pos.y += a.vel.y;
  a.pos.z += a.vel.z;
  const float kept = grounded ? VELOCITY_KEPT_GROUNDED : VELOCITY_KEPT_AIRBORNE;
  a.vel.x *= kept;
  a.vel.y *= kept;
  a.vel.z *= kept;
  a.yaw += a.yawRate;
  a.pitch += a.pitchRate;
  a.yawRate *= RATE_KEPT;
  a.pitchRate *= RATE_KEPT;
  if (a.pitch > PITCH_LIMIT) a.pitch = PITCH_LIMIT;
  if (a.pitch < -PITCH_LIMIT) a.pitch = -PITCH_LIMIT;
}

// Frames between sweeps. An interval below 1 would divide by zero: such a
// slot is swept every frame.
uint32_t sweepInterval(const Actor& a) { return a.checkInterval > 0 ? static_cast<uint32_t>(a.checkInterval) : 1u; }

// The mean displacement per frame since the last sweep.
Vec3 meanStep(const Actor& a, const Vec3& from) {
  const float perFrame = 1.0f / static_cast<float>(sweepInterval(a));
  return {(a.pos.x - from.x) * perFrame, (a.pos.y - from.y) * perFrame, (a.pos.z - from.z) * perFrame};
}

// The speed into the surface: the component along n of d mirrored through
// the normal's line, which keeps d's own normal component, negated.
float impactSpeed(const Vec3& d, const Vec3& n) {
  Vec3 mirrored = d;
  rotateAboutAxis(mirrored, n, HALF_TURN);
  return -toAxisFrame(mirrored, n);
}

// Every checkInterval frames: the line swept by the feet since the last sweep,
// then the one swept by the head, each bouncing the actor off what it meets.
void sweep(Actor& a) {
  const Level& level = levelTable.slots[0];
  const Vec3 start = a.lastCheckPos;
  const float h = kindHeight(a);
  int triangle;
  Vec3 hit;
  if (traceSegment(0, start, a.pos, &triangle, &hit)) {
    const Vec3 n = level.normals[triangle];
    const Vec3 d = meanStep(a, start);
    a.vel = surfaceBounce(d, n, BOUNCE_HEAD_ON, BOUNCE_GRAZING).velocity;
    a.pos = {(hit.x + start.x) * 0.5f + PLACEMENT_ALONG_VELOCITY * a.vel.x,
             (hit.y + start.y) * 0.5f + PLACEMENT_ALONG_VELOCITY * a.vel.y,
             (hit.z + start.z) * 0.5f + PLACEMENT_ALONG_VELOCITY * a.vel.z};
    // Placed through a surface, the actor goes back to where the sweep began.
    if (traceSegment(0, start, a.pos, nullptr, nullptr)) a.pos = start;
    applyImpactDamage(a, impactSpeed(d, n), FEET_THRESHOLD, n, FEET_BLOOD_HEIGHT);
  }
  const Vec3 headFrom{start.x, start.y + h, start.z};
  const Vec3 headTo{a.pos.x, a.pos.y + h, a.pos.z};
  if (traceSegment(0, headFrom, headTo, &triangle, nullptr)) {
    const Vec3 n = level.normals[triangle];
    const Vec3 d = meanStep(a, start);
    a.vel = surfaceBounce(d, n, BOUNCE_HEAD_ON, BOUNCE_GRAZING).velocity;
    a.pos = start;
    applyImpactDamage(a, impactSpeed(d, n), HEAD_THRESHOLD, n, HEAD_BLOOD_HEIGHT);
  }
  a.lastCheckPos = a.pos;
}

}  // namespace

// The neighbour grid: square cells on the ground plane over the crowd's
// extent at the start of the pass, at least as wide as the separation range,
// each with one bit per slot of either half of the table. A pair the scan can
// push is closer than the range along x and along z, so it lies in the same
// or adjacent cells; the bits of those cells give the candidates in slot
// order, the order the plain scan visits them, so every velocity is summed in
// the same order to the bit. Slots outside the extent (moved there during the
// pass, or beyond it by any distance) fall in the border cells, which keeps
// the coordinate of a cell monotonic and neighbours adjacent.
namespace {

constexpr int GRID_SIDE = 64;
constexpr int GRID_CELLS = GRID_SIDE * GRID_SIDE;
constexpr int HALF_WORDS = (SEPARATION_SCAN + 63) / 64;
// Wider than the range by far more than the rounding of a cell coordinate.
constexpr double GRID_MIN_CELL = 1.125;
static_assert(GRID_MIN_CELL > SEPARATION_RANGE);

struct NeighbourGrid {
  uint64_t bits[GRID_CELLS][2][HALF_WORDS];  // [cell][half][word], bit (slot - half's first) % 64
  int32_t cellOf[ACTOR_SLOTS];               // the cell a slot's bit is set in, or -1
  double originX, originZ;
  double inverseWidth;  // cells per world unit
};

NeighbourGrid neighbourGrid;  // not digested: rebuilt from the actors' positions at the start of every actor pass

// A coordinate's column or row: non-decreasing in v, so values less than a
// cell apart are at most one column apart; not a number goes to column 0
// (such an actor is never pushed and pushes nobody).
int gridCoordinate(float v, double origin) {
  const double k = (static_cast<double>(v) - origin) * neighbourGrid.inverseWidth;
  if (!(k >= 1.0)) return 0;
  if (k >= GRID_SIDE - 1) return GRID_SIDE - 1;
  return static_cast<int>(k);
}

int gridCell(const Vec3& p) {
  return gridCoordinate(p.x, neighbourGrid.originX) + GRID_SIDE * gridCoordinate(p.z, neighbourGrid.originZ);
}

void setGridBit(int cell, int slot, int on) {
  const int half = slot >= SEPARATION_SCAN;
  const int k = slot - SEPARATION_SCAN * half;
  uint64_t& word = neighbourGrid.bits[cell][half][k / 64];
  const uint64_t bit = uint64_t{1} << (k % 64);
  word = on ? (word | bit) : (word & ~bit);
}

}  // namespace

void binActors() {
  NeighbourGrid& g = neighbourGrid;
  for (int j = 0; j < ACTOR_SLOTS; ++j) {
    if (g.cellOf[j] >= 0) setGridBit(g.cellOf[j], j, 0);
    g.cellOf[j] = -1;
  }
  // The extent of the finite positions; others land in border cells.
  double loX = 0, hiX = 0, loZ = 0, hiZ = 0;
  int any = 0;
  for (const Actor& a : actorTable.slots) {
    if (a.kind == 0 || !std::isfinite(a.pos.x) || !std::isfinite(a.pos.z)) continue;
    const double x = a.pos.x, z = a.pos.z;
    if (!any || x < loX) loX = x;
    if (!any || x > hiX) hiX = x;
    if (!any || z < loZ) loZ = z;
    if (!any || z > hiZ) hiZ = z;
    any = 1;
  }
  const double width = std::fmax(GRID_MIN_CELL, std::fmax(hiX - loX, hiZ - loZ) / GRID_SIDE);
  g.originX = loX;
  g.originZ = loZ;
  g.inverseWidth = 1.0 / width;
  for (int j = 0; j < ACTOR_SLOTS; ++j) {
    if (actorTable.slots[j].kind == 0) continue;
    g.cellOf[j] = gridCell(actorTable.slots[j].pos);
    setGridBit(g.cellOf[j], j, 1);
  }
}

void rebinActor(int i) {
  NeighbourGrid& g = neighbourGrid;
  const int cell = actorTable.slots[i].kind == 0 ? -1 : gridCell(actorTable.slots[i].pos);
  if (cell == g.cellOf[i]) return;
  if (g.cellOf[i] >= 0) setGridBit(g.cellOf[i], i, 0);
  if (cell >= 0) setGridBit(cell, i, 1);
  g.cellOf[i] = cell;
}

namespace {

// The push between a and b when their bodies overlap, as the plain scan gives it.
inline void separatePair(Actor& a, float x, float y, float z, float h, Actor& b) {
  if (b.kind == 0) return;
  // The distance is never below |dx| or |dz|, so a pair apart by the range
  // on either axis is rejected before the square root with the same answer.
  const float dx = x - b.pos.x;
  if (!(std::fabs(dx) < SEPARATION_RANGE)) return;
  const float dz = z - b.pos.z;
  if (!(std::fabs(dz) < SEPARATION_RANGE)) return;
  // One body reaches up to the other's feet; equal feet heights never overlap.
  const float dy = y - b.pos.y;
  const float hj = actorKindTable.kinds[b.kind].height;
  if (!((0.0f < dy && dy < hj) || (0.0f < -dy && -dy < h))) return;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (!(d < SEPARATION_RANGE)) return;
  Vec3 u{dx, dy, dz};
  normalizeVec3(u);
  const float s = (SEPARATION_RANGE - d) * SEPARATION_STRENGTH;
  const Vec3 p{s * u.x, SEPARATION_VERTICAL * s * u.y, s * u.z};
  a.vel.x += p.x;
  a.vel.y += p.y;
  a.vel.z += p.z;
  b.vel.x -= p.x;
  b.vel.y -= p.y;
  b.vel.z -= p.z;
}

}  // namespace

void separateActor(int i) {
  Actor& a = actorTable.slots[i];
  const float x = a.pos.x, y = a.pos.y, z = a.pos.z;
  const float h = kindHeight(a);
  const int half = static_cast<int>((gameState.frameCounter + static_cast<uint32_t>(i)) % 2);
  const int first = SEPARATION_SCAN * half;
  const int column = gridCoordinate(x, neighbourGrid.originX);
  const int row = gridCoordinate(z, neighbourGrid.originZ);
  const int c0 = column > 0 ? column - 1 : 0, c1 = column < GRID_SIDE - 1 ? column + 1 : column;
  const int r0 = row > 0 ? row - 1 : 0, r1 = row < GRID_SIDE - 1 ? row + 1 : row;
  uint64_t candidates[HALF_WORDS] = {};
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      const uint64_t* cell = neighbourGrid.bits[c + GRID_SIDE * r][half];
      for (int w = 0; w < HALF_WORDS; ++w) candidates[w] |= cell[w];
    }
  }
  for (int w = 0; w < HALF_WORDS; ++w) {
    for (uint64_t m = candidates[w]; m != 0; m &= m - 1) {
      const int j = first + 64 * w + std::countr_zero(m);
      separatePair(a, x, y, z, h, actorTable.slots[j]);
    }
  }
}

void moveActor(int i) {
  Actor& a = actorTable.slots[i];
  const uint32_t phase = gameState.frameCounter + static_cast<uint32_t>(i);

  const int grounded = probeGround(a);
  if (!grounded)
    a.vel.y -= GRAVITY;
  else if (a.vel.y < 0.0f)
    a.vel.y *= LANDING_KEPT;  // a landing is braked, not stopped

  walk(a, grounded);
  turnAndLook(a);
  if ((a.controls & CTRL_JUMP) && grounded) a.vel.y += actorKindTable.kinds[a.kind].jumpSpeed;
  separateActor(i);
  feelWalls(a, phase);
  integrate(a, grounded);
  if (phase % sweepInterval(a) == 0) sweep(a);
}

void updateActors() {
  binActors();
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    if (actorTable.slots[i].kind == 0) continue;
    moveActor(i);
    rebinActor(i);
    // A death ends the actor's turn; only the player's slot uses the weapons.
    if (endActorIfDead(i)) continue;
    if (i == gameState.playerActor) useWeapons(i);
  }
}

void applyImpactDamage(Actor& actor, float v, float threshold, const Vec3& n, float f) {
  if (!(v > threshold)) return;
  const float dmg = (v - threshold) * DAMAGE_PER_SPEED;
  const int32_t spread = rnd(DAMAGE_SPREAD_STEPS);
  actor.health -= (1.0f + static_cast<float>(spread - DAMAGE_SPREAD_MIDDLE) * DAMAGE_SPREAD_STEP) * dmg;
  if (!(dmg > SPLASH_MIN_DAMAGE)) return;
  const float q = std::fmin(SPLASH_SCALE * dmg, SPLASH_SCALE_CAP);
  // Drawn even when the particle table is full.
  const float angle = randomAngle();
  const float speed = SPLASH_SPEED_PER_DAMAGE * dmg;
  const uint8_t alpha = static_cast<uint8_t>(SPLASH_ALPHA + static_cast<int>(SPLASH_ALPHA_PER_SCALE * q));
  spawnParticle({.pos = {actor.pos.x, actor.pos.y + f * kindHeight(actor), actor.pos.z},
                 .angle = angle,
                 .size = SPLASH_SIZE + SPLASH_SIZE_PER_SCALE * q,
                 .color = {255, 255, 255, alpha},
                 .vel = {-speed * n.x, -speed * n.y, -speed * n.z},
                 .accelY = SPLASH_ACCEL_Y,
                 .growth = SPLASH_GROWTH,
                 .colorDelta = {0, 0, 0, SPLASH_FADE},
                 .life = -1,
                 .type = PARTICLE_BLOOD_SPLASH});
}
