// Start-up to the first presented frame, and the cost of one title frame and
// of one frame of an empty playing screen, with the SDL platform and the
// OpenGL device (llvmpipe under Xvfb on a machine without a GPU). Run from
// anywhere with a display; it plays in the build's run folder, and without
// the data folder there it measures nothing and ends with status 1.
//
//   DISPLAY=:91 build/release/bench/startup/bench_startup
//   DISPLAY=:91 build/release/bench/startup/bench_startup --since $(date +%s%N) [--play SECONDS]
//
// With --since (the wall clock, CLOCK_REALTIME nanoseconds, just before the
// program was started) it starts up once, as the game does, and prints the
// milliseconds from then to the first presented frame; --play then plays that
// many seconds of frames at full load as fast as they go (a new game filled
// to 500 people, the machine gun held, a bomb and a present thrown every 12
// seconds, the player sweeping left and right) and prints the peak resident
// memory (VmHWM) and where the resident memory stands; --frame-times FILE
// writes each played frame's number and milliseconds; --mappings prints the
// resident memory by mapping.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "actors/actor.h"
#include "base/game_state.h"
#include "bench/bench_args.h"
#include "gfx/device.h"
#include "platform/platform.h"
#include "shell/frame.h"
#include "shell/startup.h"

namespace {

// The SDL table with the notice box answered at once and, for the frame
// benchmarks, a clock that runs far ahead so the pacing never waits.
Platform bench;
int fastClock = 0;
uint32_t fastNow = 0x20000000u;

void answerAtOnce(const char*, const char*) {}

uint32_t benchTime() {
  if (!fastClock) return sdlPlatform()->timeMs();
  fastNow += 100;
  return fastNow;
}

void resetShell() {
  std::memset(&gameState, 0, sizeof gameState);
  std::memset(&frameClock, 0, sizeof frameClock);
}

void pumpEvents() {
  PlatformEventKind kind;
  while (platform->pollEvent(&kind)) {
  }
}

int gameUp = 0;
int startUpFailed = 0;  // some benchmark found the game would not start: the run measured nothing

int bringGameUp() {
  if (gameUp) return 1;
  resetShell();
  createMainWindow();
  if (!startUp()) return 0;
  gameState.running = 1;
  gameUp = 1;
  return 1;
}

void takeGameDown() {
  if (!gameUp) return;
  shutDown();
  platform->destroyWindow();
  gameUp = 0;
}

void startUpToFirstFrame(benchmark::State& state) {
  takeGameDown();
  fastClock = 0;
  for (auto _ : state) {
    resetShell();
    createMainWindow();
    if (!startUp()) {
      startUpFailed = 1;
      state.SkipWithError("start-up failed");
      break;
    }
    gameState.running = 1;
    runFrame();  // the first frame ends with its present
    state.PauseTiming();
    shutDown();
    platform->destroyWindow();
    state.ResumeTiming();
  }
}

void frameOf(benchmark::State& state, int screen) {
  if (!bringGameUp()) {
    startUpFailed = 1;
    state.SkipWithError("start-up failed");
    return;
  }
  fastClock = 1;
  gameState.screen = screen;
  clearActors();
  for (auto _ : state) {
    pumpEvents();
    runFrame();
    // The top-up adds a person every sixth playing frame: keep the table empty.
    clearActors();
  }
  fastClock = 0;
}

void titleFrame(benchmark::State& state) { frameOf(state, SCREEN_TITLE); }
// The playing screen with the level and the head-up display, before any crowd
// exists (at most the one person the top-up has just added).
void emptyPlayingFrame(benchmark::State& state) { frameOf(state, SCREEN_PLAYING); }

// The keys the played run holds this frame (0x80 down).
uint8_t heldKeys[256];
int showMappings = 0;
FILE* frameTimes = nullptr;  // --frame-times: each played frame's milliseconds

void readHeldKeys(uint8_t keys[256]) { std::memcpy(keys, heldKeys, sizeof heldKeys); }

long long nowNs() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long statusKb(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) kb = std::strtol(line + n, nullptr, 10);
  std::fclose(f);
  return kb;
}

