#include "world/vector.h"

#include <cmath>
#include <cstdint>

namespace {

// 32-bit constants of the angle quantiser: hundredths of a degree per radian
// and back. Their rounding is part of the results callers see.
constexpr float CENTIDEGREES_PER_RADIAN = 5729.579f;
constexpr float RADIANS_PER_CENTIDEGREE = 0.00017453288f;
constexpr float QUARTER_TURN = 1.570796f;
constexpr float INVERSE_QUARTER_TURN = 0.6366199f;
constexpr float PI_F = 3.14159265358979f;

// Tilt of an axis away from +y and its heading about y: the two angles that
// bring the axis onto +y.
void axisAngles(const Vec3& axis, float& tilt, float& heading) {
  tilt = atan2Safe(std::sqrt(axis.x * axis.x + axis.z * axis.z), axis.y);
  heading = atan2Safe(axis.x, axis.z);
}

void turnIntoAxisFrame(Vec3& v, float tilt, float heading) {
  rotatePair(v.x, v.z, -heading);
  rotatePair(v.z, v.y, -tilt);
}

}  // namespace

void normalizeVec3(Vec3& v) {
  float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return;
  v.x /= length;
  v.y /= length;
  v.z /= length;
}

float angleBetween(const Vec3& a, const Vec3& b) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z;
  // Unit vectors may round a little past the ends of acos's domain.
  if (d > 1.0f) return 0.0f;
  if (d < -1.0f) return PI_F;
  return std::acos(d);
}

void rotatePair(float& a, float& b, float angle) {
  if (a == 0.0f && b == 0.0f) return;
  float r = std::sqrt(a * a + b * b);
  float phi = std::atan2(a, b) + angle;
  a = r * std::sin(phi);
  b = r * std::cos(phi);
}

void rotateHeadingTilt(Vec3& v, float heading, float tilt) {
  rotatePair(v.x, v.z, heading);
  rotatePair(v.z, v.y, tilt);
}

void rotateRollPitchYaw(Vec3& v, float roll, float pitch, float yaw) {
  rotatePair(v.x, v.y, roll);
  rotatePair(v.y, v.z, pitch);
  rotatePair(v.x, v.z, yaw);
}

void rotateYawPitchRoll(Vec3& v, float yaw, float pitch, float roll) {
  rotatePair(v.x, v.z, yaw);
  rotatePair(v.y, v.z, pitch);
  rotatePair(v.x, v.y, roll);
}

float atan2Safe(float y, float x) {
  if (y == 0.0f && x == 0.0f) return 0.0f;
  return std::atan2(y, x);
}

void wrapAngle(float& angle) {
  if (!std::isfinite(angle)) {
    angle = 0.0f;
    return;
  }
  float scaled = angle * CENTIDEGREES_PER_RADIAN;
  int64_t n;
  if (std::fabs(scaled) < 9.0e18f) {
    n = static_cast<int64_t>(scaled) % 36000;
  } else if (std::isfinite(scaled)) {
    // Beyond 64 bits every float is a whole number and fmod is exact, so this
    // is the same remainder of the same integer part.
    n = static_cast<int64_t>(std::fmod(scaled, 36000.0f));
  } else {
    n = 0;  // the product overflowed: no meaningful turn is left
  }
  if (n > 18000) n -= 36000;
  if (n < -18000) n += 36000;
  angle = static_cast<float>(n) * RADIANS_PER_CENTIDEGREE;
}

void rotateAboutAxis(Vec3& v, const Vec3& axis, float angle) {
  float tilt, heading;
  axisAngles(axis, tilt, heading);
  rotatePair(v.x, v.z, -heading);
  rotatePair(v.z, v.y, -tilt);
  rotatePair(v.x, v.z, angle);
  rotatePair(v.z, v.y, tilt);
  rotatePair(v.x, v.z, heading);
}

float angleAroundAxis(Vec3 v, const Vec3& axis) {
  float tilt, heading;
  axisAngles(axis, tilt, heading);
  turnIntoAxisFrame(v, tilt, heading);
  return atan2Safe(v.x, v.z);
}

void anglesFromDirection(const Vec3& direction, const Vec3& up, Vec3& out) {
  float pitch = atan2Safe(direction.y, std::sqrt(direction.x * direction.x + direction.z * direction.z));
  float yaw = atan2Safe(direction.x, direction.z);
  float roll = HALF_TURN - angleAroundAxis(up, direction);
  out = {pitch, yaw, roll};
}

float toAxisFrame(Vec3& v, const Vec3& axis) {
  float tilt, heading;
  axisAngles(axis, tilt, heading);
  turnIntoAxisFrame(v, tilt, heading);
  return v.y;
}

Bounce surfaceBounce(const Vec3& d, const Vec3& n, float kHead, float kGraze) {
  Vec3 u = d;
  normalizeVec3(u);
  float theta = angleBetween(n, u);
  float t = (theta - QUARTER_TURN) * INVERSE_QUARTER_TURN;
  float k = kHead + (kGraze - kHead) * (1.0f - t);
  Vec3 r = d;
  rotateAboutAxis(r, n, HALF_TURN);
  return {{-k * r.x, -k * r.y, -k * r.z}, t};
}
