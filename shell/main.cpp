// The program: the SDL platform and the OpenGL device, one window, start-up,
// the message loop and shutdown. Without arguments it plays live; the
// command line (shell/command_line.h) can play or record a key script, time
// a playback, take pictures of chosen frames and print the digest of the
// game's tables at exit. Everything it names is checked before any window
// opens. The window and the GL driver go with the process.
#include <cstdio>

#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "platform/platform.h"
#include "render/hud.h"
#include "shell/command_line.h"
#include "shell/demo.h"
#include "shell/frame.h"
#include "shell/settings.h"
#include "shell/startup.h"

namespace {

int readScene(uint32_t* argb) { return glDeviceReadPixels(0, 0, SHOT_WIDTH, SHOT_HEIGHT, argb); }

}  // namespace

int main(int argc, char** argv) {
  CommandLine command;
  char error[1200];
  int usage = 0;
  switch (parseCommandLine(argc, argv, command, error, sizeof error, &usage)) {
    case COMMAND_HELP:
      std::fputs(COMMAND_HELP_TEXT, stdout);
      return 0;
    case COMMAND_VERSION:
      std::printf("kestrelmoor %s\n", VERSION_TEXT);
      return 0;
    case COMMAND_REFUSED:
      std::fprintf(stderr, "kestrelmoor: %s\n%s", error, usage ? COMMAND_USAGE : "");
      return 2;
    case COMMAND_RUN:
      break;
  }
  if (!prepareDemo(command, error, sizeof error)) {
    std::fprintf(stderr, "kestrelmoor: %s\n", error);
    return 2;
  }
  platform = demoPlatform(sdlPlatform());
  gfx = glDevice();
  setDemoSceneReader(readScene);
  loadSettings();
  // The command line's window is this run's; the file keeps it only once a setting changes.
  if (command.fullscreen) settings.fullscreen = 1;
  if (command.windowWidth) {
    settings.windowWidth = command.windowWidth;
    settings.windowHeight = command.windowHeight;
  }
  createMainWindow();
  // A start-up that failed has shown why and released what it made; the
  // program reports the failure in its exit status.
  if (!startUp()) {
    abandonDemo();
    return 1;
  }
  startDemo();
  if (demoHasFrames()) runMessageLoop();
  const int finished = finishDemo();
  shutDown();
  return finished ? 0 : 1;
}
