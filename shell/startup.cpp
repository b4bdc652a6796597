#include "shell/startup.h"

#include <ctime>

#include "platform/platform.h"
#include "render/resources.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "world/level.h"

namespace {

// Mesh files in slot order.
const char* const MESH_PATHS[MESH_SLOTS] = {
    "./datlib/model/w_mg.x",
    "./datlib/model/w_c4.x",
    "./datlib/model/shot.x",
    "./datlib/model/w_pre.x",
};

const char* const LEVEL_PATH = "./datlib/map/kmr_vob_map0.x";
constexpr int LEVEL_SLOT = 0;
constexpr float LEVEL_SCALE = 7.0f;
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
  for (int slot = 0; slot < MESH_SLOTS; slot++) loadMesh(MESH_PATHS[slot], slot);
  unloadLevel(LEVEL_SLOT);
  loadLevel(LEVEL_PATH, LEVEL_SLOT, LEVEL_SCALE);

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
