// 4 by 4 matrices in the row-vector convention (a point v is transformed as
// v · M), left-handed, with the same element values as the matrix helpers the
// game's formulas are stated in. m[r][c] is row r, column c; the translation
// sits in row 3.
#pragma once

struct Mat4 {
  float m[4][4];
};

Mat4 matrixIdentity();
Mat4 matrixScaling(float sx, float sy, float sz);
Mat4 matrixTranslation(float x, float y, float z);
Mat4 matrixRotationX(float angle);  // +z tips toward -y for a positive angle
Mat4 matrixRotationY(float angle);  // +z turns toward +x for a positive angle
Mat4 matrixRotationZ(float angle);
// a · b: apply a first, then b.
Mat4 matrixMultiply(const Mat4& a, const Mat4& b);
// Left-handed look-at: the eye looks along (at - eye) with the given up.
Mat4 matrixLookAtLH(const float eye[3], const float at[3], const float up[3]);
// Left-handed perspective, depth mapped to [0, 1].
Mat4 matrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
// Transforms the point (x, y, z, 1): out receives x, y, z, w.
void transformPoint(const Mat4& m, float x, float y, float z, float out[4]);
