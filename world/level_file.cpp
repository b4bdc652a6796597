/*
 * Turns a level file into a loaded slot: the file is decoded, its mesh scaled and built into
 * levelTable, and only then is the mesh moved into levelSourceTable. A slot must be unloaded
 * before it can be filled again.
 */
#include "world/level_file.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "readers/file_read.h"

LevelSourceTable levelSourceTable;  // not digested: the decoded level file, read once at start-up

namespace {

bool validSlot(int slot) { return slot >= 0 && slot < LEVEL_SLOTS; }

}  // namespace

int loadLevel(const char* path, int slot, float scale) {
  if (!validSlot(slot) || !path) return 0;
  if (levelTable.slots[slot].loaded) return 0;
  // A 255-character path passes and 256 is refused, leaving room for the terminator.
  if (std::strlen(path) >= LEVEL_PATH_CAPACITY)
    return failRead("its path is longer than %zu characters", LEVEL_PATH_CAPACITY - 1);
  MeshData mesh;
  if (!loadXFile(path, mesh)) return 0;
  char directory[LEVEL_PATH_CAPACITY];
  splitPath(path, nullptr, 0, directory, sizeof directory);
  if (loadLevelMesh(mesh, directory, slot, scale)) return 1;
  clearReadFailure();
  return failRead("a level the game cannot hold (too many triangles, or a vertex out of range)");
}

int loadLevelMesh(MeshData& mesh, const char* directory, int slot, float scale) {
  if (!validSlot(slot) || !directory) return 0;
  if (levelTable.slots[slot].loaded) return 0;
  if (std::strlen(directory) >= LEVEL_PATH_CAPACITY) return 0;
  // Scaling works in place, so a mesh refused here may be partly scaled and must not be retried.
  if (!scaleLevelMesh(mesh, scale)) return 0;
  if (!buildLevel(mesh, slot)) return 0;
  LevelSource& source = levelSourceTable.slots[slot];
  // Moved only after the build has read it; a refused mesh stays with the caller.
  source.mesh = std::move(mesh);
  std::snprintf(source.directory, sizeof source.directory, "%s", directory);
  return 1;
}

void unloadLevel(int slot) {
  if (!validSlot(slot)) return;
  levelSourceTable.slots[slot].mesh = MeshData{};
  levelSourceTable.slots[slot].directory[0] = '\0';
  clearLevel(slot);
}
