// Everything the game draws with, created once at start-up: the device (over
// the GL context ladder), the fixed device state, the 14 textures of
// `textureTable`, the four weapon and bullet meshes of `meshTable` and the one
// font `hudFont`. Slot numbers are fixed (base/slots.h); a slot that failed to load is empty
// (0) and what uses it is drawn untextured or not at all.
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

int createDevice();
// The state every frame draws with, set once by createDevice: the white
// material, the one light, ambient, depth, culling, filtering, blending and
// the alpha test.
void setFixedDeviceState();
void releaseDevice();
void createHudFont(int height);
void releaseHudFont();
int loadMesh(const char* path, int slot);
void releaseMeshes();
// Presents the frame; a lost device is reset. 0 when the reset failed (the
// box has said so and the caller ends the game), else 1.
int presentAndRecover();
