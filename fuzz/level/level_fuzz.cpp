// Damaged .x files through the level loader: decoded, checked, scaled, the
// collision structure built and queried, then unloaded. A refused file must
// leave an empty slot; an unloaded one must keep nothing of the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/data_files.h"
#include "readers/mesh_data.h"
#include "world/level.h"
#include "world/level_file.h"
#include "world/trace.h"

namespace {

char tempPath[64];

// Inputs whose first byte is odd go the whole way through loadLevel from a
// file; the rest are decoded in memory and loaded from the mesh.
int loadInput(const uint8_t* data, size_t size) {
  if (size > 0 && (data[0] & 1)) {
    FILE* f = std::fopen(tempPath, "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return loadLevel(tempPath, 0, LEVEL_SCALE);
  }
  MeshData mesh;
  return decodeXFile(data, size, mesh) && loadLevelMesh(mesh, KM_TEST_DATA "/world/", 0, LEVEL_SCALE);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::snprintf(tempPath, sizeof tempPath, "/tmp/km_level_fuzz_%d.x", static_cast<int>(getpid()));
  std::atexit([] { std::remove(tempPath); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Level& level = levelTable.slots[0];
  if (loadInput(data, size)) {
    // Queries across the level and through its corners.
    for (int i = 0; i < level.triangleCount && i < 64; ++i) {
      const Triangle& t = level.triangles[i];
      Vec3 above{t.p0.x, t.p0.y + 1000, t.p0.z}, below{t.p1.x, t.p1.y - 1000, t.p1.z};
      int triangle = -1;
      Vec3 point;
      if (traceSegment(0, above, below, &triangle, &point)) {
        if (triangle < 0 || triangle >= level.triangleCount) std::abort();
        // A face of zero area (normal (0, 0, 0)) is never the one hit.
        const Vec3& n = level.normals[triangle];
        if (n.x == 0 && n.y == 0 && n.z == 0) std::abort();
      }
      traceSegment(0, t.p2, t.p0, nullptr, nullptr);
    }
    unloadLevel(0);
    if (level.loaded || !levelSourceTable.slots[0].mesh.vertices.empty()) std::abort();
  } else if (level.loaded || !levelSourceTable.slots[0].mesh.vertices.empty()) {
    std::abort();
  }
  return 0;
}
