/*
 * Builds a flat-shaded triangle mesh and turns it into DirectX .x text. Quads and boxes all reduce
 * to single triangles, each carrying its own three vertices and a normal taken from its winding,
 * so corner order decides which way a face points. The writer regroups the faces by material and
 * scales positions as it prints them. A separate pass puts a mesh's positions through the same
 * print and a read back to float, so that later code can work on the rounded coordinates.
 */
#include "tools/datagen/xmesh.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// The second edge starts at b, not a, which gives the same cross product as (b - a) x (c - a). Its
// length is twice the triangle's area. Corners (0,0,1), (1,0,1), (1,0,0) give (0,1,0), facing up.
P3 faceCross(const P3& a, const P3& b, const P3& c) {
  P3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - b.x, c.y - b.y, c.z - b.z};
  return P3{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
}

// A zero-length vector, as from a triangle with no area, comes back as zero instead of dividing by
// zero.
P3 normalized(const P3& v) {
  double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? P3{v.x / l, v.y / l, v.z / l} : P3{0, 0, 0};
}

void MeshBuild::tri(const P3& a, const P3& b, const P3& c, const UV& ta, const UV& tb, const UV& tc, int material) {
  P3 n = normalized(faceCross(a, b, c));
  // Taken before the pushes, so it is the index of the first new vertex.
  uint32_t base = static_cast<uint32_t>(vertices.size());
  vertices.push_back({a, n, ta});
  vertices.push_back({b, n, tb});
  vertices.push_back({c, n, tc});
  faces.push_back({{base, base + 1, base + 2}, material, n});
}

// Splits along a-c and keeps the winding. When the four corners are not in one plane, the choice
// of diagonal changes the surface.
void MeshBuild::quad(const P3& a, const P3& b, const P3& c, const P3& d, const UV& ta, const UV& tb, const UV& tc,
                     const UV& td, int material) {
  tri(a, b, c, ta, tb, tc, material);
  tri(a, c, d, ta, tc, td, material);
}

// Same corners and winding as quad, but split along b-d.
void MeshBuild::quadAlt(const P3& a, const P3& b, const P3& c, const P3& d, const UV& ta, const UV& tb, const UV& tc,
                        const UV& td, int material) {
  tri(a, b, d, ta, tb, td, material);
  tri(b, c, d, tb, tc, td, material);
}

// lo must be below hi on every axis, since swapping one turns the faces inside out. tile is the
// world length of one texture repeat and must not be zero: a side of 8 with tile 4 runs from 0 to
// 2.
void MeshBuild::box(const P3& lo, const P3& hi, double tile, int m) {
  double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  double sx = (x1 - x0) / tile, sy = (y1 - y0) / tile, sz = (z1 - z0) / tile;
  // Seen from outside each face, corners go clockwise: top-left, top-right, bottom-right, bottom-left.
  quad({x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}, {0, 0}, {sx, 0}, {sx, sy}, {0, sy}, m);  // -z
  quad({x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}, {0, 0}, {sx, 0}, {sx, sy}, {0, sy}, m);  // +z
  quad({x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {0, 0}, {sz, 0}, {sz, sy}, {0, sy}, m);  // -x
  quad({x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}, {0, 0}, {sz, 0}, {sz, sy}, {0, sy}, m);  // +x
  quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, {0, 0}, {sx, 0}, {sx, sz}, {0, sz}, m);  // +y
  quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, 0}, {sx, 0}, {sx, sz}, {0, sz}, m);  // -y
}

// fmt must take three doubles and then a string, in that order; text beyond 127 characters is cut
// off.
static void appendf(std::string& s, const char* fmt, double a, double b, double c, const char* end) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, end);
  s += buf;
}

// 5e-7 is half of the sixth decimal, so values below it would print as zero anyway.
static double clean(double v) { return std::fabs(v) < 5e-7 ? 0.0 : v; }  // no "-0.000000"

