/*
 * Sizes a file by seeking to its end, then loads it in one read.
 */
#include "gfx/file_read.h"

#include <cstdio>

#include "gfx/mesh_data.h"

int readWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  if (!path) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    char found[4096];
    if (!findFileIgnoringCase(path, found, sizeof found)) return 0;
    f = std::fopen(found, "rb");
    if (!f) return 0;
  }
  int ok = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long len = std::ftell(f);
    // ftell gives -1 on failure; the limit is checked before allocating.
    if (len >= 0 && size_t(len) <= MAX_FILE_BYTES && std::fseek(f, 0, SEEK_SET) == 0) {
      bytes.resize(size_t(len));
      // An empty file succeeds (0 == 0); a short read fails with bytes already resized.
      ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
  }
  std::fclose(f);
  return ok;
}
