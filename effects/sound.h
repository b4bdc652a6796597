// Sound cues: every sound of the game is played through `playSoundAt`, at a
// volume that falls off linearly with the distance from the camera's eye and
// not at all from the cue's range on. The sound library is reached through
// the six function addresses of `soundExports`, which the shell fills when it
// binds the library at start-up and clears when it unbinds it; while the game
// is not bound every cue is silent.
//
//   playSoundAt(muzzle, 50.0f, 80, SND_MG_BANG);
#pragma once

#include <cstdint>

#include "base/vec3.h"

// Voices each of the game's sounds is loaded with.
constexpr int SOUND_VOICES = 4;

// The sound library's exports, by their own names.
struct SoundExports {
  int (*DSinit)(void* window);
  void (*DSend)();
  int (*DSload)(const char* path, int slot, int voices);
  void (*DSrelease)(int slot);
  void (*DSplay)(int slot, int volume, int pan);
  const char* (*DSver)();
  int32_t bound;  // 1 when the library is loaded, all six were found and DSinit succeeded
};

extern SoundExports soundExports;

// Plays `slot` for a sound at `pos` heard within `range` world units of the
// camera's eye, at `volume` (0..100) there, falling to 0 at the range, centred.
void playSoundAt(Vec3 pos, float range, int volume, int slot);
