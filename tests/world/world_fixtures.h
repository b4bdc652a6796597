// Small levels built in memory for the world tests and the trace benchmark:
// a mesh from a list of triangles, and a town-like level of about 1000
// triangles (a ground grid, a sunken canal, box houses with flat and pitched
// roofs, ramps).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "readers/mesh_data.h"
#include "world/level.h"

// One subset per material; triangle i is face i.
inline MeshData meshFromTriangles(const std::vector<Triangle>& triangles, int materials = 1) {
  MeshData mesh;
  for (const Triangle& t : triangles) {
    for (const Vec3* p : {&t.p0, &t.p1, &t.p2}) {
      mesh.indices.push_back(static_cast<uint16_t>(mesh.vertices.size()));
      mesh.vertices.push_back({p->x, p->y, p->z, 0, 1, 0, 0, 0});
    }
  }
  uint32_t faces = static_cast<uint32_t>(triangles.size());
  for (int m = 0; m < materials; ++m) {
    uint32_t start = faces * m / materials, end = faces * (m + 1) / materials;
    mesh.subsets.push_back({start, end - start});
    mesh.materials.push_back({});
  }
  return mesh;
}

// Builds the triangles unscaled into slot 0 (its geometry only; nothing is drawn).
inline int loadTriangles(const std::vector<Triangle>& triangles) {
  clearLevel(0);
  MeshData mesh = meshFromTriangles(triangles);
  return scaleLevelMesh(mesh, 1.0f) && buildLevel(mesh, 0);
}

// The triangle with its corners put in the order that gives it the normal
// whose direction has a positive dot product with `toward`.
inline Triangle facing(Triangle t, Vec3 toward) {
  const Vec3 e1{t.p1.x - t.p0.x, t.p1.y - t.p0.y, t.p1.z - t.p0.z};
  const Vec3 e2{t.p2.x - t.p1.x, t.p2.y - t.p1.y, t.p2.z - t.p1.z};
  const Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  if (n.x * toward.x + n.y * toward.y + n.z * toward.z < 0) {
    const Vec3 p1 = t.p1;
    t.p1 = t.p2;
    t.p2 = p1;
  }
  return t;
}

// A level triangle at height y over the corners (x, z) given, facing up.
inline Triangle flatTriangle(float y, float x0, float z0, float x1, float z1, float x2, float z2) {
  return facing({{x0, y, z0}, {x1, y, z1}, {x2, y, z2}}, {0, 1, 0});
}

// Flat ground at height y where x + z < edge, one triangle whose other edges
// lie 1000 beyond the town: the default edge is far away too, so no probe
// of the town's placement squares runs along an edge (where it would fall
// through).
inline Triangle groundBelow(float y, float edge = 2000.0f) {
  return flatTriangle(y, -1000.0f, -1000.0f, -1000.0f, edge + 1000.0f, edge + 1000.0f, -1000.0f);
}

// Two triangles of the quad a, b, c, d (in order around it).
inline void addQuad(std::vector<Triangle>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  out.push_back({a, b, c});
  out.push_back({a, c, d});
}

inline std::vector<Triangle> townTriangles(uint32_t seed = 7) {
  std::vector<Triangle> out;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Ground: 12 x 12 quads of 60 units around the origin; one row sunk as a canal.
  const float cell = 60.0f;
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      float x0 = (i - 6) * cell, z0 = (j - 6) * cell;
      float y = (j == 9) ? -3.0f : 0.0f;
      addQuad(out, {x0, y, z0}, {x0, y, z0 + cell}, {x0 + cell, y, z0 + cell}, {x0 + cell, y, z0});
    }
  }
  // Houses: four walls and a flat or pitched roof.
  for (int h = 0; h < 70; ++h) {
    float cx = (unit(rng) - 0.5f) * 680.0f, cz = (unit(rng) - 0.5f) * 680.0f;
    float w = 8 + unit(rng) * 25, d = 8 + unit(rng) * 25, top = 6 + unit(rng) * 40;
    float x0 = cx - w, x1 = cx + w, z0 = cz - d, z1 = cz + d;
    addQuad(out, {x0, 0, z0}, {x0, top, z0}, {x1, top, z0}, {x1, 0, z0});
    addQuad(out, {x1, 0, z0}, {x1, top, z0}, {x1, top, z1}, {x1, 0, z1});
    addQuad(out, {x1, 0, z1}, {x1, top, z1}, {x0, top, z1}, {x0, 0, z1});
    addQuad(out, {x0, 0, z1}, {x0, top, z1}, {x0, top, z0}, {x0, 0, z0});
    if (h % 3 == 0) {
      float ridge = top + 4 + unit(rng) * 8;
      out.push_back({{x0, top, z0}, {cx, ridge, z0}, {x1, top, z0}});
      out.push_back({{x1, top, z1}, {cx, ridge, z1}, {x0, top, z1}});
    } else {
      addQuad(out, {x0, top, z0}, {x0, top, z1}, {x1, top, z1}, {x1, top, z0});
    }
  }
  // Ramps down into the canal and up onto roofs, to fill up to 1000.
  while (out.size() < 1000) {
    float x = (unit(rng) - 0.5f) * 700.0f, z = (unit(rng) - 0.5f) * 700.0f, rise = unit(rng) * 20 - 5;
    out.push_back({{x, 0, z}, {x + 10, rise, z + 3}, {x + 2, rise, z + 12}});
  }
  return out;
}
