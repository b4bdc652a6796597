#include "effects/sound.h"

#include <cmath>

#include "base/camera.h"

SoundExports soundExports;  // not digested: the sound library's addresses, different in every run; sound steers nothing

void playSoundAt(Vec3 pos, float range, int volume, int slot) {
  if (!soundExports.bound) return;
  float dx = pos.x - camera.eye.x, dy = pos.y - camera.eye.y, dz = pos.z - camera.eye.z;
  float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Nothing plays at or beyond the range (nor for a range that is no number).
  if (!(d < range)) return;
  int v = d == 0.0f ? volume : static_cast<int>((1.0f - d / range) * static_cast<float>(volume));
  soundExports.DSplay(slot, v, 0);
}