// The resident memory by mapping (file name, or [heap], or anonymous), the
// largest first: where the megabytes are.
void printResidentByMapping() {
  FILE* f = std::fopen("/proc/self/smaps", "r");
  if (!f) return;
  struct Entry {
    char name[160];
    long kb;
  };
  static Entry entries[512];
  int count = 0;
  char line[512], current[160] = "";
  while (std::fgets(line, sizeof line, f)) {
    unsigned long lo, hi;
    char path[400] = "";
    const int header = (line[0] >= '0' && line[0] <= '9') || (line[0] >= 'a' && line[0] <= 'f');
    if (header && std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %399s", &lo, &hi, path) >= 2) {
      std::snprintf(current, sizeof current, "%s", path[0] ? path : "(anonymous)");
      continue;
    }
    if (std::strncmp(line, "Rss:", 4) != 0) continue;
    const long kb = std::strtol(line + 4, nullptr, 10);
    int k = 0;
    while (k < count && std::strcmp(entries[k].name, current) != 0) ++k;
    if (k == count) {
      if (count == 512) continue;
      std::snprintf(entries[count].name, sizeof entries[count].name, "%s", current);
      entries[count++].kb = 0;
    }
    entries[k].kb += kb;
  }
  std::fclose(f);
  for (int shown = 0; shown < 12; ++shown) {
    int best = -1;
    for (int k = 0; k < count; ++k)
      if (entries[k].kb > 0 && (best < 0 || entries[k].kb > entries[best].kb)) best = k;
    if (best < 0) break;
    std::printf("  %8ld kB  %s\n", entries[best].kb, entries[best].name);
    entries[best].kb = 0;
  }
}

// One cold start-up to the first presented frame, then the played seconds.
int startOnce(long long since, long seconds) {
  resetShell();
  createMainWindow();
  if (!startUp()) {
    std::fprintf(stderr, "bench_startup: start-up failed\n");
    return 1;
  }
  gameState.running = 1;
  runFrame();
  std::printf("first frame: %.1f ms\n", static_cast<double>(nowNs() - since) / 1e6);
  std::printf("resident after the first frame: %ld kB (peak %ld kB)\n", statusKb("VmRSS:"), statusKb("VmHWM:"));
  {
    struct mallinfo2 m = mallinfo2();
    std::printf("malloc: arena %zu kB, in use %zu kB, free %zu kB, mmapped %zu kB\n", m.arena / 1024, m.uordblks / 1024,
                m.fordblks / 1024, m.hblkhd / 1024);
  }
  if (seconds > 0) {
    fastClock = 1;
    bench.readKeyboard = readHeldKeys;
    const long frames = seconds * 20;
    for (long f = 0; f < frames; ++f) {
      std::memset(heldKeys, 0, sizeof heldKeys);
      if (f == 1) heldKeys[VK_RETURN] = 0x80;
      if (f > 10) heldKeys[VK_CONTROL] = 0x80;
      const long k = f % 240;
      if (k == 100 || k == 130 || k == 140) heldKeys[VK_SHIFT] = 0x80;  // bomb, present, back to the gun
      if (f % 80 < 20) heldKeys[VK_LEFT] = 0x80;
      if (f % 80 >= 40 && f % 80 < 60) heldKeys[VK_RIGHT] = 0x80;
      pumpEvents();
      const long long t0 = nowNs();
      runFrame();
      if (frameTimes) std::fprintf(frameTimes, "%ld %.3f\n", f, static_cast<double>(nowNs() - t0) / 1e6);
    }
    if (frameTimes) std::fclose(frameTimes);
    int people = 0;
    for (const Actor& a : actorTable.slots) people += a.kind != 0;
    std::printf("played %ld frames (%d people at the end, %d deaths)\n", frames, people,
                static_cast<int>(gameState.deathTotal + gameState.deathPending));
  }
  std::printf("peak resident: %ld kB (resident now %ld kB)\n", statusKb("VmHWM:"), statusKb("VmRSS:"));
  if (showMappings) printResidentByMapping();
  shutDown();
  platform->destroyWindow();
  return 0;
}

}  // namespace

