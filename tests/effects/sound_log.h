// The sound cues a test provoked, heard through the game's own binding: a
// stand-in for the library's DSplay is installed as the bound export and
// keeps every (slot, volume) it is asked to play, in order.
#pragma once

#include <cstring>
#include <vector>

#include "effects/sound.h"

struct PlayedSound {
  int slot;
  int volume;
};

inline std::vector<PlayedSound>& playedSounds() {
  static std::vector<PlayedSound> played;
  return played;
}

inline void recordPlay(int slot, int volume, int /*pan*/) { playedSounds().push_back({slot, volume}); }

// Binds the recorder in place of the library; unbindSoundLog undoes it.
inline void bindSoundLog() {
  std::memset(&soundExports, 0, sizeof soundExports);
  soundExports.DSplay = recordPlay;
  soundExports.bound = 1;
  playedSounds().clear();
}

inline void unbindSoundLog() {
  std::memset(&soundExports, 0, sizeof soundExports);
  playedSounds().clear();
}

inline int soundsOfSlot(int slot) {
  int n = 0;
  for (const PlayedSound& s : playedSounds()) n += s.slot == slot;
  return n;
}
