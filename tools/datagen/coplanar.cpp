/*
 * Reduces every triangle to a unit normal and an offset, then puts each pair of different
 * materials through tests on normals, on offsets and finally on the overlap itself. For that last
 * step both triangles are flattened onto one coordinate plane, the first is clipped by the second,
 * and the area left is scaled back to its true size. Nothing is kept between calls.
 */
#include "tools/datagen/coplanar.h"

#include <cmath>
#include <cstddef>

namespace {

struct Plane {
  double n[3];
  double d;
  int axis;  // the normal's largest component: the axis the faces are projected along
  bool valid;
};

Plane planeOf(const PlaneFace& f) {
  const double* a = f.p[0];
  const double* b = f.p[1];
  const double* c = f.p[2];
  double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  Plane p{};
  // The cross product's length is twice the triangle's area, so slivers and repeated corners stop
  // here, before the division, with `valid` still false from the value initialisation.
  if (len < 1e-12) return p;
  for (int k = 0; k < 3; ++k) p.n[k] = n[k] / len;
  p.d = p.n[0] * a[0] + p.n[1] * a[1] + p.n[2] * a[2];
  p.axis = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(p.n[k]) > std::fabs(p.n[p.axis])) p.axis = k;
  p.valid = true;
  return p;
}

struct P2 {
  double x, y;
};

// Corners of the face on the plane across `axis`, counter-clockwise.
int project(const PlaneFace& f, int axis, P2* out) {
  int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
  for (int k = 0; k < 3; ++k) out[k] = {f.p[k][u], f.p[k][v]};
  double twice = (out[1].x - out[0].x) * (out[2].y - out[0].y) - (out[2].x - out[0].x) * (out[1].y - out[0].y);
  // Dropping an axis can mirror the winding: (0,0,0), (0,0,1), (1,0,0) faces +y, but its x, z
  // corners give twice = -1. Swapping two corners restores the order that clipToTriangle relies
  // on.
  if (twice < 0) {
    P2 t = out[1];
    out[1] = out[2];
    out[2] = t;
  }
  return 3;
}

double polygonArea(const P2* p, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) {
    const P2& a = p[i];
    const P2& b = p[(i + 1) % n];
    s += a.x * b.y - b.x * a.y;
  }
  return 0.5 * s;
}

// The part of convex polygon `poly` (n corners) inside the counter-clockwise
// triangle `clip`; at most 9 corners come out of three cuts of a triangle.
int clipToTriangle(const P2* poly, int n, const P2* clip, P2* out) {
  P2 buf[2][12];
  int count = n;
  for (int i = 0; i < n; ++i) buf[0][i] = poly[i];
  int cur = 0;
  for (int e = 0; e < 3 && count > 0; ++e) {
    const P2& a = clip[e];
    const P2& b = clip[(e + 1) % 3];
    auto side = [&](const P2& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    const P2* in = buf[cur];
    P2* res = buf[1 - cur];
    int m = 0;
    for (int i = 0; i < count; ++i) {
      const P2& p = in[i];
      const P2& q = in[(i + 1) % count];
      double sp = side(p), sq = side(q);
      // Corners exactly on the edge stay, so triangles that merely touch leave a shape without
      // area, which the minArea test drops.
      if (sp >= 0) res[m++] = p;
      if ((sp >= 0) != (sq >= 0)) {
        // The signs differ, so the divisor cannot be zero: sp = 3 and sq = -1 give t = 0.75, three
        // quarters of the way to q.
        double t = sp / (sp - sq);
        res[m++] = {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
      }
    }
    count = m;
    cur = 1 - cur;
  }
  for (int i = 0; i < count; ++i) out[i] = buf[cur][i];
  return count;
}

}  // namespace

std::vector<CoplanarOverlap> findCoplanarOverlaps(const std::vector<PlaneFace>& faces, double planeTolerance,
                                                  double minArea) {
  std::vector<Plane> planes(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) planes[i] = planeOf(faces[i]);
  std::vector<CoplanarOverlap> found;
  for (size_t i = 0; i < faces.size(); ++i) {
    const Plane& pi = planes[i];
    if (!pi.valid) continue;
    for (size_t j = i + 1; j < faces.size(); ++j) {
      const Plane& pj = planes[j];
      if (!pj.valid || faces[i].material == faces[j].material) continue;
      double dn0 = pi.n[0] - pj.n[0], dn1 = pi.n[1] - pj.n[1], dn2 = pi.n[2] - pj.n[2];
      // Squares are compared, hence 1e-8 for 1e-4. Opposed unit normals give 4, so back-to-back
      // faces end here.
      if (dn0 * dn0 + dn1 * dn1 + dn2 * dn2 > 1e-8) continue;
      if (std::fabs(pi.d - pj.d) > planeTolerance) continue;
      P2 a[3], b[3], shared[12];
      project(faces[i], pi.axis, a);
      // This uses pi.axis, not pj.axis: when two components nearly tie, the faces may have chosen
      // different axes, and their coordinates would not match.
      project(faces[j], pi.axis, b);
      int n = clipToTriangle(a, 3, b, shared);
      if (n < 3) continue;
      // The projection shrinks areas by the normal's component along the axis.
      double area = polygonArea(shared, n) / std::fabs(pi.n[pi.axis]);
      if (area > minArea) found.push_back({static_cast<int>(i), static_cast<int>(j), area});
    }
  }
  return found;
}
