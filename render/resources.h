// Everything the game draws with, created once at start-up: the device (over
// the GL context ladder), the fixed device state, the 14 textures of
// `textureTable`, the four weapon and bullet meshes of `meshTable` and the one
// font `hudFont`. Slot numbers are fixed (base/slots.h); a slot that failed to load is empty
// (0) and what uses it is drawn untextured or not at all.
#pragma once

#include <cstdint>

#include "base/slots.h"
#include "gfx/device.h"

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
