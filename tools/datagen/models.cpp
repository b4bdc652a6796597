#include "tools/datagen/models.h"

#include <cmath>

namespace {

struct Region {
  double u0, v0, u1, v1;
};

// A box whose every face shows the whole texture region.
void box(MeshBuild& m, P3 lo, P3 hi, Region r) {
  double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  UV a{r.u0, r.v0}, b{r.u1, r.v0}, c{r.u1, r.v1}, d{r.u0, r.v1};
  m.quad({x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}, a, b, c, d, 0);
  m.quad({x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}, a, b, c, d, 0);
  m.quad({x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, a, b, c, d, 0);
  m.quad({x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}, a, b, c, d, 0);
  m.quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, a, b, c, d, 0);
  m.quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, a, b, c, d, 0);
}

// A prism of `sides` sides along +z from z0 to z1 around (cx, cy), radius r0 at
// z0 and r1 at z1 (r1 0 makes a cone); caps closed where the radius is not 0.
void tube(MeshBuild& m, double cx, double cy, double z0, double z1, double r0, double r1, int sides, Region reg) {
  auto ring = [&](int i, double z, double r) {
    double a = 2 * M_PI * i / sides;
    return P3{cx + r * std::cos(a), cy + r * std::sin(a), z};
  };
  for (int i = 0; i < sides; ++i) {
    double u0 = reg.u0 + (reg.u1 - reg.u0) * i / sides, u1 = reg.u0 + (reg.u1 - reg.u0) * (i + 1) / sides;
    P3 a0 = ring(i, z0, r0), b0 = ring(i + 1, z0, r0), a1 = ring(i, z1, r1), b1 = ring(i + 1, z1, r1);
    // Seen from outside, with the angle growing from +x toward +y: a0, b0, b1, a1 is clockwise.
    if (r1 > 0) {
      m.quad(a0, b0, b1, a1, {u0, reg.v1}, {u1, reg.v1}, {u1, reg.v0}, {u0, reg.v0}, 0);
    } else {
      m.tri(a0, b0, a1, {u0, reg.v1}, {u1, reg.v1}, {u0, reg.v0}, 0);
    }
    P3 c0{cx, cy, z0}, c1{cx, cy, z1};
    if (r0 > 0) m.tri(c0, b0, a0, {u0, reg.v0}, {u1, reg.v1}, {u0, reg.v1}, 0);  // back cap, seen from -z
    if (r1 > 0) m.tri(c1, a1, b1, {u0, reg.v0}, {u0, reg.v1}, {u1, reg.v1}, 0);  // front cap, seen from +z
  }
}

MeshBuild withTexture(const char* file) {
  MeshBuild m;
  m.materials.push_back({file, {1, 1, 1, 1}});
  return m;
}

}  // namespace

MeshBuild buildGunMesh() {
  MeshBuild m = withTexture("w_mg.bmp");
  Region receiver{0, 0, 0.5, 0.5}, barrel{0.5, 0, 1, 0.5}, wood{0.5, 0.5, 1, 1}, mag{0, 0.5, 0.5, 1};
  box(m, {-0.22, -0.3, -1.0}, {0.22, 0.28, 0.7}, receiver);  // receiver
  tube(m, 0, 0.05, 0.7, 2.3, 0.12, 0.12, 8, barrel);         // barrel
  tube(m, 0, 0.05, 0.7, 1.5, 0.2, 0.2, 8, receiver);         // cooling shroud
  box(m, {-0.05, 0.28, 1.9}, {0.05, 0.45, 2.0}, receiver);   // front sight
  box(m, {-0.1, 0.28, -0.6}, {0.1, 0.42, -0.3}, receiver);   // rear sight
  box(m, {-0.14, -1.05, -0.1}, {0.14, -0.3, 0.35}, mag);     // magazine
  box(m, {-0.12, -0.85, -0.75}, {0.12, -0.3, -0.45}, wood);  // grip
  box(m, {-0.16, -0.5, -1.9}, {0.16, 0.15, -1.0}, wood);     // stock
  return m;
}

MeshBuild buildBombMesh() {
  MeshBuild m = withTexture("w_c4.bmp");
  Region label{0.1, 0.15, 0.9, 0.45}, body{0, 0.5, 0.7, 1}, panel{0.75, 0.59, 0.97, 0.75};
  box(m, {-0.8, -0.3, -0.5}, {0.8, 0.3, 0.5}, body);
  box(m, {-0.7, 0.3, -0.35}, {0.2, 0.32, 0.35}, label);   // label on top
  box(m, {0.3, 0.3, -0.25}, {0.7, 0.55, 0.25}, panel);    // detonator
  tube(m, 0.5, 0.55, -0.05, 0.05, 0.06, 0.06, 6, panel);  // its lamp
  box(m, {0.3, 0.3, 0.25}, {0.34, 0.34, 0.45}, panel);    // wire stub
  return m;
}

MeshBuild buildShotMesh() {
  MeshBuild m = withTexture("shot.bmp");
  tube(m, 0, 0, -0.4, 0.2, 0.09, 0.09, 8, {0, 0.4, 1, 1});
  tube(m, 0, 0, 0.2, 0.4, 0.09, 0, 8, {0, 0, 1, 0.37});  // the nose toward +z
  return m;
}

MeshBuild buildPresentMesh() {
  MeshBuild m = withTexture("w_pre.bmp");
  Region paper{0, 0, 1, 1}, ribbon{0.44, 0.44, 0.56, 0.56};
  box(m, {-0.6, -0.5, -0.6}, {0.6, 0.7, 0.6}, paper);
  // The bow: two leaning loops on the lid.
  box(m, {-0.35, 0.7, -0.06}, {-0.02, 0.95, 0.06}, ribbon);
  box(m, {0.02, 0.7, -0.06}, {0.35, 0.95, 0.06}, ribbon);
  box(m, {-0.08, 0.7, -0.08}, {0.08, 0.85, 0.08}, ribbon);
  return m;
}
