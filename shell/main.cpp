// The program: the SDL platform and the OpenGL device, one window, start-up,
// the message loop and shutdown. No command line and no configuration. The
// window and the GL driver go with the process.
#include "gfx/device.h"
#include "platform/platform.h"
#include "shell/frame.h"
#include "shell/startup.h"

int main() {
  platform = sdlPlatform();
  gfx = glDevice();
  createMainWindow();
  // A start-up that failed has shown why and released what it made; the
  // program reports the failure in its exit status.
  if (!startUp()) return 1;
  runMessageLoop();
  shutDown();
  return 0;
}
