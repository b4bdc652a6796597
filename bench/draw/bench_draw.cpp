// What a frame costs the OpenGL device against what this machine needs at
// the least to show anything. The floor is a bare GL program in a window of
// its own: clear, one full-screen textured quad, swap, at 800 x 600; beside
// it the same drawn into an off-screen frame and copied to the window before
// the swap, as the device does. Beside them, in the same run and interleaved
// with them, the game's title frame, its empty playing screen (the town and
// the head-up display) and a full-load frame: the game's own frame with the
// tables full (500 people in front of the market camera, drawn by sheet;
// 500 decals on the floor, each with its own world transform and texture
// setting; 300 particles that sort into runs of one type sharing a texture
// setting, each with its own world transform). Each game frame runs three
// ways: as the device and the drawing code draw it; with the general shaders
// (any stage 0 operation) in place of those made for stage 0 modulating
// texture and diffuse; and on the reference path: whole figures (not
// trimmed to the parts of their pictures that show), every effect quad its
// own draw (none gathered), the general shaders, every uniform uploaded and
// everything bound again on every draw, as the device drew before its
// shortcuts. The full load also runs with whole figures, with nothing
// gathered, and plain: with neither, nor the shaders made for unlit draws
// in world space, the device's older shortcuts on. The table at the end gives each median: wall
// clock, main-thread processor time and the processor time of all threads
// (the rasterizer's included), with wall clock and all-thread time over the
// floor's.
//
//   DISPLAY=:112 build/release/bench/draw/bench_draw
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "base/slots.h"
#include "bench/bench_args.h"
#include "effects/particles.h"
#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "gfx/matrix.h"
#include "platform/platform.h"
#include "render/people_draw.h"
#include "render/resources.h"
#include "render/scene.h"
#include "shell/frame.h"
#include "shell/startup.h"

namespace {

constexpr int WIDTH = 800, HEIGHT = 600;

// Processor time of the whole process, every rasterizer thread included.
double processCpuUs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Records the processor time per frame of all threads since start.
void countAllThreads(benchmark::State& state, double start) {
  const double frames = static_cast<double>(state.iterations());
  if (frames > 0) state.counters["all_cpu_us"] = (processCpuUs() - start) / frames;
}

// ---- the floor: a bare program ----

const char* const FLOOR_VS = R"(#version 330 core
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
  vUv = aPos * 0.5 + 0.5;
  gl_Position = vec4(aPos, 0.0, 1.0);
}
)";
const char* const FLOOR_FS = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv); }
)";

struct Floor {
  SDL_Window* window;
  SDL_GLContext context;
  GLuint program, vao, vbo, texture;
  GLuint frameBuffer, colour, depth;  // the off-screen frame of floorWithCopy
};
Floor bare = {};

