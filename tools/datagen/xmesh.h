// Triangle meshes as the generator builds them, and their text .x form.
// Faces are added with their corners in clockwise order as seen from the side
// that shows, which is the winding the game culls by; each corner carries the
// face normal and a texture coordinate. Faces are written grouped by
// material, one Mesh in one Frame, with MeshNormals, MeshTextureCoords and a
// MeshMaterialList whose materials name their texture files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct P3 {
  double x, y, z;
};
struct UV {
  double u, v;
};

struct BuildVertex {
  P3 p, n;
  UV t;
};

struct BuildMaterial {
  std::string texture;  // file name next to the mesh; empty for none
  float diffuse[4] = {1, 1, 1, 1};
};

struct BuildFace {
  std::array<uint32_t, 3> v;
  int material;
  P3 normal;  // unit, from the winding
};

struct MeshBuild {
  std::vector<BuildVertex> vertices;
  std::vector<BuildFace> faces;
  std::vector<BuildMaterial> materials;

  // Triangle a, b, c (clockwise seen from its visible side).
  void tri(const P3& a, const P3& b, const P3& c, const UV& ta, const UV& tb, const UV& tc, int material);
  // Quad a, b, c, d in clockwise order, split along a-c.
  void quad(const P3& a, const P3& b, const P3& c, const P3& d, const UV& ta, const UV& tb, const UV& tc, const UV& td,
            int material);
  // The same quad split along b-d.
  void quadAlt(const P3& a, const P3& b, const P3& c, const P3& d, const UV& ta, const UV& tb, const UV& tc,
               const UV& td, int material);
  // A closed box from (x0, y0, z0) to (x1, y1, z1) with every face outward, texture 1 unit per `tile`.
  void box(const P3& lo, const P3& hi, double tile, int material);
};

// (b - a) x (c - b), the game's face normal before normalising.
P3 faceCross(const P3& a, const P3& b, const P3& c);
P3 normalized(const P3& v);

// Text .x with positions multiplied by `positionScale` (1/7 for the level).
std::string writeXText(const MeshBuild& mesh, const char* name, double positionScale);
// Rounds every position the way it is written and read back (world = float(file) * 7 for the level),
// so checks see the geometry the game will see.
void roundPositionsAsWritten(MeshBuild& mesh, double positionScale);