std::string writeXText(const MeshBuild& mesh, const char* name, double scale) {
  std::string s = "xof 0303txt 0032\n\n";
  s += "Frame ";
  s += name;
  // The frame matrix is the identity, so scale reaches the file only through the vertex positions.
  s += " {\n FrameTransformMatrix {\n  1.000000,0.000000,0.000000,0.000000,\n  0.000000,1.000000,0.000000,0.000000,\n"
       "  0.000000,0.000000,1.000000,0.000000,\n  0.000000,0.000000,0.000000,1.000000;;\n }\n";
  s += " Mesh ";
  s += name;
  s += "Mesh {\n";
  // Faces in material order; vertices in the order the faces use them.
  std::vector<uint32_t> order;
  // One pass per material keeps the original order within each group. A face whose material index
  // is outside the list is left out of the file, and the counts below follow order, not
  // mesh.faces.
  for (size_t m = 0; m < mesh.materials.size(); ++m)
    for (size_t f = 0; f < mesh.faces.size(); ++f)
      if (mesh.faces[f].material == static_cast<int>(m)) order.push_back(static_cast<uint32_t>(f));
  size_t nv = order.size() * 3;
  char buf[160];
  std::snprintf(buf, sizeof buf, "  %zu;\n", nv);
  s += buf;
  for (size_t i = 0; i < order.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const P3& p = mesh.vertices[mesh.faces[order[i]].v[k]].p;
      // The final entry closes the list with a second semicolon; the others end in a comma.
      bool last = i + 1 == order.size() && k == 2;
      appendf(s, "  %.6f;%.6f;%.6f;%s\n", clean(p.x * scale), clean(p.y * scale), clean(p.z * scale), last ? ";" : ",");
    }
  std::snprintf(buf, sizeof buf, "  %zu;\n", order.size());
  s += buf;
  // Vertices are written out face by face, so face i always uses 3i to 3i + 2: face 2 gives 6,7,8.
  // Normals are written in the same sequence, so the same list serves both.
  auto faceList = [&]() {
    for (size_t i = 0; i < order.size(); ++i) {
      std::snprintf(buf, sizeof buf, "  3;%zu,%zu,%zu;%s\n", 3 * i, 3 * i + 1, 3 * i + 2,
                    i + 1 == order.size() ? ";" : ",");
      s += buf;
    }
  };
  faceList();
  s += "  MeshNormals {\n";
  std::snprintf(buf, sizeof buf, "  %zu;\n", nv);
  s += buf;
  for (size_t i = 0; i < order.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      // Normals are directions and stay unscaled.
      const P3& n = mesh.vertices[mesh.faces[order[i]].v[k]].n;
      bool last = i + 1 == order.size() && k == 2;
      appendf(s, "  %.6f;%.6f;%.6f;%s\n", clean(n.x), clean(n.y), clean(n.z), last ? ";" : ",");
    }
  std::snprintf(buf, sizeof buf, "  %zu;\n", order.size());
  s += buf;
  faceList();
  s += "  }\n  MeshTextureCoords {\n";
  std::snprintf(buf, sizeof buf, "  %zu;\n", nv);
  s += buf;
  for (size_t i = 0; i < order.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const UV& t = mesh.vertices[mesh.faces[order[i]].v[k]].t;
      bool last = i + 1 == order.size() && k == 2;
      std::snprintf(buf, sizeof buf, "  %.6f;%.6f;%s\n", clean(t.u), clean(t.v), last ? ";" : ",");
      s += buf;
    }
  s += "  }\n  MeshMaterialList {\n";
  // The material count comes first, then the face count, then one material index per face in the
  // order written above.
  std::snprintf(buf, sizeof buf, "  %zu;\n  %zu;\n", mesh.materials.size(), order.size());
  s += buf;
  for (size_t i = 0; i < order.size(); ++i) {
    std::snprintf(buf, sizeof buf, "  %d%s\n", mesh.faces[order[i]].material, i + 1 == order.size() ? ";" : ",");
    s += buf;
  }
  for (size_t m = 0; m < mesh.materials.size(); ++m) {
    const BuildMaterial& mat = mesh.materials[m];
    std::snprintf(buf, sizeof buf, "   Material Material%zu {\n    %.6f;%.6f;%.6f;%.6f;;\n", m, mat.diffuse[0],
                  mat.diffuse[1], mat.diffuse[2], mat.diffuse[3]);
    s += buf;
    // Specular power, specular colour and emissive colour, all zero.
    s += "    0.000000;\n    0.000000;0.000000;0.000000;;\n    0.000000;0.000000;0.000000;;\n";
    if (!mat.texture.empty()) {
      s += "    TextureFilename {\n     \"";
      s += mat.texture;
      s += "\";\n    }\n";
    }
    s += "   }\n";
  }
  s += "  }\n }\n}\n";
  return s;
}

// scale must be nonzero and match the one given to writeXText, or the rounding differs from the
// file's. With scale 0.1, 12.3456789 prints as 1.234568 and returns as about 12.34568. Normals and
// texture coordinates stay as they were.
void roundPositionsAsWritten(MeshBuild& mesh, double scale) {
  char buf[64];
  auto r = [&](double v) {
    std::snprintf(buf, sizeof buf, "%.6f", clean(v * scale));
    float f = std::strtof(buf, nullptr);
    // The casts keep the division by scale in float precision too, not just the parsed number.
    return static_cast<double>(static_cast<float>(f * static_cast<float>(1.0 / scale)));
  };
  for (BuildVertex& v : mesh.vertices) v.p = P3{r(v.p.x), r(v.p.y), r(v.p.z)};
}
