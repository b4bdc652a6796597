#include "shell/startup.h"

#include <ctime>

#include "base/data_files.h"
#include "base/game_state.h"
#include "base/random.h"
#include "platform/platform.h"
#include "render/level_draw.h"
#include "render/resources.h"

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
  // Sound (the library and its six sounds) has its place here; this build has none.
  for (int slot = 0; slot < MESH_SLOTS; slot++) loadMesh(MESH_FILES[slot], slot);
  unloadLevel(LEVEL_SLOT);
  loadLevel(LEVEL_FILE, LEVEL_SLOT, LEVEL_SCALE);

  gameState.screen = SCREEN_TITLE;
  return 1;
}

void shutDown() {
  unloadLevel(LEVEL_SLOT);
  releaseMeshes();
  // Sound would be unbound here; this build has none.
  platform->endTimerPeriod(1);
  releaseHudFont();
  releaseDevice();
}
