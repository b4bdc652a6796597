// What the game draws with, created once at start-up on the device
// (render/device_setup.h): the 14 textures of `textureTable`, the four weapon
// and bullet meshes of `meshTable` and the one font `hudFont`. Slot numbers are fixed (base/slots.h); a slot that
// failed to load is empty (0) and what uses it is drawn untextured or not at all.
#pragma once

#include <cstdint>

#include "base/slots.h"
#include "gfx/device.h"
#include "readers/file_read.h"

struct TextureTable {
  TextureId slots[TEXTURE_SLOTS];
};

struct MeshTable {
  MeshId meshes[MESH_SLOTS];
  uint32_t materialCounts[MESH_SLOTS];
};

// The people sheets (slots 1 to 3) are drawn with this many mip levels, the
// full picture and its halvings; every other texture gets a full chain.
constexpr uint32_t PEOPLE_SHEET_MIP_LEVELS = 3;

// The data files the loads of start-up could not use, each once with why:
// the state and reason the readers left (lastReadFailure), or the loader's own
// words where the file read and decoded but could not be used. Start-up names
// them; nothing else reads the table.
constexpr int UNUSABLE_FILE_SLOTS = 40;
struct UnusableFile {
  char path[256];
  ReadFailure failure;
};
struct UnusableFileTable {
  UnusableFile files[UNUSABLE_FILE_SLOTS];
  int count;
};
extern UnusableFileTable unusableFiles;
// Adds `path` with lastReadFailure(), or with `otherwise` as the reason of a
// readable file when the readers kept none. A path already held is not added again.
void noteUnusableFile(const char* path, const char* otherwise);

extern TextureTable textureTable;
extern MeshTable meshTable;
extern FontId hudFont;

// The 14 textures from their files, the people sheets last with their own
// mip count; a texture that does not load stays empty and is noted.
void loadTextures();
void releaseTextures();
void createHudFont(int height);
void releaseHudFont();
int loadMesh(const char* path, int slot);
void releaseMeshes();
