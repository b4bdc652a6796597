// A mesh decoded from a DirectX .x file into a plain CPU record: every Mesh of
// every Frame merged with its frame transforms, triangulated as fans, in vertex
// format 0x112 (position, normal, texture coordinate) with 16-bit indices, and
// one subset per material in material-list order. The vertex and index data
// stay writable here until the device uploads them (the level loader scales
// the positions in place first).
//
//   MeshData mesh;
//   if (loadXFile("./datlib/model/w_mg.x", mesh)) id = gfx->createMesh(mesh);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MeshVertex {  // 0x112
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

struct MeshSubset {
  uint32_t faceStart = 0;  // first face (triangle) of the subset
  uint32_t faceCount = 0;
};

struct MeshMaterial {
  float diffuse[4] = {1, 1, 1, 1};
  std::string textureFile;  // as written in the file, backslashes (a run of them) turned into one '/'; empty if none
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;        // three per face, faces ordered by subset
  std::vector<MeshSubset> subsets;      // one per material; one subset when the file has no material list
  std::vector<MeshMaterial> materials;  // same count as subsets
  uint32_t faceCount() const { return static_cast<uint32_t>(indices.size() / 3); }
};

// Parses a .x file held in memory (text or binary, plain or MSZIP-compressed).
// Returns 0 and leaves `out` as it was on any error, including a mesh that needs
// more than 65535 vertices.
int decodeXFile(const uint8_t* data, size_t size, MeshData& out);
// Reads a whole file (at most 64 MiB) and decodes it; where the exact path does
// not exist, a file whose name differs only in letter case is taken. Texture
// names are returned as written, for the caller to join and look up.
int loadXFile(const char* path, MeshData& out);
