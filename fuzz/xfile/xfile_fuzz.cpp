// Feeds arbitrary bytes to the .x reader and checks what it gives back: every
// index names a vertex and the subsets tile the faces.
#include <cstdlib>

#include "readers/mesh_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MeshData mesh;
  if (!decodeXFile(data, size, mesh)) return 0;
  if (mesh.vertices.empty() || mesh.vertices.size() > 65535 || mesh.indices.size() % 3 != 0) std::abort();
  for (uint16_t i : mesh.indices)
    if (i >= mesh.vertices.size()) std::abort();
  if (mesh.subsets.size() != mesh.materials.size()) std::abort();
  uint32_t next = 0;
  for (const MeshSubset& s : mesh.subsets) {
    if (s.faceStart != next) std::abort();
    next += s.faceCount;
  }
  if (next != mesh.faceCount()) std::abort();
  return 0;
}