GLuint compile(GLenum type, const char* text) {
  const GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

int bringFloorUp() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  bare.window = SDL_CreateWindow("floor", 100, 100, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!bare.window) return 0;
  bare.context = SDL_GL_CreateContext(bare.window);
  if (!bare.context) return 0;
  SDL_GL_MakeCurrent(bare.window, bare.context);
  SDL_GL_SetSwapInterval(0);
  bare.program = glCreateProgram();
  glAttachShader(bare.program, compile(GL_VERTEX_SHADER, FLOOR_VS));
  glAttachShader(bare.program, compile(GL_FRAGMENT_SHADER, FLOOR_FS));
  glLinkProgram(bare.program);
  const float quad[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  glGenVertexArrays(1, &bare.vao);
  glBindVertexArray(bare.vao);
  glGenBuffers(1, &bare.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, bare.vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // A 256 by 256 picture with its mip chain, as the title picture is.
  std::vector<uint32_t> texels(256 * 256);
  for (int i = 0; i < 256 * 256; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  glGenTextures(1, &bare.texture);
  glBindTexture(GL_TEXTURE_2D, bare.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenFramebuffers(1, &bare.frameBuffer);
  glGenRenderbuffers(1, &bare.colour);
  glGenRenderbuffers(1, &bare.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, bare.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, WIDTH, HEIGHT);
  glBindRenderbuffer(GL_RENDERBUFFER, bare.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, WIDTH, HEIGHT);
  glBindFramebuffer(GL_FRAMEBUFFER, bare.frameBuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, bare.colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, bare.depth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(bare.program);
  glViewport(0, 0, WIDTH, HEIGHT);
  return glGetError() == GL_NO_ERROR;
}

void takeFloorDown() {
  if (!bare.context) return;
  SDL_GL_MakeCurrent(bare.window, bare.context);
  glDeleteFramebuffers(1, &bare.frameBuffer);
  glDeleteRenderbuffers(1, &bare.colour);
  glDeleteRenderbuffers(1, &bare.depth);
  glDeleteTextures(1, &bare.texture);
  glDeleteBuffers(1, &bare.vbo);
  glDeleteVertexArrays(1, &bare.vao);
  glDeleteProgram(bare.program);
  SDL_GL_DeleteContext(bare.context);
  SDL_DestroyWindow(bare.window);
  bare = {};
}

void floorFrame(benchmark::State& state) {
  if (!bare.context) {
    state.SkipWithError("no floor context");
    return;
  }
  SDL_GL_MakeCurrent(bare.window, bare.context);
  const double start = processCpuUs();
  for (auto _ : state) {
    glClearColor(0.08f, 0.14f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    SDL_GL_SwapWindow(bare.window);
  }
  countAllThreads(state, start);
}

// The floor drawn off screen and copied to the window before the swap.
void floorWithCopy(benchmark::State& state) {
  if (!bare.context) {
    state.SkipWithError("no floor context");
    return;
  }
  SDL_GL_MakeCurrent(bare.window, bare.context);
  const double start = processCpuUs();
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, bare.frameBuffer);
    glClearColor(0.08f, 0.14f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, bare.frameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, WIDTH, HEIGHT, 0, 0, WIDTH, HEIGHT, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(bare.window);
  }
  countAllThreads(state, start);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---- the game ----

Platform bench;
SDL_Window* gameWindow = nullptr;
SDL_GLContext gameContext = nullptr;
int gameUp = 0;

void answerAtOnce(const char*, const char*) {}

void pumpEvents() {
  PlatformEventKind kind;
  while (platform->pollEvent(&kind)) {
  }
}

// The market seen from its south end, looking north along +z.
const Camera MARKET = {{0.5f, 1.7f, -44.0f}, 0.0f, 0.12f, 0.0f};

constexpr int DECALS = 500, PARTICLES = 300;

// The load, built once: a full actor table, the people of the six kinds in
// turn (two kinds to a sheet), and the draws the game makes each frame for
// the decals and particles at full load.
ActorTable crowd;
DecalTable decalLoad;        // 500 blood marks on the market's floor
ParticleTable particleLoad;  // 300 sprites: far smoke, then blood, then shell cases

// A seeded spread of places in front of the market camera.
uint32_t seed = 12345u;
float spread(float lo, float hi) {
  seed = seed * 1103515245u + 12345u;
  return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xFFFFu) / 65535.0f;
}

void buildLoad() {
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    Actor& a = crowd.slots[i];
    a.pos.x = spread(-14.0f, 15.0f);
    a.pos.y = 0.0f;
    a.pos.z = spread(-40.0f, 0.0f);
    a.yaw = spread(0.0f, 6.283185f);
    a.kind = i % 6 + 1;
  }
  // Made as landing blood makes them, on the floor facing up.
  clearDecals();
  for (int i = 0; i < DECALS; ++i) {
    const Vec3 at = {spread(-12.0f, 13.0f), 0.04f, spread(-41.0f, -10.0f)};
    const float angle = spread(0.0f, 6.283185f), size = spread(0.2f, 0.6f);
    spawnDecal({.pos = at,
                .normal = {0.0f, 1.0f, 0.0f},
                .angle = angle,
                .size = size,
                .alpha = 192,
                .alphaDelta = -1,
                .kind = static_cast<int8_t>(i % 2 ? TEX_BLOOD1 : TEX_BLOOD2),
                .life = -1,
                .fadeDelay = 100});
  }
  decalLoad = decalTable;
  clearDecals();
  // Sorted far to near, the types come in runs.
  const int8_t types[3] = {TEX_SMOKE, TEX_BLOOD1, TEX_SHELLCASE};
  for (int i = 0; i < PARTICLES; ++i) {
    Particle& p = particleLoad.slots[i];
    p.pos = {spread(-6.0f, 7.0f), spread(0.5f, 3.0f), -44.0f + 30.0f - static_cast<float>(i) * 0.09f};
    p.angle = spread(0.0f, 6.283185f);
    p.type = types[i * 3 / PARTICLES];
    p.size = p.type == TEX_SMOKE ? 0.6f : 0.1f;
    p.color = {255, 255, 255, 160};
    p.life = -1;
  }
}

int bringGameUp() {
  std::memset(&gameState, 0, sizeof gameState);
  std::memset(&frameClock, 0, sizeof frameClock);
  createMainWindow();
  if (!startUp()) return 0;
  gameState.running = 1;
  gameWindow = SDL_GL_GetCurrentWindow();
  gameContext = SDL_GL_GetCurrentContext();
  gameUp = 1;
  return 1;
}

enum Scene { TITLE, EMPTY_PLAYING, FULL_LOAD };
// As the device and the drawing code draw; the same with whole figures (not
// trimmed to the parts of their pictures that show); with no draws gathered;
// plain, with neither nor the unlit shaders; with the general shaders only;
// and with whole figures, no
// draws gathered, the general shaders and every uniform uploaded on every
// draw, as before the shortcuts.
enum Path { DEVICE, WHOLE_FIGURES, UNGATHERED, PLAIN, GENERAL_SHADERS, REFERENCE };

void gameFrame(benchmark::State& state, Scene scene, Path path) {
  if (!gameUp) {
    state.SkipWithError("start-up failed");
    return;
  }
  SDL_GL_MakeCurrent(gameWindow, gameContext);
  glDeviceReferenceDraws(path == GENERAL_SHADERS || path == REFERENCE, path == REFERENCE);
  setFigureTrimming(path == DEVICE || path == UNGATHERED || path == GENERAL_SHADERS);
  glDeviceBatchDraws(path == DEVICE || path == WHOLE_FIGURES || path == GENERAL_SHADERS);
  glDeviceUnlitShaders(path != PLAIN);
  gameState.screen = scene == TITLE ? SCREEN_TITLE : SCREEN_PLAYING;
  camera = MARKET;
  frameClock.fps = 20;
  // Only the full load has people, decals and particles.
  if (scene == FULL_LOAD) {
    actorTable = crowd;
    decalTable = decalLoad;
    particleTable = particleLoad;
  } else {
    clearActors();
    clearDecals();
    clearParticles();
  }
  const double start = processCpuUs();
  for (auto _ : state) {
    pumpEvents();
    renderFrame();
  }
  countAllThreads(state, start);
  glDeviceReferenceDraws(0, 0);
  setFigureTrimming(1);
  glDeviceBatchDraws(1);
  glDeviceUnlitShaders(1);
}

// Collects each benchmark's median and prints them over the floor's at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] = {
            r.GetAdjustedRealTime(), r.GetAdjustedCPUTime(),
            r.counters.count("all_cpu_us") ? static_cast<double>(r.counters.at("all_cpu_us")) : 0.0};
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto floorAt = medians_.find("floorFrame");
    if (floorAt == medians_.end() || floorAt->second.wall <= 0) return;
    const Median& f = floorAt->second;
    std::printf("\n%-36s %10s %9s %14s %13s %9s\n", "median frame", "wall us", "/ floor", "main cpu us", "all cpu us",
                "/ floor");
    for (const auto& [name, m] : medians_)
      std::printf("%-36s %10.1f %9.2f %14.1f %13.1f %9.2f\n", name.c_str(), m.wall, m.wall / f.wall, m.cpu, m.all,
                  f.all > 0 ? m.all / f.all : 0.0);
  }

 private:
  struct Median {
    double wall, cpu, all;  // wall clock, main thread, all threads
  };
  std::map<std::string, Median> medians_;
};

}  // namespace

