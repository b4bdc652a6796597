#include "shell/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "base/data_files.h"
#include "base/game_state.h"
#include "base/random.h"
#include "effects/sound.h"
#include "platform/platform.h"
#include "readers/file_read.h"
#include "readers/mesh_data.h"
#include "render/level_draw.h"
#include "render/resources.h"
#include "shell/sound_binding.h"

namespace {

constexpr int LEVEL_SLOT = 0;
constexpr int HUD_FONT_HEIGHT = 20;

// One report line for a data file that will not be read; nothing for one that will.
void reportDataFile(const std::string& path) {
  char reason[128] = "";
  const DataFileState state = probeDataFile(path.c_str(), reason, sizeof reason);
  if (state == DATA_FILE_READABLE) return;
  char line[512];
  if (state == DATA_FILE_MISSING)
    std::snprintf(line, sizeof line, "missing data file %s", path.c_str());
  else if (state == DATA_FILE_NOT_REGULAR)
    std::snprintf(line, sizeof line, "data file %s is not a regular file", path.c_str());
  else
    std::snprintf(line, sizeof line, "cannot read data file %s: %s", path.c_str(), reason);
  platform->reportProblem(line);
}

// Says once what the game will not find, so that a wrong folder or a lost
// file is not left to guessing (the game goes on either way): without the
// data folder one line naming the working directory and how to start the
// game, otherwise one line per data file that is missing or cannot be read,
// the level's own textures included. Nothing when everything is there.
void reportMissingData() {
  char folder[16];
  std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(DATA_FOLDER_LENGTH - 1), DATA_FOLDER);
  struct stat st;
  char found[256];
  const bool present =
      (stat(folder, &st) == 0 && S_ISDIR(st.st_mode)) ||
      (findFileIgnoringCase(folder, found, sizeof found) && stat(found, &st) == 0 && S_ISDIR(st.st_mode));
  if (!present) {
    char cwd[1024];
    if (!getcwd(cwd, sizeof cwd)) std::snprintf(cwd, sizeof cwd, "%s", "the working directory");
    char line[1400];
    std::snprintf(line, sizeof line,
                  "no datlib folder in %s: start the game from the folder that holds it "
                  "(build/release/run after a build, as scripts/play does)",
                  cwd);
    platform->reportProblem(line);
    return;
  }
  for (const char* file : TEXTURE_FILES) reportDataFile(file);
  for (const char* file : MESH_FILES) reportDataFile(file);
  for (const char* file : SOUND_FILES) reportDataFile(file);
  reportDataFile(SOUND_LIBRARY_FILE);
  reportDataFile(LEVEL_FILE);
  MeshData level;
  char directory[LEVEL_PATH_CAPACITY];
  if (!loadXFile(LEVEL_FILE, level) || !splitPath(LEVEL_FILE, nullptr, 0, directory, sizeof directory)) return;
  for (size_t i = 0; i < level.materials.size(); ++i) {
    const std::string& texture = level.materials[i].textureFile;
    bool named = false;  // report each texture once however many materials use it
    for (size_t j = 0; j < i; ++j) named = named || level.materials[j].textureFile == texture;
    if (!texture.empty() && !named) reportDataFile(directory + texture);
  }
}

}  // namespace

int startUp() {
  seedRandom(static_cast<uint32_t>(std::time(nullptr)));
  reportMissingData();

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