BENCHMARK(startUpToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(titleFrame)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(emptyPlayingFrame)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

constexpr const char* USAGE =
    "usage: bench_startup [--benchmark_* flags]\n"
    "       bench_startup --since NANOSECONDS [--play SECONDS] [--frame-times FILE] [--mappings]\n"
    "Times start-up to the first presented frame, a title frame and an empty playing frame, in the\n"
    "build's run folder (" KM_RUN_DIR
    "). Needs a display (DISPLAY) and the data folder there.\n"
    "With --since (CLOCK_REALTIME nanoseconds just before the program started) it starts once and prints\n"
    "the milliseconds to the first frame; --play then plays SECONDS at full load and prints the memory.\n";

// A whole number of at least 1 for one of the program's own options, or 0 with a line saying so.
int positiveOption(const char* option, const char* value, long long& out) {
  char* end = nullptr;
  const long long n = value ? std::strtoll(value, &end, 10) : 0;
  if (!value || end == value || *end != '\0' || n < 1) {
    std::fprintf(stderr, "bench_startup: %s takes a whole number above 0, not \"%s\"\n", option, value ? value : "");
    return 0;
  }
  out = n;
  return 1;
}

int main(int argc, char** argv) {
  if (benchHelp(argc, argv, USAGE)) return 0;
  // The program's own options are taken out first; Google Benchmark takes its flags from the rest.
  long long since = 0, seconds = 0;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(argv[i], "--mappings") == 0) {
      showMappings = 1;
    } else if (std::strcmp(argv[i], "--since") == 0) {
      if (!positiveOption("--since", value, since)) return 2;
      ++i;
    } else if (std::strcmp(argv[i], "--play") == 0) {
      if (!positiveOption("--play", value, seconds)) return 2;
      ++i;
    } else if (std::strcmp(argv[i], "--frame-times") == 0) {
      if (!value || !(frameTimes = std::fopen(value, "w"))) {
        std::fprintf(stderr, "bench_startup: --frame-times cannot write \"%s\"\n", value ? value : "");
        return 2;
      }
      ++i;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (!benchArgumentsTaken("bench_startup", argc, argv, "--since, --play, --frame-times and --mappings")) return 2;
  if ((seconds || frameTimes || showMappings) && !since) {
    std::fprintf(stderr, "bench_startup: --play, --frame-times and --mappings go with --since NANOSECONDS\n");
    return 2;
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "bench_startup: needs a display (DISPLAY); nothing measured\n");
    return 1;
  }
  // Start-up opens the sound library's device: the null output unless told otherwise, so the
  // figures do not depend on the machine's sound card.
  setenv("ALSOFT_DRIVERS", "null", 0);
  // Start-up without the data would be measured on empty slots: not the game's start-up.
  struct stat info;
  if (chdir(KM_RUN_DIR) != 0 || stat("datlib", &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr,
                 "bench_startup: no data folder at %s/datlib: build it first (cmake --build --preset release); "
                 "nothing measured\n",
                 KM_RUN_DIR);
    return 1;
  }
  bench = *sdlPlatform();
  bench.messageBox = answerAtOnce;
  bench.timeMs = benchTime;
  platform = &bench;
  gfx = glDevice();
  if (since > 0) return startOnce(since, static_cast<long>(seconds));

  benchmark::RunSpecifiedBenchmarks();
  takeGameDown();
  benchmark::Shutdown();
  if (startUpFailed) {
    std::fprintf(stderr, "bench_startup: the game did not start on this display; nothing measured\n");
    return 1;
  }
  return 0;
}
