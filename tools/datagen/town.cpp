#include "tools/datagen/town.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/data_files.h"
#include "tools/datagen/coplanar.h"
#include "tools/datagen/raster.h"

namespace {

enum TownMaterial {
  MAT_ASPHALT,
  MAT_PAVING,
  MAT_BRICK,
  MAT_OFFICE,
  MAT_DECK,
  MAT_CONCRETE,
  MAT_ROOF,
  MAT_SIGNS,
  MAT_COUNT,
};

// Layout coordinates are on a half-unit grid; every vertex is moved by this
// much in x and z so that no edge lies on a line through a placement lattice
// point (those are whole numbers plus multiples of 0.02).
constexpr double GRID_OFFSET = 0.01;

constexpr double DECK_BOTTOM = 11.2;
// The deck's and the ramps' open edges carry a parapet this high: the wall the crowd's probes (0.8 above the
// feet) and feelers (half a body up) find, so that people turn at the edge instead of walking off it.
constexpr double PARAPET = 1.1;
constexpr double TREE_CROWN = 2.5;            // the crown starts above everyone's head
constexpr double WALL_TEXTURE_HEIGHT = 24.0;  // the wall pictures hold eight storeys of 3 units
constexpr double WALL_TEXTURE_WIDTH = 16.0;   // and four bays of 4 units

struct Rect {
  double x0, x1, z0, z1;
};

struct Building {
  Rect r;
  double height;
  int material;
};

P3 at(double x, double y, double z) { return P3{x + GRID_OFFSET, y, z + GRID_OFFSET}; }

double dot(const P3& a, const P3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct TownBuilder {
  MeshBuild mesh;
  std::vector<P3> expected;  // per face: the side it must show

  void tri(P3 a, P3 b, P3 c, UV ta, UV tb, UV tc, int m, const P3& side) {
    if (dot(faceCross(a, b, c), side) < 0) {
      std::swap(b, c);
      std::swap(tb, tc);
    }
    mesh.tri(a, b, c, ta, tb, tc, m);
    expected.push_back(side);
  }
  // Quad a b c d around its edge; split along a-c (or b-d when `alt`), turned to show `side`.
  void quad(P3 a, P3 b, P3 c, P3 d, UV ta, UV tb, UV tc, UV td, int m, const P3& side, bool alt = false) {
    if (!alt) {
      tri(a, b, c, ta, tb, tc, m, side);
      tri(a, c, d, ta, tc, td, m, side);
    } else {
      tri(a, b, d, ta, tb, td, m, side);
      tri(b, c, d, tb, tc, td, m, side);
    }
  }

  // A horizontal rectangle at height y showing up (or down), with its texture
  // `tile` units a repeat. Picks a diagonal that keeps clear of the placement
  // lattices, cutting the rectangle in two where neither does.
  void flat(const Rect& r, double y, bool up, int m, double tile) {
    P3 side{0, up ? 1.0 : -1.0, 0};
    double ax = r.x0 + GRID_OFFSET, ax1 = r.x1 + GRID_OFFSET, az = r.z0 + GRID_OFFSET, az1 = r.z1 + GRID_OFFSET;
    auto clear = [&](double x0, double z0, double x1, double z1) {
      for (const FixedPoint& f : fixedPoints())
        if (f.square && latticeDistance(x0, z0, x1, z1, f.x, f.z) < 2e-3) return false;
      return true;
    };
    UV t00{ax / tile, -az / tile}, t10{ax1 / tile, -az / tile}, t11{ax1 / tile, -az1 / tile},
        t01{ax / tile, -az1 / tile};
    P3 p00 = at(r.x0, y, r.z0), p10 = at(r.x1, y, r.z0), p11 = at(r.x1, y, r.z1), p01 = at(r.x0, y, r.z1);
    if (clear(ax, az, ax1, az1)) {
      quad(p00, p10, p11, p01, t00, t10, t11, t01, m, side, false);
    } else if (clear(ax1, az, ax, az1)) {
      quad(p00, p10, p11, p01, t00, t10, t11, t01, m, side, true);
    } else if (r.x1 - r.x0 >= r.z1 - r.z0) {
      double mid = std::floor(r.x0 + r.x1) * 0.5;
      if (mid <= r.x0 || mid >= r.x1) mid = (r.x0 + r.x1) * 0.5;
      flat({r.x0, mid, r.z0, r.z1}, y, up, m, tile);
      flat({mid, r.x1, r.z0, r.z1}, y, up, m, tile);
    } else {
      double mid = std::floor(r.z0 + r.z1) * 0.5;
      if (mid <= r.z0 || mid >= r.z1) mid = (r.z0 + r.z1) * 0.5;
      flat({r.x0, r.x1, r.z0, mid}, y, up, m, tile);
      flat({r.x0, r.x1, mid, r.z1}, y, up, m, tile);
    }
  }

  // A vertical wall from layout point (x0, z0) to (x1, z1), seen from the side
  // `facing` (a horizontal unit direction), textured with `uTile` by `vTile`
  // units; v runs downward from `vTop` at y1.
  void wall(double x0, double z0, double x1, double z1, double y0, double y1, int m, const P3& facing, double uTile,
            double vTile, double uStart = 0, double vBottom = 1) {
    double len = std::hypot(x1 - x0, z1 - z0);
    double vt = vBottom - (y1 - y0) / vTile;
    UV tl{uStart, vt}, tr{uStart + len / uTile, vt}, br{uStart + len / uTile, vBottom}, bl{uStart, vBottom};
    quad(at(x0, y1, z0), at(x1, y1, z1), at(x1, y0, z1), at(x0, y0, z0), tl, tr, br, bl, m, facing);
  }

  // Four outward walls and a roof, no floor.
  void building(const Building& b, uint32_t seed) {
    const Rect& r = b.r;
    double h = b.height;
    double u = 0.25 * (hashInts(seed, 7) % 4);  // start at another bay so neighbours differ
    double vb = 1.0 + 0.0;
    wall(r.x0, r.z0, r.x1, r.z0, 0, h, b.material, {0, 0, -1}, WALL_TEXTURE_WIDTH, WALL_TEXTURE_HEIGHT, u, vb);
    wall(r.x1, r.z0, r.x1, r.z1, 0, h, b.material, {1, 0, 0}, WALL_TEXTURE_WIDTH, WALL_TEXTURE_HEIGHT, u + 0.5, vb);
    wall(r.x1, r.z1, r.x0, r.z1, 0, h, b.material, {0, 0, 1}, WALL_TEXTURE_WIDTH, WALL_TEXTURE_HEIGHT, u + 0.25, vb);
    wall(r.x0, r.z1, r.x0, r.z0, 0, h, b.material, {-1, 0, 0}, WALL_TEXTURE_WIDTH, WALL_TEXTURE_HEIGHT, u + 0.75, vb);
    flat(r, h, true, MAT_ROOF, 8.0);
  }

  // A box standing on a roof or deck from y0 to y1 (walls and lid).
  void block(const Rect& r, double y0, double y1, int m, double tile) {
    wall(r.x0, r.z0, r.x1, r.z0, y0, y1, m, {0, 0, -1}, tile, tile);
    wall(r.x1, r.z0, r.x1, r.z1, y0, y1, m, {1, 0, 0}, tile, tile);
    wall(r.x1, r.z1, r.x0, r.z1, y0, y1, m, {0, 0, 1}, tile, tile);
    wall(r.x0, r.z1, r.x0, r.z0, y0, y1, m, {-1, 0, 0}, tile, tile);
    flat(r, y1, true, MAT_ROOF, 8.0);
  }

  // An upright three-sided post of radius `r` around (cx, cz) from y0 to y1, textured `uTile` by `vTile`.
  void post(double cx, double cz, double r, double y0, double y1, int m, double uTile, double vTile) {
    const double angles[3] = {0.0, 2.0943951023931953, 4.1887902047863905};
    for (int k = 0; k < 3; ++k) {
      double a0 = angles[k], a1 = angles[(k + 1) % 3], mid = a0 + 1.0471975511965976;
      P3 facing{std::sin(mid), 0, std::cos(mid)};
      wall(cx + r * std::sin(a0), cz + r * std::cos(a0), cx + r * std::sin(a1), cz + r * std::cos(a1), y0, y1, m,
           facing, uTile, vTile);
    }
  }

  // A pillar: four walls only.
  void pillar(double cx, double cz, double half, double y1) {
    Rect r{cx - half, cx + half, cz - half, cz + half};
    wall(r.x0, r.z0, r.x1, r.z0, 0, y1, MAT_CONCRETE, {0, 0, -1}, 8, 8);
    wall(r.x1, r.z0, r.x1, r.z1, 0, y1, MAT_CONCRETE, {1, 0, 0}, 8, 8);
    wall(r.x1, r.z1, r.x0, r.z1, 0, y1, MAT_CONCRETE, {0, 0, 1}, 8, 8);
    wall(r.x0, r.z1, r.x0, r.z0, 0, y1, MAT_CONCRETE, {-1, 0, 0}, 8, 8);
  }

  // A deck slab's top and underside.
  void slab(const Rect& r) {
    flat(r, DECK_TOP, true, MAT_DECK, 4.0);
    flat(r, DECK_BOTTOM, false, MAT_CONCRETE, 8.0);
  }
  // The open edge of a slab between two layout points, seen from `facing`: its side with the parapet above it,
  // and the parapet's inner face toward the deck.
  void slabEdge(double x0, double z0, double x1, double z1, const P3& facing) {
    wall(x0, z0, x1, z1, DECK_BOTTOM, DECK_TOP + PARAPET, MAT_CONCRETE, facing, 8, 8, 0, 0.1);
    wall(x1, z1, x0, z0, DECK_TOP, DECK_TOP + PARAPET, MAT_CONCRETE, {-facing.x, 0, -facing.z}, 8, 8, 0, 0.1);
  }

  // A solid ramp from the deck down to the street. `r` is its footprint; it is
  // high (DECK_TOP) along the edge named by `highSide` (0: z0, 1: x0, 2: z1)
  // and meets the street at the opposite edge.
  void ramp(const Rect& r, int highSide) {
    P3 a, b, c, d;  // top face corners: a, b on the high edge, c, d on the low edge
    double len;
    P3 up;
    if (highSide == 0) {  // descends toward +z
      a = at(r.x0, DECK_TOP, r.z0), b = at(r.x1, DECK_TOP, r.z0), c = at(r.x1, 0, r.z1), d = at(r.x0, 0, r.z1);
      len = r.z1 - r.z0;
      up = {0, len, DECK_TOP};
    } else if (highSide == 1) {  // descends toward +x
      a = at(r.x0, DECK_TOP, r.z1), b = at(r.x0, DECK_TOP, r.z0), c = at(r.x1, 0, r.z0), d = at(r.x1, 0, r.z1);
      len = r.x1 - r.x0;
      up = {DECK_TOP, len, 0};
    } else {  // descends toward -z
      a = at(r.x1, DECK_TOP, r.z1), b = at(r.x0, DECK_TOP, r.z1), c = at(r.x0, 0, r.z0), d = at(r.x1, 0, r.z0);
      len = r.z1 - r.z0;
      up = {0, len, -DECK_TOP};
    }
    double slopeLen = std::hypot(len, DECK_TOP);
    double w = std::hypot(b.x - a.x, b.z - a.z);
    quad(a, b, c, d, {0, 0}, {w / 4, 0}, {w / 4, slopeLen / 4}, {0, slopeLen / 4}, MAT_DECK, up);
    // The two sides, each with its parapet along the slope (outside down to the street, inside above the
    // slope), and the back wall under the deck end.
    auto ground = [](const P3& p) { return P3{p.x, 0, p.z}; };
    auto under = [](const P3& p) { return P3{p.x, DECK_BOTTOM, p.z}; };
    auto raised = [](const P3& p) { return P3{p.x, p.y + PARAPET, p.z}; };
    P3 sideA{a.x - b.x, 0, a.z - b.z}, sideB{b.x - a.x, 0, b.z - a.z};
    double vp = PARAPET / 8;
    quad(raised(a), raised(d), d, ground(a), {0, 1.5 - (DECK_TOP + PARAPET) / 8}, {len / 8, 1.5 - vp}, {len / 8, 1.5},
         {0, 1.5}, MAT_CONCRETE, sideA);
    quad(raised(b), raised(c), c, ground(b), {0, 1.5 - (DECK_TOP + PARAPET) / 8}, {len / 8, 1.5 - vp}, {len / 8, 1.5},
         {0, 1.5}, MAT_CONCRETE, sideB);
    quad(raised(a), raised(d), d, a, {0, 0}, {len / 8, 0}, {len / 8, vp}, {0, vp}, MAT_CONCRETE,
         P3{-sideA.x, 0, -sideA.z});
    quad(raised(b), raised(c), c, b, {0, 0}, {len / 8, 0}, {len / 8, vp}, {0, vp}, MAT_CONCRETE,
         P3{-sideB.x, 0, -sideB.z});
    P3 back{a.x - d.x, 0, a.z - d.z};
    quad(under(a), under(b), ground(b), ground(a), {0, 0}, {w / 8, 0}, {w / 8, 1.4}, {0, 1.4}, MAT_CONCRETE,
         normalized(back));
  }

  // A sign board `w` by `h` on the wall line from (x0, z0) toward (x1, z1),
  // `along` units from the start, its bottom at y, shown toward `facing`.
  void sign(double x0, double z0, double x1, double z1, double along, double w, double y, double h, int slot,
            const P3& facing) {
    double len = std::hypot(x1 - x0, z1 - z0);
    double dx = (x1 - x0) / len, dz = (z1 - z0) / len;
    double ox = facing.x * 0.08, oz = facing.z * 0.08;  // just off the wall
    double sx = x0 + dx * along + ox, sz = z0 + dz * along + oz;
    double ex = sx + dx * w, ez = sz + dz * w;
    // The atlas holds eight signs, two columns by four rows, in its top half.
    double u0 = (slot % 2) * 0.5, v0 = (slot / 2) * 0.125;
    quad(at(sx, y + h, sz), at(ex, y + h, ez), at(ex, y, ez), at(sx, y, sz), {u0, v0}, {u0 + 0.5, v0},
         {u0 + 0.5, v0 + 0.125}, {u0, v0 + 0.125}, MAT_SIGNS, facing);
  }

  // Two crossed upright cut-outs around (cx, cz), each shown on both sides.
  void crossed(double cx, double cz, double half, double y0, double y1, UV t0, UV t1) {
    const P3 dirs[2] = {{1, 0, 0}, {0, 0, 1}};
    for (const P3& d : dirs) {
      double ax = cx - d.x * half, az = cz - d.z * half, bx = cx + d.x * half, bz = cz + d.z * half;
      P3 facing{d.z, 0, -d.x}, back{-d.z, 0, d.x};
      quad(at(ax, y1, az), at(bx, y1, bz), at(bx, y0, bz), at(ax, y0, az), t0, {t1.u, t0.v}, t1, {t0.u, t1.v},
           MAT_SIGNS, facing);
      quad(at(bx, y1, bz), at(ax, y1, az), at(ax, y0, az), at(bx, y0, bz), t0, {t1.u, t0.v}, t1, {t0.u, t1.v},
           MAT_SIGNS, back);
    }
  }

  // A street lamp standing at height y: a thin post and its glow.
  void lamp(double cx, double cz, double y = 0) {
    post(cx, cz, 0.12, y, y + 5, MAT_CONCRETE, 8, 8);
    crossed(cx, cz, 0.6, y + 4.6, y + 5.8, {0.5, 0.5}, {0.75, 0.625});
  }
  // A tree: a solid trunk people walk round, and crossed cut-outs of its
  // crown above head height, so the clear parts of the picture stand in
  // nobody's way (every level triangle collides, whatever its alpha).
  void tree(double cx, double cz) {
    post(cx, cz, 0.3, 0, TREE_CROWN, MAT_ROOF, 2, 8);
    // The picture is 10 units high; its lowest TREE_CROWN units (the trunk) are left out.
    crossed(cx, cz, 2.5, TREE_CROWN, 10, {0, 0.5}, {0.5, 1 - 0.5 * TREE_CROWN / 10});
  }
};

// Town extent (layout units) and its one deliberate way out of the world: a
// short canal at the north-west corner, off the way down the north ramp.
constexpr Rect TOWN{-62, 78, -72, 60};
constexpr Rect CANAL{-40, -29.5, 56, 60};
constexpr double CANAL_DEPTH = -30;
constexpr double BOUNDARY_HEIGHT = 7;

// The raised deck: a plaza over the centre, walkways north, east and west, the
// west one turning south, each ending in a ramp.
constexpr Rect PLAZA{-10, 10, -8, 8};
constexpr Rect WALK_N{-3, 3, 8, 30};
constexpr Rect RAMP_N{-3, 3, 30, 52};
constexpr Rect WALK_E{10, 32, -3, 3};
constexpr Rect RAMP_E{32, 54, -3, 3};
constexpr Rect WALK_W{-31, -10, -3, 3};
constexpr Rect WALK_S{-31, -25, -24, -3};
constexpr Rect RAMP_S{-31, -25, -46, -24};
// A kiosk on the plaza, its roof part of the high level, clear of the square where newcomers arrive (nobody
// starts on a roof that drops them past the parapet).
constexpr Rect KIOSK{4.5, 9, 1.5, 6};
constexpr double KIOSK_ROOF = 16.5;

// Paved squares: the market around the gathering point and group 1, and the park at the drop point.
constexpr Rect MARKET{-9, 9, -42, -9};
constexpr Rect PARK{48, 78, -72, -44};

const std::vector<Building>& buildings() {
  static const std::vector<Building> list = {
      // north-west
      {{-58, -44, 8, 22}, 18, MAT_BRICK},
      {{-58, -44, 28, 42}, 15, MAT_OFFICE},
      {{-58, -44, 46, 54}, 9, MAT_BRICK},
      {{-38, -27, 20, 30}, 22, MAT_OFFICE},
      {{-38, -27, 36, 50}, 15, MAT_BRICK},
      {{-20, -8, 12, 26}, 20, MAT_BRICK},
      {{-20, -8, 32, 50}, 10, MAT_OFFICE},
      // north-east
      {{8, 22, 10, 24}, 16, MAT_OFFICE},
      {{8, 22, 30, 50}, 24, MAT_BRICK},
      {{42, 52, 10, 24}, 9, MAT_BRICK},
      {{28, 52, 32, 50}, 19, MAT_OFFICE},
      {{58, 74, 8, 26}, 10, MAT_BRICK},
      {{58, 74, 32, 54}, 22, MAT_OFFICE},
      // south-east
      {{28, 40, -24, -8}, 14, MAT_BRICK},  // short, so the drop point sees the deck
      {{46, 70, -34, -10}, 20, MAT_OFFICE},
      {{12, 26, -70, -48}, 7, MAT_BRICK},
      {{28, 42, -72, -58}, 17, MAT_OFFICE},
      // south-west
      {{-58, -38, -28, -8}, 21, MAT_OFFICE},
      {{-58, -38, -50, -34}, 10, MAT_BRICK},
      {{-58, -38, -70, -56}, 9, MAT_OFFICE},
      {{-22, -12, -60, -36}, 16, MAT_BRICK},
      {{-22, -12, -14, -8}, 8, MAT_OFFICE},
  };
  return list;
}

}  // namespace

const std::vector<FixedPoint>& fixedPoints() {
  static const std::vector<FixedPoint> list = {
      {"drop point", 63, -59, true}, {"group 1", 0, -35, true},    {"group 2", -14, -24, true},
      {"group 3", 16, -21, true},    {"group 4", 32, 23, true},    {"group 5", -28, 10, true},
      {"replenish", 0, 0, true},     {"gathering", 0, -16, false},
  };
  return list;
}

const std::vector<LevelTexture>& levelTextures() {
  static const std::vector<LevelTexture> list = {
      {"asphalt.bmp"}, {"paving.bmp"},   {"wall_brick.bmp"}, {"wall_office.bmp"},
      {"deck.bmp"},    {"concrete.bmp"}, {"roof.bmp"},       {"signs.dds"},
  };
  return list;
}

MeshBuild buildTown() {
  TownBuilder t;
  for (const LevelTexture& lt : levelTextures()) t.mesh.materials.push_back({lt.file, {1, 1, 1, 1}});

  // Ground: cut into cells along the edges of the paved squares and the canal, each piece of ground in exactly one
  // cell (the cuts sorted, whatever order the squares lie in), so that no asphalt lies under the paving.
  std::vector<double> xs = {TOWN.x0, CANAL.x0, MARKET.x0, MARKET.x1, CANAL.x1, PARK.x0, TOWN.x1};
  std::vector<double> zs = {TOWN.z0, PARK.z1, MARKET.z0, MARKET.z1, CANAL.z0, TOWN.z1};
  for (std::vector<double>* cuts : {&xs, &zs}) {
    std::sort(cuts->begin(), cuts->end());
    cuts->erase(std::unique(cuts->begin(), cuts->end()), cuts->end());
  }
  for (size_t i = 0; i + 1 < xs.size(); ++i)
    for (size_t j = 0; j + 1 < zs.size(); ++j) {
      Rect cell{xs[i], xs[i + 1], zs[j], zs[j + 1]};
      double cx = (cell.x0 + cell.x1) / 2, cz = (cell.z0 + cell.z1) / 2;
      auto inside = [&](const Rect& r) { return cx > r.x0 && cx < r.x1 && cz > r.z0 && cz < r.z1; };
      if (inside(CANAL)) continue;
      bool paved = inside(MARKET) || inside(PARK);
      t.flat(cell, 0, true, paved ? MAT_PAVING : MAT_ASPHALT, paved ? 4.0 : 8.0);
    }

  // Boundary walls facing in, and the canal's sides going down out of the world.
  double bh = BOUNDARY_HEIGHT;
  t.wall(TOWN.x0, TOWN.z1, TOWN.x1, TOWN.z1, 0, bh, MAT_CONCRETE, {0, 0, -1}, 8, 8);  // north
  t.wall(TOWN.x1, TOWN.z0, TOWN.x0, TOWN.z0, 0, bh, MAT_CONCRETE, {0, 0, 1}, 8, 8);   // south
  t.wall(TOWN.x1, TOWN.z1, TOWN.x1, TOWN.z0, 0, bh, MAT_CONCRETE, {-1, 0, 0}, 8, 8);  // east
  t.wall(TOWN.x0, TOWN.z0, TOWN.x0, TOWN.z1, 0, bh, MAT_CONCRETE, {1, 0, 0}, 8, 8);   // west
  t.wall(CANAL.x0, CANAL.z1, CANAL.x1, CANAL.z1, CANAL_DEPTH, 0, MAT_CONCRETE, {0, 0, -1}, 8, 8);
  t.wall(CANAL.x1, CANAL.z0, CANAL.x0, CANAL.z0, CANAL_DEPTH, 0, MAT_CONCRETE, {0, 0, 1}, 8, 8);
  t.wall(CANAL.x1, CANAL.z1, CANAL.x1, CANAL.z0, CANAL_DEPTH, 0, MAT_CONCRETE, {-1, 0, 0}, 8, 8);
  t.wall(CANAL.x0, CANAL.z0, CANAL.x0, CANAL.z1, CANAL_DEPTH, 0, MAT_CONCRETE, {1, 0, 0}, 8, 8);

  // The deck.
  for (const Rect& r : {PLAZA, WALK_N, WALK_E, WALK_W, WALK_S}) t.slab(r);
  P3 n{0, 0, 1}, s{0, 0, -1}, e{1, 0, 0}, w{-1, 0, 0};
  t.slabEdge(PLAZA.x1, PLAZA.z0, PLAZA.x0, PLAZA.z0, s);
  t.slabEdge(PLAZA.x0, PLAZA.z1, WALK_N.x0, PLAZA.z1, n);
  t.slabEdge(WALK_N.x1, PLAZA.z1, PLAZA.x1, PLAZA.z1, n);
  t.slabEdge(PLAZA.x1, PLAZA.z0, PLAZA.x1, WALK_E.z0, e);
  t.slabEdge(PLAZA.x1, WALK_E.z1, PLAZA.x1, PLAZA.z1, e);
  t.slabEdge(PLAZA.x0, PLAZA.z0, PLAZA.x0, WALK_W.z0, w);
  t.slabEdge(PLAZA.x0, WALK_W.z1, PLAZA.x0, PLAZA.z1, w);
  t.slabEdge(WALK_N.x0, WALK_N.z0, WALK_N.x0, WALK_N.z1, w);
  t.slabEdge(WALK_N.x1, WALK_N.z0, WALK_N.x1, WALK_N.z1, e);
  t.slabEdge(WALK_E.x0, WALK_E.z0, WALK_E.x1, WALK_E.z0, s);
  t.slabEdge(WALK_E.x0, WALK_E.z1, WALK_E.x1, WALK_E.z1, n);
  t.slabEdge(WALK_W.x0, WALK_W.z1, WALK_W.x1, WALK_W.z1, n);
  t.slabEdge(WALK_S.x1, WALK_W.z0, WALK_W.x1, WALK_W.z0, s);
  t.slabEdge(WALK_W.x0, WALK_W.z0, WALK_W.x0, WALK_W.z1, w);
  t.slabEdge(WALK_S.x0, WALK_S.z0, WALK_S.x0, WALK_S.z1, w);
  t.slabEdge(WALK_S.x1, WALK_S.z0, WALK_S.x1, WALK_S.z1, e);
  t.ramp(RAMP_N, 0);
  t.ramp(RAMP_E, 1);
  t.ramp(RAMP_S, 2);
  const double pillars[][2] = {{-8, -6}, {8, -6},  {-8, 6},  {8, 6},   {0, 16},    {0, 24},   {18, 0},
                               {26, 0},  {-16, 0}, {-22, 0}, {-28, 0}, {-28, -10}, {-28, -18}};
  for (const auto& p : pillars) t.pillar(p[0], p[1], 0.75, DECK_BOTTOM);
  t.block(KIOSK, DECK_TOP, KIOSK_ROOF, MAT_OFFICE, 4.0);

  // Buildings, a few with a water tank or stair house on the roof.
  const std::vector<Building>& list = buildings();
  for (size_t i = 0; i < list.size(); ++i) {
    t.building(list[i], static_cast<uint32_t>(i));
    if (list[i].height >= 19) {
      const Rect& r = list[i].r;
      double cx = std::floor((r.x0 + r.x1) / 2), cz = std::floor((r.z0 + r.z1) / 2);
      t.block({cx - 1.5, cx + 1.5, cz - 1.5, cz + 2.5}, list[i].height, list[i].height + 3, MAT_CONCRETE, 4.0);
    }
  }

  // Signs over the shops, facing the streets.
  struct SignSpot {
    int building, face, slot;
    double along, width;
  };
  const SignSpot spots[] = {
      {5, 0, 0, 3, 6},  {7, 0, 1, 4, 6},    {13, 3, 2, 6, 6}, {14, 0, 3, 8, 7}, {17, 1, 4, 6, 7},
      {20, 1, 5, 8, 6}, {21, 1, 6, 0.5, 5}, {9, 3, 7, 4, 6},  {15, 2, 0, 4, 6}, {3, 0, 2, 2, 6},
      {10, 0, 3, 8, 7}, {12, 3, 5, 6, 6},   {1, 1, 6, 4, 6},  {18, 1, 1, 5, 6},
  };
  for (const SignSpot& sp : spots) {
    const Rect& r = list[sp.building].r;
    double y = 3.6, h = sp.width / 2;
    switch (sp.face) {
      case 0:
        t.sign(r.x0, r.z0, r.x1, r.z0, sp.along, sp.width, y, h, sp.slot, s);
        break;  // south face
      case 1:
        t.sign(r.x1, r.z0, r.x1, r.z1, sp.along, sp.width, y, h, sp.slot, e);
        break;  // east face
      case 2:
        t.sign(r.x1, r.z1, r.x0, r.z1, sp.along, sp.width, y, h, sp.slot, n);
        break;  // north face
      default:
        t.sign(r.x0, r.z1, r.x0, r.z0, sp.along, sp.width, y, h, sp.slot, w);
        break;  // west face
    }
  }
  t.sign(KIOSK.x0, KIOSK.z0, KIOSK.x1, KIOSK.z0, 0.5, 4, 14.3, 2, 4, s);

  // Street lamps along the avenue from the drop point, round the market and in the side streets.
  const double lamps[][2] = {{54, -52}, {46, -47}, {36, -44}, {22, -44},   {10, -44}, {-10, -44}, {-10, -10},
                             {10, -10}, {25, 40},  {25, 16},  {-23.5, 40}, {62, 5},   {-35, -5}};
  for (const auto& l : lamps) t.lamp(l[0], l[1]);
  t.lamp(-9, -7, DECK_TOP);  // two on the plaza's south corners
  t.lamp(9, -7, DECK_TOP);
  const double trees[][2] = {{52, -67}, {71, -67}, {73, -50}, {-7, -40}, {7, -40}, {54, -60}};
  for (const auto& tr : trees) t.tree(tr[0], tr[1]);

  MeshBuild out = t.mesh;
  roundPositionsAsWritten(out, 1.0 / LEVEL_SCALE);
  // Keep the intended sides with the faces for the checks.
  for (size_t i = 0; i < out.faces.size(); ++i) out.faces[i].normal = normalized(t.expected[i]);
  return out;
}

double latticeDistance(double ax, double az, double bx, double bz, double cx, double cz) {
  double lo = -PLACEMENT_HALF, hi = PLACEMENT_HALF;
  // Work relative to the centre; the lattice is k * 0.02 for k in -200..200.
  ax -= cx, bx -= cx, az -= cz, bz -= cz;
  if (std::max(ax, bx) < lo - 0.05 || std::min(ax, bx) > hi + 0.05 || std::max(az, bz) < lo - 0.05 ||
      std::min(az, bz) > hi + 0.05)
    return 1e9;
  bool steep = std::fabs(bz - az) > std::fabs(bx - ax);
  if (steep) std::swap(ax, az), std::swap(bx, bz);
  if (ax > bx) std::swap(ax, bx), std::swap(az, bz);
  double dx = bx - ax, dz = bz - az, len = std::hypot(dx, dz);
  double best = 1e9;
  int k0 = std::max(-200, static_cast<int>(std::floor(ax / PLACEMENT_STEP)) - 1);
  int k1 = std::min(200, static_cast<int>(std::ceil(bx / PLACEMENT_STEP)) + 1);
  for (int k = k0; k <= k1; ++k) {
    double x = k * PLACEMENT_STEP;
    double t = dx > 0 ? (x - ax) / dx : 0;
    if (t < 0 || t > 1) {
      // Beyond the ends: distance to the nearer end point's nearest lattice point.
      double ex = t < 0 ? ax : bx, ez = t < 0 ? az : bz;
      double jz = std::clamp(std::round(ez / PLACEMENT_STEP), -200.0, 200.0) * PLACEMENT_STEP;
      best = std::min(best, std::hypot(ex - x, ez - jz));
      continue;
    }
    double z = az + t * dz;
    double j = std::clamp(std::round(z / PLACEMENT_STEP), -200.0, 200.0);
    best = std::min(best, std::fabs(z - j * PLACEMENT_STEP) * (len > 0 ? dx / len : 1));
  }
  return best;
}

int checkTownGeometry(const MeshBuild& town, std::vector<std::string>& problems) {
  size_t before = problems.size();
  char buf[256];
  if (town.faces.size() > LEVEL_MAX_TRIANGLES) {
    std::snprintf(buf, sizeof buf, "%zu triangles, more than %d", town.faces.size(), LEVEL_MAX_TRIANGLES);
    problems.push_back(buf);
  }
  if (town.materials.size() > LEVEL_MAX_MATERIALS) problems.push_back("more than 8 materials");
  const double minGround = std::cos(50.0 * M_PI / 180.0);
  for (size_t i = 0; i < town.faces.size(); ++i) {
    const BuildFace& f = town.faces[i];
    const P3& a = town.vertices[f.v[0]].p;
    const P3& b = town.vertices[f.v[1]].p;
    const P3& c = town.vertices[f.v[2]].p;
    P3 n = normalized(faceCross(a, b, c));
    if (n.x == 0 && n.y == 0 && n.z == 0) {
      std::snprintf(buf, sizeof buf, "face %zu is degenerate", i);
      problems.push_back(buf);
      continue;
    }
    if (dot(n, f.normal) < 0.5) {
      std::snprintf(buf, sizeof buf, "face %zu is wound toward (%.2f %.2f %.2f), meant (%.2f %.2f %.2f)", i, n.x, n.y,
                    n.z, f.normal.x, f.normal.y, f.normal.z);
      problems.push_back(buf);
    }
    // Upward faces are either ground people can stand on, or walls.
    if (n.y > 0.05 && n.y < minGround) {
      std::snprintf(buf, sizeof buf, "face %zu slopes %.1f degrees", i, std::acos(n.y) * 180 / M_PI);
      problems.push_back(buf);
    }
    const P3* corner[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k) {
      const P3& p = *corner[k];
      const P3& q = *corner[(k + 1) % 3];
      for (const FixedPoint& fp : fixedPoints()) {
        if (!fp.square) continue;
        double d = latticeDistance(p.x, p.z, q.x, q.z, fp.x, fp.z);
        if (d < 1e-3) {
          std::snprintf(buf, sizeof buf, "face %zu edge %d passes %.6f from a lattice point of %s", i, k, d, fp.name);
          problems.push_back(buf);
        }
      }
    }
  }
  // Faces of two materials in one plane fight for the depth buffer wherever they overlap.
  std::vector<PlaneFace> planeFaces;
  for (const BuildFace& f : town.faces) {
    PlaneFace pf{};
    for (int k = 0; k < 3; ++k) {
      const P3& p = town.vertices[f.v[k]].p;
      pf.p[k][0] = p.x, pf.p[k][1] = p.y, pf.p[k][2] = p.z;
    }
    pf.material = f.material;
    planeFaces.push_back(pf);
  }
  std::vector<CoplanarOverlap> overlaps = findCoplanarOverlaps(planeFaces, COPLANAR_TOLERANCE, COPLANAR_MIN_AREA);
  for (size_t k = 0; k < overlaps.size() && k < 10; ++k) {
    const CoplanarOverlap& o = overlaps[k];
    std::snprintf(buf, sizeof buf, "faces %d (%s) and %d (%s) lie in one plane and overlap by %.3f square units", o.a,
                  town.materials[town.faces[o.a].material].texture.c_str(), o.b,
                  town.materials[town.faces[o.b].material].texture.c_str(), o.area);
    problems.push_back(buf);
  }
  if (overlaps.size() > 10) {
    std::snprintf(buf, sizeof buf, "%zu pairs of faces of different materials overlap in one plane", overlaps.size());
    problems.push_back(buf);
  }
  return problems.size() == before;
}
