#include "shell/sound_binding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/data_files.h"
#include "base/game_state.h"
#include "effects/sound.h"
#include "platform/platform.h"
#include "readers/file_read.h"

namespace {

void* soundLibrary;  // not digested: the loaded library (null when none), a handle different in every run

// One line naming the library and why it cannot be used; nothing where the
// platform gives no reason (it did not try) or the file is missing, which
// start-up has said already. The loader's words often begin with the path: it
// is not said twice.
void reportUnusableLibrary(const char* what, const char* why) {
  char probe[8];
  if (!why || !*why || probeDataFile(SOUND_LIBRARY_FILE, probe, sizeof probe) != DATA_FILE_READABLE) return;
  const size_t pathLength = std::strlen(SOUND_LIBRARY_FILE);
  if (std::strncmp(why, SOUND_LIBRARY_FILE, pathLength) == 0 && std::strncmp(why + pathLength, ": ", 2) == 0)
    why += pathLength + 2;
  char line[768];
  std::snprintf(line, sizeof line, "cannot use data file %s: %s%s", SOUND_LIBRARY_FILE, what, why);
  platform->reportProblem(line);
}

template <typename F>
int findExport(void* library, const char* name, F* out, const char** missing) {
  *out = reinterpret_cast<F>(platform->findSymbol(library, name));
  if (!*out && !*missing) *missing = name;
  return *out != nullptr;
}

}  // namespace

int bindSoundLibrary() {
  void* library = platform->loadLibrary(SOUND_LIBRARY_FILE);
  if (!library) {
    reportUnusableLibrary("the sound library does not load: ", platform->libraryError());
    return 0;
  }
  SoundExports found{};
  const char* missing = nullptr;  // the first export not found
  int all =
      findExport(library, "DSinit", &found.DSinit, &missing) & findExport(library, "DSend", &found.DSend, &missing) &
      findExport(library, "DSload", &found.DSload, &missing) &
      findExport(library, "DSrelease", &found.DSrelease, &missing) &
      findExport(library, "DSplay", &found.DSplay, &missing) & findExport(library, "DSver", &found.DSver, &missing);
  if (!all) {
    char why[96];
    std::snprintf(why, sizeof why, "%s, one of the six functions the game calls", missing);
    platform->freeLibrary(library);
    reportUnusableLibrary("the sound library lacks ", why);
    return 0;
  }
  soundLibrary = library;
  soundExports = found;
  // The library's side of the window handle: the game's one window.
  void* window = reinterpret_cast<void*>(static_cast<intptr_t>(gameState.mainWindow));
  if (!soundExports.DSinit(window)) {
    unbindSoundLibrary();
    return 0;
  }
  soundExports.bound = 1;
  return 1;
}

void unbindSoundLibrary() {
  if (!soundLibrary) return;
  soundExports.DSend();
  platform->freeLibrary(soundLibrary);
  soundLibrary = nullptr;
  soundExports = SoundExports{};
}
