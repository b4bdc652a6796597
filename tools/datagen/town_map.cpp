// The top-down picture of the town: for each pixel the highest upward face
// gives the colour of its height band, walls are drawn dark on top, and the
// placement squares and the gathering point are outlined.
#include <algorithm>
#include <cmath>

#include "tools/datagen/raster.h"
#include "tools/datagen/town.h"

namespace {

// Colour of a height: streets blue-grey, low roofs green, the deck amber, high roofs red to pink.
Rgba heightColor(double y) {
  if (y < 1) return hexColor(0x3a4250);
  if (y <= 11) return mixColor(hexColor(0x2f6a3c), hexColor(0x58a050), static_cast<float>((y - 1) / 10));
  if (y <= 13.5) return hexColor(0xe0a030);
  return mixColor(hexColor(0xb03030), hexColor(0xf070c0), static_cast<float>(std::min(1.0, (y - 13.5) / 14)));
}

}  // namespace

Canvas drawTownMap(const MeshBuild& town, int pixels) {
  // World window with a margin around the town; +x to the right, +z up.
  const double x0 = -66, x1 = 82, z0 = -76, z1 = 64;
  double scale = pixels / std::max(x1 - x0, z1 - z0);
  int w = static_cast<int>((x1 - x0) * scale), h = static_cast<int>((z1 - z0) * scale);
  Canvas c(w, h, hexColor(0x101018));
  std::vector<double> top(size_t(w) * h, -1e9);
  auto px = [&](double x) { return (x - x0) * scale; };
  auto pz = [&](double z) { return (z1 - z) * scale; };
  for (const BuildFace& f : town.faces) {
    const P3& a = town.vertices[f.v[0]].p;
    const P3& b = town.vertices[f.v[1]].p;
    const P3& d = town.vertices[f.v[2]].p;
    P3 n = normalized(faceCross(a, b, d));
    if (n.y < 0.1) continue;
    double ax = px(a.x), ay = pz(a.z), bx = px(b.x), by = pz(b.z), dx = px(d.x), dy = pz(d.z);
    int minx = std::max(0, static_cast<int>(std::min({ax, bx, dx}))),
        maxx = std::min(w - 1, static_cast<int>(std::max({ax, bx, dx})) + 1);
    int miny = std::max(0, static_cast<int>(std::min({ay, by, dy}))),
        maxy = std::min(h - 1, static_cast<int>(std::max({ay, by, dy})) + 1);
    double den = (by - dy) * (ax - dx) + (dx - bx) * (ay - dy);
    if (std::fabs(den) < 1e-12) continue;
    for (int y = miny; y <= maxy; ++y)
      for (int x = minx; x <= maxx; ++x) {
        double qx = x + 0.5, qy = y + 0.5;
        double l0 = ((by - dy) * (qx - dx) + (dx - bx) * (qy - dy)) / den;
        double l1 = ((dy - ay) * (qx - dx) + (ax - dx) * (qy - dy)) / den;
        double l2 = 1 - l0 - l1;
        if (l0 < 0 || l1 < 0 || l2 < 0) continue;
        double yy = l0 * a.y + l1 * b.y + l2 * d.y;
        double& t = top[size_t(y) * w + x];
        if (yy > t) t = yy;
      }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double t = top[size_t(y) * w + x];
      if (t > -1e8) c.at(x, y) = heightColor(t);
    }
  // Walls: the footprint of every near-vertical face.
  for (const BuildFace& f : town.faces) {
    const P3& a = town.vertices[f.v[0]].p;
    const P3& b = town.vertices[f.v[1]].p;
    const P3& d = town.vertices[f.v[2]].p;
    P3 n = normalized(faceCross(a, b, d));
    if (std::fabs(n.y) > 0.1) continue;
    const P3* q[3] = {&a, &b, &d};
    for (int k = 0; k < 3; ++k) {
      const P3& p0 = *q[k];
      const P3& p1 = *q[(k + 1) % 3];
      if (std::hypot(p1.x - p0.x, p1.z - p0.z) < 1e-6) continue;
      strokeLine(c, px(p0.x), pz(p0.z), px(p1.x), pz(p1.z), 1.6f, hexColor(0x050508));
    }
  }
  // The fixed points.
  for (const FixedPoint& f : fixedPoints()) {
    Rgba col = hexColor(0x40e0ff);
    if (f.square) {
      double r = PLACEMENT_HALF;
      float l = px(f.x - r), rr = px(f.x + r), t = pz(f.z + r), b = pz(f.z - r);
      strokeLine(c, l, t, rr, t, 2, col);
      strokeLine(c, rr, t, rr, b, 2, col);
      strokeLine(c, rr, b, l, b, 2, col);
      strokeLine(c, l, b, l, t, 2, col);
    } else {
      col = hexColor(0xffffff);
      fillCircle(c, px(f.x), pz(f.z), 5, col);
    }
    strokeLine(c, px(f.x) - 4, pz(f.z), px(f.x) + 4, pz(f.z), 1.5f, col);
    strokeLine(c, px(f.x), pz(f.z) - 4, px(f.x), pz(f.z) + 4, 1.5f, col);
  }
  // The player's heading from the drop point, 296 degrees.
  double hd = 296.0 * M_PI / 180.0;
  strokeLine(c, px(63), pz(-59), px(63 + 14 * std::sin(hd)), pz(-59 + 14 * std::cos(hd)), 2.5f, hexColor(0xffffff));
  // A legend strip: street, low, middle, high.
  const double samples[4] = {0, 6, 12, 20};
  const char* names[4] = {"STREET", "LOW", "DECK", "HIGH"};
  for (int i = 0; i < 4; ++i) {
    float lx = 10 + i * 120.0f;
    fillRect(c, lx, h - 26, lx + 18, h - 10, heightColor(samples[i]));
    drawText(c, names[i], lx + 24, h - 25, 14, 2, hexColor(0xe0e0e0));
  }
  return c;
}
