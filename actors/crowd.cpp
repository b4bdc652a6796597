#include "actors/crowd.h"

#include <cmath>
#include <cstdint>

#include "actors/actor.h"
#include "base/game_state.h"
#include "base/random.h"
#include "effects/thrown_items.h"
#include "world/trace.h"
#include "world/vector.h"

namespace {

constexpr uint16_t TURN_BITS = CTRL_TURN_LEFT | CTRL_TURN_RIGHT;

// Good headings on the high level: within 12 degrees of 0, or 78 to 102
// degrees either side.
constexpr float HIGH_AHEAD = 0.20943947f;
constexpr float HIGH_SIDE_LOW = 1.3613565f;
constexpr float HIGH_SIDE_HIGH = 1.7802355f;

// The middle level's districts: their edges and the 20-degree bands of good
// headings around each district's target.
constexpr float DISTRICT_NORTH_Z = 7.0f;
constexpr float DISTRICT_EAST_X = 7.0f;
constexpr float DISTRICT_WEST_X = -7.0f;
constexpr float DISTRICT_SOUTH_X = -24.5f;
constexpr float NORTH_BAND = 0.34906578f;     // 20 degrees
constexpr float SIDE_BAND_LOW = 1.2217302f;   // 70 degrees
constexpr float SIDE_BAND_HIGH = 1.9198618f;  // 110 degrees
constexpr float SOUTH_BAND = 2.7925262f;      // 160 degrees
constexpr float QUARTER_TURN = 1.570796f;     // 90 degrees

// Wall probes start this far above the feet.
constexpr float PROBE_HEIGHT = 0.8f;

// One draw: 1 with chance 1/n.
int chance(int32_t n) {
  int32_t draw = rnd(n);
  return draw == 0;
}

int isTurning(const Actor& a) { return (a.controls & TURN_BITS) != 0; }

// One draw: left or right.
void turnRandomly(Actor& a) {
  int32_t side = rnd(2);
  a.controls |= side == 0 ? CTRL_TURN_LEFT : CTRL_TURN_RIGHT;
}

// Sets the bit that brings the wrapped heading a toward the wrapped target
// the shorter way; the other turn bit is left as it is.
void turnToward(Actor& a, float difference) { a.controls |= difference > 0.0f ? CTRL_TURN_LEFT : CTRL_TURN_RIGHT; }

// Whether the level is met along the raw heading, `length` ahead (or behind
// for a negative length), from just above the feet.
int probeWall(const Actor& a, float length) {
  Vec3 from = {a.pos.x, a.pos.y + PROBE_HEIGHT, a.pos.z};
  Vec3 to = {a.pos.x + length * std::sin(a.yaw), from.y, a.pos.z + length * std::cos(a.yaw)};
  int triangle;
  Vec3 hit;
  return traceSegment(0, from, to, &triangle, &hit);
}

void switchRandomly(Actor& a) {
  if (chance(160)) a.controls &= ~CTRL_FORWARD;
  if (chance(80)) a.controls &= ~CTRL_TURN_LEFT;
  if (chance(80)) a.controls &= ~CTRL_TURN_RIGHT;
  if (chance(120)) a.controls |= CTRL_FORWARD;
  if (chance(160)) a.controls |= CTRL_TURN_LEFT;
  if (chance(160)) a.controls |= CTRL_TURN_RIGHT;
}

void steerHigh(Actor& a, float heading) {
  float across = std::fabs(heading);
  int good = (heading > -HIGH_AHEAD && heading < HIGH_AHEAD) || (across > HIGH_SIDE_LOW && across < HIGH_SIDE_HIGH);
  if (good) {
    if (chance(10)) a.controls |= CTRL_FORWARD;
    if (chance(10)) a.controls &= ~TURN_BITS;
  } else {
    if (chance(15)) a.controls &= ~CTRL_FORWARD;
    if (chance(40)) turnRandomly(a);
  }
}

void steerMiddle(Actor& a, float heading) {
  float x = a.pos.x, z = a.pos.z;
  if (z > DISTRICT_NORTH_Z) {
    if (heading > -NORTH_BAND && heading < NORTH_BAND) {
      if (chance(10)) a.controls |= CTRL_FORWARD;
    } else if (chance(25)) {
      turnToward(a, heading);  // the target is 0: no second wrap
    }
  } else if (x > DISTRICT_EAST_X) {
    if (heading > SIDE_BAND_LOW && heading < SIDE_BAND_HIGH) {
      if (chance(10)) a.controls |= CTRL_FORWARD;
    } else if (chance(25)) {
      float difference = heading - QUARTER_TURN;
      wrapAngle(difference);
      turnToward(a, difference);
    }
  } else if (x > DISTRICT_SOUTH_X && x < DISTRICT_WEST_X) {
    if (heading > -SIDE_BAND_HIGH && heading < -SIDE_BAND_LOW) {
      if (chance(10)) a.controls |= CTRL_FORWARD;
    } else if (chance(25)) {
      float difference = heading + QUARTER_TURN;
      wrapAngle(difference);
      turnToward(a, difference);
    }
  } else if (x <= DISTRICT_SOUTH_X) {
    if (heading > SOUTH_BAND || heading < -SOUTH_BAND) {
      if (chance(10)) a.controls |= CTRL_FORWARD;
    } else if (chance(25)) {
      // Facing away from -z either way round: turn by the side it faces.
      a.controls |= heading >= 0.0f ? CTRL_TURN_RIGHT : CTRL_TURN_LEFT;
    }
  }
  if (chance(30) && probeWall(a, 2.0f)) {
    a.controls &= ~CTRL_FORWARD;
    if (!isTurning(a)) turnRandomly(a);
  }
}

// Starts a turn toward the point (px, pz) the shorter way, then perhaps walks.
void headFor(Actor& a, float px, float pz) {
  float bearing = atan2Safe(a.pos.x - px, a.pos.z - pz);
  float difference = a.yaw - bearing;
  wrapAngle(difference);
  a.controls |= difference < 0.0f ? CTRL_TURN_LEFT : CTRL_TURN_RIGHT;
  if (chance(3)) a.controls |= CTRL_FORWARD;
}

void steerLow(Actor& a) {
  if (chance(10) && probeWall(a, 4.0f)) {
    a.controls &= ~CTRL_FORWARD;
    if (!isTurning(a)) turnRandomly(a);
  }
  if (chance(50) && probeWall(a, 8.0f)) {
    if (chance(3)) a.controls &= ~CTRL_FORWARD;
    if (!isTurning(a) && chance(2)) turnRandomly(a);
  }
  if (chance(35) && probeWall(a, -3.0f)) a.controls |= CTRL_FORWARD;
  if (a.pos.y >= CROWD_STREET_BAND) return;
  if (chance(70)) headFor(a, CROWD_GATHER_X, CROWD_GATHER_Z);
  if (gameState.presentActive != 0 && chance(13)) {
    for (const ThrownItem& item : thrownItemTable.slots) {
      if (item.kind == THROWN_PRESENT) headFor(a, item.pos.x, item.pos.z);
    }
  }
}

}  // namespace

void updateCrowd() {
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    Actor& a = actorTable.slots[i];
    if (a.kind == 0 || i == gameState.playerActor) continue;
    switchRandomly(a);
    // The steering compares a wrapped copy; the yaw itself is never wrapped.
    float heading = a.yaw;
    wrapAngle(heading);
    if (a.pos.y > CROWD_HIGH_LEVEL)
      steerHigh(a, heading);
    else if (a.pos.y > CROWD_MIDDLE_LEVEL)
      steerMiddle(a, heading);
    else
      steerLow(a);
  }
}

void toggleCrowdFreeze() {
  gameState.crowdFrozen = gameState.crowdFrozen ? 0 : 1;
  if (gameState.crowdFrozen)
    for (Actor& actor : actorTable.slots) actor.controls = 0;
}