BENCHMARK(floorFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(floorWithCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, title_device, TITLE, DEVICE)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, title_generalShaders, TITLE, GENERAL_SHADERS)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, title_reference, TITLE, REFERENCE)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, emptyPlaying_device, EMPTY_PLAYING, DEVICE)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, emptyPlaying_generalShaders, EMPTY_PLAYING, GENERAL_SHADERS)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, emptyPlaying_reference, EMPTY_PLAYING, REFERENCE)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, fullLoad_device, FULL_LOAD, DEVICE)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, fullLoad_wholeFigures, FULL_LOAD, WHOLE_FIGURES)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, fullLoad_ungathered, FULL_LOAD, UNGATHERED)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, fullLoad_plain, FULL_LOAD, PLAIN)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, fullLoad_generalShaders, FULL_LOAD, GENERAL_SHADERS)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, fullLoad_reference, FULL_LOAD, REFERENCE)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr const char* USAGE =
    "usage: bench_draw [--benchmark_* flags]\n"
    "Times the bare floor program, the title, the empty playing screen and a full-load frame on the\n"
    "OpenGL device, each beside the floor. Needs a display (DISPLAY) and the build's data folder.\n";

int main(int argc, char** argv) {
  if (benchHelp(argc, argv, USAGE)) return 0;
  // Unless told otherwise: every benchmark repeated, the repetitions of all
  // of them shuffled together, so that a busy machine weighs on each alike.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=9", interleave = "--benchmark_enable_random_interleaving=true",
              minTime = "--benchmark_min_time=0.3", aggregates = "--benchmark_report_aggregates_only=true";
  auto given = [&](const char* flag) {
    for (int i = 1; i < argc; ++i)
      if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
  };
  if (!given("--benchmark_repetitions")) args.push_back(reps.data());
  if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
  if (!given("--benchmark_min_time")) args.push_back(minTime.data());
  if (!given("--benchmark_report_aggregates_only")) args.push_back(aggregates.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // What Google Benchmark did not take is refused before anything starts.
  if (!benchArgumentsTaken("bench_draw", count, args.data(), nullptr)) return 2;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "bench_draw: needs a display (DISPLAY); nothing measured\n");
    return 1;
  }
  // Start-up opens the sound library's device: the null output unless told otherwise.
  setenv("ALSOFT_DRIVERS", "null", 0);
  struct stat info;
  if (chdir(KM_RUN_DIR) != 0 || stat("datlib", &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "bench_draw: no data folder at %s/datlib: build it first (cmake --build --preset release)\n",
                 KM_RUN_DIR);
    return 1;
  }
  bench = *sdlPlatform();
  bench.messageBox = answerAtOnce;
  platform = &bench;
  gfx = glDevice();
  if (!bringGameUp()) {
    std::fprintf(stderr, "bench_draw: the game did not start on this display; nothing measured\n");
    return 1;
  }
  buildLoad();
  if (!bringFloorUp()) {
    std::fprintf(stderr, "bench_draw: the floor program did not start on this display; nothing measured\n");
    return 1;
  }

  // Colour only for a terminal: a file or a pipe gets plain text.
  const char* term = std::getenv("TERM");
  const bool colour = isatty(STDOUT_FILENO) && term && std::strcmp(term, "dumb") != 0;
  RatioReporter reporter(colour ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  takeFloorDown();
  if (gameUp) {
    SDL_GL_MakeCurrent(gameWindow, gameContext);
    shutDown();
    platform->destroyWindow();
  }
  benchmark::Shutdown();
  return 0;
}
