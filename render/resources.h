// Everything the game draws with, created once at start-up: the device (over
// the GL context ladder), the fixed device state, the 14 textures of
// `textureTable`, the four weapon and bullet meshes of `meshTable` and the one
// font `hudFont`. Slot numbers are fixed; a slot that failed to load is empty
// (0) and what uses it is drawn untextured or not at all.
#pragma once

#include <cstdint>

#include "gfx/device.h"

enum TextureSlot : int32_t {
  TEX_TITLE = 0,
  TEX_PASSERBY1 = 1,
  TEX_PASSERBY2 = 2,
  TEX_PASSERBY3 = 3,
  TEX_BLOOD1 = 4,
  TEX_BLOOD2 = 5,
  TEX_MFLASH = 6,
  TEX_SHELLCASE = 7,
  TEX_REDLIGHT = 8,
  TEX_W_MG = 9,
  TEX_W_C4 = 10,
  TEX_SHOT = 11,
  TEX_SMOKE = 12,
  TEX_W_PRE = 13,
  TEXTURE_SLOTS = 14,
};

enum MeshSlot : int32_t {
  MESH_W_MG = 0,
  MESH_W_C4 = 1,
  MESH_SHOT = 2,
  MESH_W_PRE = 3,
  MESH_SLOTS = 4,
};

struct TextureTable {
  TextureId slots[TEXTURE_SLOTS];
};

struct MeshTable {
  MeshId meshes[MESH_SLOTS];
  uint32_t materialCounts[MESH_SLOTS];
};

extern TextureTable textureTable;
extern MeshTable meshTable;
extern FontId hudFont;

int createDevice();
// The state every frame draws with, set once by createDevice: the white
// material, the one light, ambient, depth, culling, filtering, blending and
// the alpha test.
void setFixedDeviceState();
void releaseDevice();
void createHudFont(int slot, int height);
void releaseHudFont();
int loadMesh(const char* path, int slot);
void releaseMeshes();
void presentAndRecover();
