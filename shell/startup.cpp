#include "shell/startup.h"

#include <ctime>

#include "base/data_files.h"
#include "base/game_state.h"
#include "base/random.h"
#include "effects/sound.h"
#include "platform/platform.h"
#include "render/level_draw.h"
#include "render/resources.h"
#include "shell/sound_binding.h"

namespace {

constexpr int LEVEL_SLOT = 0;
constexpr int HUD_FONT_HEIGHT = 20;

}  // namespace

int startUp() {
  seedRandom(static_cast<uint32_t>(std::time(nullptr)));

  // The device is the one thing the game cannot do without.
  if (!createDevice()) {
    releaseDevice();
    return 0;
  }
  createHudFont(0, HUD_FONT_HEIGHT);
  // The frame pacing sleeps to the millisecond.
  platform->beginTimerPeriod(1);
  // Without the library the game runs silent; a sound that does not load leaves its slot silent.
  if (bindSoundLibrary()) {
    for (int slot = 0; slot < SOUND_SLOTS; slot++) soundExports.DSload(SOUND_FILES[slot], slot, SOUND_VOICES);
  }
  for (int slot = 0; slot < MESH_SLOTS; slot++) loadMesh(MESH_FILES[slot], slot);
  unloadLevel(LEVEL_SLOT);
  loadLevel(LEVEL_FILE, LEVEL_SLOT, LEVEL_SCALE);

  gameState.screen = SCREEN_TITLE;
  return 1;
}

void shutDown() {
  unloadLevel(LEVEL_SLOT);
  releaseMeshes();
  unbindSoundLibrary();
  platform->endTimerPeriod(1);
  releaseHudFont();
  releaseDevice();
}
