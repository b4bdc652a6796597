// Vector and angle helpers. Every rotation turns one ordered pair of
// coordinates at a time through its polar angle (rotatePair); the compound
// rotations are fixed sequences of such pair turns. A pair that is exactly
// (0, 0) is left unchanged, so nothing fails on zero vectors. Nothing here
// keeps state or allocates.
#pragma once

#include "base/vec3.h"

// 3.141592 as a 32-bit float: the half turn the game passes to rotateAboutAxis.
constexpr float HALF_TURN = 3.141592f;

void normalizeVec3(Vec3& v);
float angleBetween(const Vec3& a, const Vec3& b);
void rotatePair(float& a, float& b, float angle);
void rotateHeadingTilt(Vec3& v, float heading, float tilt);
void rotateRollPitchYaw(Vec3& v, float roll, float pitch, float yaw);
void rotateYawPitchRoll(Vec3& v, float yaw, float pitch, float roll);
float atan2Safe(float y, float x);
void wrapAngle(float& angle);
void rotateAboutAxis(Vec3& v, const Vec3& axis, float angle);
float angleAroundAxis(Vec3 v, const Vec3& axis);
void anglesFromDirection(const Vec3& direction, const Vec3& up, Vec3& out);
float toAxisFrame(Vec3& v, const Vec3& axis);

struct Bounce {
  Vec3 velocity;
  float slant;  // t: 1 head-on, 0 grazing, below 0 from behind
};
Bounce surfaceBounce(const Vec3& d, const Vec3& n, float kHead, float kGraze);
