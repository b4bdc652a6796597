/*
 * These tests pin down the sign conventions and edge cases of the vector and angle helpers, with
 * +z as forward and +y as up. Most helpers rotate or scale their argument in place, so a test
 * hands over its own copy or sets the vector again before the next call. The edge cases cover zero
 * input, dot products that round past one, the two ends of a half turn and angles that are not
 * finite.
 */
#include "world/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float EPS = 1e-5f;

// The tolerance is absolute and applies to each component. A failure is reported at these lines,
// not at the caller's, so table tests name their row with SCOPED_TRACE.
void expectNear(const Vec3& got, const Vec3& want, float eps = EPS) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// Dividing by a zero length would give NaN, which fails the equality checks. (3, 0, 4) has length
// 5, hence 0.6 and 0.8; the tolerance leaves room for about one float step.
TEST(NormalizeVec3, ZeroStaysZeroAndOthersScaleToUnit) {
  Vec3 zero{0, 0, 0};
  normalizeVec3(zero);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  Vec3 v{3, 0, 4};
  normalizeVec3(v);
  expectNear(v, {0.6f, 0, 0.8f}, 1e-7f);
}

TEST(AngleBetween, Table) {
  // The square of this value is above 1, where an unclamped std::acos returns NaN, and EXPECT_NEAR
  // fails on NaN.
  const float over = std::nextafter(1.0f, 2.0f);  // dot products of these round past +-1
  struct Case {
    const char* name;
    Vec3 a, b;
    float want;
  } cases[] = {
      {"equal", {0, 1, 0}, {0, 1, 0}, 0.0f},
      {"right angle", {1, 0, 0}, {0, 1, 0}, PI / 2},
      {"opposite", {0, 0, 1}, {0, 0, -1}, PI},
      {"dot just above one", {over, 0, 0}, {over, 0, 0}, 0.0f},
      // Rounding past -1 still means the vectors face each other.
      {"dot just below minus one", {over, 0, 0}, {-over, 0, 0}, PI},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(angleBetween(c.a, c.b), c.want, 1e-6f);
  }
}

// The turn moves b's share into a: a becomes a cos + b sin, so (0, 1) turned by a quarter gives
// (1, 0).
TEST(RotatePair, ZeroPairIsLeftAndOthersTurnTowardA) {
  float a = 0, b = 0;
  rotatePair(a, b, 1.234f);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  a = 0, b = 1;
  rotatePair(a, b, PI / 2);
  EXPECT_NEAR(a, 1.0f, EPS);
  EXPECT_NEAR(b, 0.0f, EPS);
  // The length is recomputed: (3, 4) keeps length 5 after any turn.
  a = 3, b = 4;
  rotatePair(a, b, 0.7f);
  EXPECT_NEAR(std::hypot(a, b), 5.0f, EPS);
  EXPECT_NEAR(a, 3 * std::cos(0.7f) + 4 * std::sin(0.7f), EPS);
}

