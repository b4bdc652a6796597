// The fixed slot numbers of the game's resources: textures, meshes and
// sounds. Every subsystem names a resource by its slot; what a slot holds is
// loaded once at start-up (a slot that failed to load is empty).
#pragma once

#include <cstdint>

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

enum SoundSlot : int32_t {
  SND_BANGEXP = 0,
  SND_HBREAK = 1,
  SND_HHIT = 2,
  SND_MG_BANG = 3,
  SND_WHIT1 = 4,
  SND_WHIT2 = 5,
  SOUND_SLOTS = 6,
};
