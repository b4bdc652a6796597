/*
 * Builds 4 by 4 transforms by value and applies them to points. The scaling, translation, rotation
 * and look-at builders start from the identity and overwrite just the elements they need; the
 * product and the projection start from zeros. No state is kept between calls, and angles are in
 * radians.
 */
#include "gfx/matrix.h"

#include <cmath>

Mat4 matrixIdentity() {
  Mat4 r{};
  r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
  return r;
}

Mat4 matrixScaling(float sx, float sy, float sz) {
  Mat4 r = matrixIdentity();
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  return r;
}

Mat4 matrixTranslation(float x, float y, float z) {
  Mat4 r = matrixIdentity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Mat4 matrixRotationX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Mat4 r = matrixIdentity();
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Mat4 matrixRotationY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Mat4 r = matrixIdentity();
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

// +x turns toward +y for a positive angle: at a quarter turn row 0 is (0, 1, 0), which is where
// (1, 0, 0) lands.
Mat4 matrixRotationZ(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Mat4 r = matrixIdentity();
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

Mat4 matrixMultiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

static void normalize3(float v[3]) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector stays zero instead of becoming NaN, as when eye equals at in matrixLookAtLH.
  if (len != 0.0f) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

static void cross3(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

static float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Mat4 matrixLookAtLH(const float eye[3], const float at[3], const float up[3]) {
  float zaxis[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
  normalize3(zaxis);
  float xaxis[3];
  cross3(up, zaxis, xaxis);
  normalize3(xaxis);
  float yaxis[3];
  // Both inputs are perpendicular unit vectors, so the result already has length 1.
  cross3(zaxis, xaxis, yaxis);
  Mat4 r = matrixIdentity();
  for (int i = 0; i < 3; ++i) {
    r.m[i][0] = xaxis[i];
    r.m[i][1] = yaxis[i];
    r.m[i][2] = zaxis[i];
  }
  // The rotation is applied before row 3 is added, so the eye is measured along the new axes; this
  // sends it to the origin.
  r.m[3][0] = -dot3(xaxis, eye);
  r.m[3][1] = -dot3(yaxis, eye);
  r.m[3][2] = -dot3(zaxis, eye);
  return r;
}

Mat4 matrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  const float xScale = yScale / aspect;
  Mat4 r{};
  r.m[0][0] = xScale;
  r.m[1][1] = yScale;
  // With zNear 1 and zFar 5 this is 1.25 and m[3][2] is -1.25: z = 1 gives 0, and z = 5 gives 5,
  // which is 1 after dividing by w = z.
  r.m[2][2] = zFar / (zFar - zNear);
  r.m[2][3] = 1.0f;
  r.m[3][2] = -zNear * zFar / (zFar - zNear);
  return r;
}

void transformPoint(const Mat4& m, float x, float y, float z, float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
}
