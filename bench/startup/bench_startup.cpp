// Start-up to the first presented frame, and the cost of one title frame and
// of one frame of an empty playing screen, with the SDL platform and the
// OpenGL device (llvmpipe under Xvfb on a machine without a GPU). Run from
// anywhere with a display; it plays in the build's data folder.
//
//   DISPLAY=:91 build/release/bench/startup/bench_startup
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actor.h"
#include "base/game_state.h"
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

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "bench_startup needs a display (DISPLAY)\n");
    return 0;
  }
  // Start-up opens the sound library's device: the null output unless told otherwise, so the
  // figures do not depend on the machine's sound card.
  setenv("ALSOFT_DRIVERS", "null", 0);
  if (chdir(KM_RUN_DIR) != 0) std::fprintf(stderr, "no data folder at %s; every slot stays empty\n", KM_RUN_DIR);
  bench = *sdlPlatform();
  bench.messageBox = answerAtOnce;
  bench.timeMs = benchTime;
  platform = &bench;
  gfx = glDevice();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  takeGameDown();
  benchmark::Shutdown();
  return 0;
}
