// voxlet_run LIBRARY WAV VOLUME PAN HOLD_MS: opens the built sound library by
// its path as the game does, resolves its six exports, opens the device, loads
// WAV into slot 0 with four voices, plays it once at VOLUME and PAN, waits
// HOLD_MS milliseconds and closes the library. Prints what each step gave;
// exits 0 when the six exports were found (whatever the device did), 3 when
// the library does not open and 4 when an export is missing. The output tests
// run it under chosen audio backends (which read their settings once a process).
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: voxlet_run LIBRARY WAV VOLUME PAN HOLD_MS\n");
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::printf("no library\n");
    return 3;
  }
  const char* names[6] = {"DSinit", "DSend", "DSload", "DSrelease", "DSplay", "DSver"};
  void* found[6];
  for (int i = 0; i < 6; ++i) {
    found[i] = dlsym(library, names[i]);
    if (!found[i]) {
      std::printf("missing %s\n", names[i]);
      dlclose(library);
      return 4;
    }
  }
  auto init = reinterpret_cast<int (*)(void*)>(found[0]);
  auto end = reinterpret_cast<void (*)()>(found[1]);
  auto load = reinterpret_cast<int (*)(const char*, int, int)>(found[2]);
  auto release = reinterpret_cast<void (*)(int)>(found[3]);
  auto play = reinterpret_cast<void (*)(int, int, int)>(found[4]);
  auto version = reinterpret_cast<const char* (*)()>(found[5]);

  std::printf("version %s\n", version());
  int opened = init(nullptr);
  std::printf("init %d\n", opened);
  if (opened) {
    std::printf("load %d\n", load(argv[2], 0, 4));
    play(0, std::atoi(argv[3]), std::atoi(argv[4]));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[5])));
    release(0);
  }
  end();
  dlclose(library);
  std::printf("closed\n");
  return 0;
}
