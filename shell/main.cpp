// The program: the SDL platform and the OpenGL device, one window, start-up,
// the message loop and shutdown. No configuration; the command line takes
// only --help and --version, which answer and end the program. The window
// and the GL driver go with the process.
#include <cstdio>
#include <cstring>

#include "gfx/device.h"
#include "platform/platform.h"
#include "render/hud.h"
#include "shell/frame.h"
#include "shell/startup.h"

namespace {

const char USAGE[] =
    "usage: kestrelmoor [--help | --version]\n"
    "Takes no other arguments: run it in the folder that holds datlib (build/release/run after a build).\n";

// -1 to play; otherwise the exit status after answering the command line.
int answerCommandLine(int argc, char** argv) {
  if (argc <= 1) return -1;
  const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
  const bool version = std::strcmp(argv[1], "--version") == 0;
  if (argc == 2 && help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (argc == 2 && version) {
    std::printf("kestrelmoor %s\n", VERSION_TEXT);
    return 0;
  }
  // The first argument that has no place: an unknown one, or one after --help or --version.
  const char* refused = help || version ? argv[2] : argv[1];
  std::fprintf(stderr, "kestrelmoor: unknown argument \"%s\"\n%s", refused, USAGE);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int answered = answerCommandLine(argc, argv);
  if (answered >= 0) return answered;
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