// Three of the rows set one angle to a quarter turn, so each shows the sign of one rotation by
// itself.
TEST(CompoundRotations, Table) {
  struct Case {
    const char* name;
    Vec3 v;
    float roll, pitch, yaw;
    Vec3 want;
  } cases[] = {
      {"yaw quarter faces +x", {0, 0, 1}, 0, 0, PI / 2, {1, 0, 0}},
      {"pitch quarter faces up", {0, 0, 1}, 0, PI / 2, 0, {0, 1, 0}},
      {"roll leaves forward", {0, 0, 1}, 0.8f, 0, 0, {0, 0, 1}},
      {"roll tips up toward +x", {0, 1, 0}, PI / 2, 0, 0, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 v = c.v;
    rotateRollPitchYaw(v, c.roll, c.pitch, c.yaw);
    expectNear(v, c.want);
  }
}

// Undoing a chain of rotations takes the opposite order as well as opposite signs. All three
// angles are non-zero and differ in size, so swapped arguments or a wrong order would not cancel
// out.
TEST(CompoundRotations, YawPitchRollWithNegatedAnglesUndoesRollPitchYaw) {
  const Vec3 start{0.3f, -1.2f, 2.5f};
  Vec3 v = start;
  rotateRollPitchYaw(v, 0.4f, -0.9f, 2.2f);
  rotateYawPitchRoll(v, -2.2f, 0.9f, -0.4f);
  expectNear(v, start, 1e-5f);
}

// Tilt has the opposite sign to the pitch of rotateRollPitchYaw, where a positive quarter turn
// takes forward to +y.
TEST(RotateHeadingTilt, PositiveTiltMovesForwardDown) {
  Vec3 v{0, 0, 1};
  rotateHeadingTilt(v, 0, PI / 2);
  expectNear(v, {0, -1, 0});
  v = {0, 0, 1};
  rotateHeadingTilt(v, PI / 2, 0);
  expectNear(v, {1, 0, 0});
}

TEST(Atan2Safe, ZeroPairIsZero) {
  EXPECT_EQ(atan2Safe(0, 0), 0.0f);
  EXPECT_NEAR(atan2Safe(0, -1), PI, 1e-6f);
  EXPECT_NEAR(atan2Safe(1, 0), PI / 2, 1e-6f);
}

// The fraction of a step is dropped towards zero before wrapping: 3.2 radians is 18334.65 steps,
// cut to 18334, and minus 36000 gives -17666.
TEST(WrapAngle, QuantisesToHundredthsOfADegree) {
  // want is n, the angle in hundredths of a degree; the result is n times the 32-bit step.
  struct Case {
    const char* name;
    float angle;
    int n;
  } cases[] = {
      {"zero", 0.0f, 0},
      {"half turn keeps +end", PI, 18000},
      {"negative half turn keeps -end", -PI, -18000},
      {"just past half turn wraps", 3.2f, -17666},
      {"just past negative half turn wraps", -3.2f, 17666},
      {"more than a turn", 7.0f, 4107},
      {"full turn", 2 * PI, 0},
      {"below one step", 0.00001f, 0},
      // Integer parts beyond 32 bits keep their remainder.
      {"a million radians", 1e6f, -992},
      {"minus a million radians", -1e6f, 992},
      {"ten billion radians", 1e10f, -6176},
      {"beyond 64-bit integers", 1e30f, -12992},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 0},
      {"infinite", std::numeric_limits<float>::infinity(), 0},
      {"minus infinite", -std::numeric_limits<float>::infinity(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float a = c.angle;
    wrapAngle(a);
    // Exact equality also rejects a NaN result, since NaN equals nothing.
    EXPECT_EQ(a, static_cast<float>(c.n) * 0.00017453288f);
  }
}

// 18000 steps come to slightly less than PI. PI is four float steps higher, which EXPECT_FLOAT_EQ
// still accepts, so the strict comparison is what tells them apart.
TEST(WrapAngle, HalfTurnRoundsBelowPi) {
  float a = PI;
  wrapAngle(a);
  EXPECT_FLOAT_EQ(a, 3.1415918f);
  EXPECT_LT(a, PI);
}

// Positive angles turn the same way as yaw, so about +y the x axis goes to -z. In the tilted row
// 2(v.a)a is (3, 3, 0), and subtracting (1, 2, 3) leaves (2, 1, -3).
TEST(AxisFrame, RotateAboutAxisTable) {
  struct Case {
    const char* name;
    Vec3 v, axis;
    float angle;
    Vec3 want;
  } cases[] = {
      {"heading turn about y", {1, 0, 0}, {0, 1, 0}, PI / 2, {0, 0, -1}},
      {"long axis is only a direction", {1, 0, 0}, {0, 7, 0}, PI / 2, {0, 0, -1}},
      // Half a turn mirrors through the axis line: 2(v.a)a - v.
      {"half turn about tilted axis", {1, 2, 3}, {1, 1, 0}, HALF_TURN, {2, 1, -3}},
      {"zero vector", {0, 0, 0}, {0.3f, 0.4f, 0.5f}, 1.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 v = c.v;
    rotateAboutAxis(v, c.axis, c.angle);
    expectNear(v, c.want, 1e-5f);
  }
}

// The axis counts only as a direction: (0, 0, 5) gives 3, not 15. With +y as the axis, v has to
// keep its coordinates.
TEST(AxisFrame, ToAxisFrameGivesTheComponentAlongTheAxis) {
  Vec3 v{0.5f, -2, 3};
  EXPECT_NEAR(toAxisFrame(v, {0, 1, 0}), -2.0f, EPS);
  expectNear(v, {0.5f, -2, 3});
  v = {0.5f, -2, 3};
  EXPECT_NEAR(toAxisFrame(v, {0, 0, 5}), 3.0f, EPS);
  v = {1, 1, 0};
  EXPECT_NEAR(toAxisFrame(v, {1, 1, 0}), std::sqrt(2.0f), EPS);
}

TEST(AxisFrame, AngleAroundAxisIsTheHeadingInTheFrame) {
  EXPECT_NEAR(angleAroundAxis({1, 0, 0}, {0, 1, 0}), PI / 2, EPS);
  // Half a turn may come out as +PI or -PI, which are the same heading, so the sign is ignored.
  EXPECT_NEAR(std::fabs(angleAroundAxis({0, 1, 0}, {0, 0, 1})), PI, EPS);
}

TEST(AnglesFromDirection, ForwardWithUpGivesNearlyZeroRoll) {
  // The nines make a component that was never written show up in the checks.
  Vec3 out{9, 9, 9};
  anglesFromDirection({0, 0, 1}, {0, 1, 0}, out);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_NEAR(out.z, HALF_TURN - PI, 1e-6f);
  anglesFromDirection({1, 1, 0}, {0, 1, 0}, out);
  EXPECT_NEAR(out.x, PI / 4, EPS);
  EXPECT_NEAR(out.y, PI / 2, EPS);
}

// The rows fit a mirrored d scaled by kGraze + slant * (kHead - kGraze). From behind, slant is -1
// and the factor is 0.8 + 0.7 = 1.5; at forty-five degrees it is 0.9 - 0.4 = 0.5.
TEST(SurfaceBounce, Table) {
  const float longUp = std::nextafter(1.0f, 2.0f);
  struct Case {
    const char* name;
    Vec3 d, n;
    float kHead, kGraze;
    Vec3 want;
    float slant;
  } cases[] = {
      {"head-on", {0, -1, 0}, {0, 1, 0}, 0.1f, 0.9f, {0, 0.1f, 0}, 1.0f},
      {"forty-five degrees", {1, -1, 0}, {0, 1, 0}, 0.1f, 0.9f, {0.5f, 0.5f, 0}, 0.5f},
      {"grazing", {2, 0, 0}, {0, 1, 0}, 0.1f, 0.9f, {1.8f, 0, 0}, 0.0f},
      {"from behind", {0, 1, 0}, {0, 1, 0}, 0.1f, 0.8f, {0, -1.5f, 0}, -1.0f},
      // A dot product rounding below -1 is still a head-on hit.
      {"head-on with rounding", {0, -1, 0}, {0, longUp, 0}, 0.1f, 0.9f, {0, 0.1f, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bounce b = surfaceBounce(c.d, c.n, c.kHead, c.kGraze);
    EXPECT_NEAR(b.slant, c.slant, 1e-5f);
    expectNear(b.velocity, c.want, 1e-5f);
  }
}

}  // namespace
