#include "shell/sound_binding.h"

#include <cstdint>

#include "base/data_files.h"
#include "base/game_state.h"
#include "effects/sound.h"
#include "platform/platform.h"

namespace {

void* soundLibrary;  // not digested: the loaded library (null when none), a handle different in every run

template <typename F>
int findExport(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(platform->findSymbol(library, name));
  return *out != nullptr;
}

}  // namespace

int bindSoundLibrary() {
  void* library = platform->loadLibrary(SOUND_LIBRARY_FILE);
  if (!library) return 0;
  SoundExports found{};
  int all = findExport(library, "DSinit", &found.DSinit) & findExport(library, "DSend", &found.DSend) &
            findExport(library, "DSload", &found.DSload) & findExport(library, "DSrelease", &found.DSrelease) &
            findExport(library, "DSplay", &found.DSplay) & findExport(library, "DSver", &found.DSver);
  if (!all) {
    platform->freeLibrary(library);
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
