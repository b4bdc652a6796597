#include "shell/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/data_files.h"
#include "base/game_state.h"
#include "base/random.h"
#include "effects/sound.h"
#include "platform/platform.h"
#include "readers/file_read.h"
#include "readers/mesh_data.h"
#include "readers/wave_check.h"
#include "render/device_setup.h"
#include "render/level_draw.h"
#include "render/resources.h"
#include "shell/sound_binding.h"

namespace {

constexpr int LEVEL_SLOT = 0;
constexpr int HUD_FONT_HEIGHT = 20;

// One report line for a data file, how it stands and why.
void reportDataFile(const char* path, DataFileState state, const char* reason) {
  char line[512];
  if (state == DATA_FILE_MISSING)
    std::snprintf(line, sizeof line, "missing data file %s", path);
  else if (state == DATA_FILE_NOT_REGULAR)
    std::snprintf(line, sizeof line, "data file %s is not a regular file", path);
  else if (state == DATA_FILE_UNREADABLE)
    std::snprintf(line, sizeof line, "cannot read data file %s: %s", path, reason);
  else
    std::snprintf(line, sizeof line, "cannot use data file %s: %s", path, reason);
  platform->reportProblem(line);
}

// One report line for a data file that will not be read; nothing for one that will.
void reportDataFile(const char* path) {
  char reason[128] = "";
  const DataFileState state = probeDataFile(path, reason, sizeof reason);
  if (state != DATA_FILE_READABLE) reportDataFile(path, state, reason);
}

// 1 for the files reportMissingData looks at before anything loads.
bool probedFirst(const char* path) {
  for (const char* file : TEXTURE_FILES)
    if (std::strcmp(file, path) == 0) return true;
  for (const char* file : MESH_FILES)
    if (std::strcmp(file, path) == 0) return true;
  for (const char* file : SOUND_FILES)
    if (std::strcmp(file, path) == 0) return true;
  return std::strcmp(path, SOUND_LIBRARY_FILE) == 0 || std::strcmp(path, LEVEL_FILE) == 0;
}

// Names the files the loads could not use and that were not named before
// they ran: those that are there but do not decode or do not fit, and the
// level's textures, which are known only once the level is read.
void reportUnusableFiles() {
  for (int i = 0; i < unusableFiles.count; ++i) {
    const UnusableFile& file = unusableFiles.files[i];
    if (file.failure.state != DATA_FILE_READABLE && probedFirst(file.path)) continue;
    reportDataFile(file.path, file.failure.state, file.failure.reason);
  }
  unusableFiles.count = 0;
}

// Says once what the game will not find, so that a wrong folder or a lost
// file is not left to guessing (the game goes on either way): without the
// data folder one line naming the working directory and how to start the
// game, otherwise one line per data file that is missing or cannot be read.
// The level's own textures are named once the level is loaded (its file
// names them). Nothing when everything is there.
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
}

// Loads the six sounds into their slots; a sound the library refuses is
// named with what is wrong with the file.
void loadSounds() {
  for (int slot = 0; slot < SOUND_SLOTS; slot++) {
    if (soundExports.DSload(SOUND_FILES[slot], slot, SOUND_VOICES)) continue;
    // Nothing found wrong with the file: the library's refusal is all there is to say.
    if (describeWaveProblem(SOUND_FILES[slot])) clearReadFailure();
    noteUnusableFile(SOUND_FILES[slot], "the sound library does not load it");
  }
}

}  // namespace

int startUp() {
  seedRandom(static_cast<uint32_t>(std::time(nullptr)));
  reportMissingData();

  // The device is the one thing the game cannot do without.
  unusableFiles.count = 0;
  if (!createDevice()) {
    releaseDevice();
    return 0;
  }
  reportUnusableFiles();
  createHudFont(HUD_FONT_HEIGHT);
  // The frame pacing sleeps to the millisecond.
  platform->beginTimerPeriod(1);
  // Without the library the game runs silent; a sound that does not load leaves its slot silent.
  if (bindSoundLibrary()) loadSounds();
  reportUnusableFiles();
  for (int slot = 0; slot < MESH_SLOTS; slot++) loadMesh(MESH_FILES[slot], slot);
  unloadDrawnLevel(LEVEL_SLOT);
  loadDrawnLevel(LEVEL_FILE, LEVEL_SLOT, LEVEL_SCALE);
  reportUnusableFiles();

  gameState.screen = SCREEN_TITLE;
  return 1;
}

void shutDown() {
  unloadDrawnLevel(LEVEL_SLOT);
  releaseMeshes();
  unbindSoundLibrary();
  platform->endTimerPeriod(1);
  releaseHudFont();
  releaseDevice();
}
