// What a frame costs the OpenGL device against what this machine needs at
// the least to show anything. The floor is a bare GL program in a window of
// its own: clear, one full-screen textured quad, swap, at 800 x 600. Beside
// it, in the same run and interleaved with it, the game's title frame, its
// empty playing screen (the town and the head-up display) and a full-load
// frame: the town, then the layers the game draws at full load in its own
// draw patterns (the game's own people drawing of 500 figures, 500 decals each
// with its own world transform and texture setting, 300 particles sorted
// into runs of one type sharing a texture setting, each with its own world
// transform), then the head-up display. Each game frame runs twice: with the
// device uploading only what changed since its last draw, and uploading
// everything on every draw. The table at the end gives each median over the
// floor's median.
//
//   DISPLAY=:112 build/release/bench/draw/bench_draw
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "base/slots.h"
#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "gfx/matrix.h"
#include "platform/platform.h"
#include "render/frame.h"
#include "render/hud.h"
#include "render/mesh_draw.h"
#include "render/people_draw.h"
#include "render/resources.h"
#include "shell/frame.h"
#include "shell/startup.h"

namespace {

constexpr int WIDTH = 800, HEIGHT = 600;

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
  glUseProgram(bare.program);
  glViewport(0, 0, WIDTH, HEIGHT);
  return glGetError() == GL_NO_ERROR;
}

void takeFloorDown() {
  if (!bare.context) return;
  SDL_GL_MakeCurrent(bare.window, bare.context);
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
  for (auto _ : state) {
    glClearColor(0.08f, 0.14f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    SDL_GL_SwapWindow(bare.window);
  }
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
struct Placed {
  float x, y, z;
  int8_t slot;  // texture slot
  VertexPosColorTex quad[4];
};
std::vector<Placed> decals, particles;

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
  for (int i = 0; i < DECALS; ++i) {
    Placed d;
    d.x = spread(-12.0f, 13.0f);
    d.y = 0.04f;
    d.z = spread(-41.0f, -10.0f);
    d.slot = i % 2 ? TEX_BLOOD1 : TEX_BLOOD2;
    const float s = spread(0.2f, 0.6f), a = spread(0.0f, 6.283185f);
    const float ux = s * std::cos(a), uz = s * std::sin(a);
    const uint32_t colour = 0xC0FFFFFFu;
    // Corners A, B, -A, -B, B a quarter turn from A, seen from above.
    d.quad[0] = {ux, 0, uz, colour, 0, 0};
    d.quad[1] = {-uz, 0, ux, colour, 0, 1};
    d.quad[2] = {-ux, 0, -uz, colour, 1, 1};
    d.quad[3] = {uz, 0, -ux, colour, 1, 0};
    decals.push_back(d);
  }
  // Sorted far to near, the types come in runs.
  const int8_t types[3] = {TEX_SMOKE, TEX_BLOOD1, TEX_SHELLCASE};
  for (int i = 0; i < PARTICLES; ++i) {
    Placed p;
    p.z = -44.0f + 30.0f - static_cast<float>(i) * 0.09f;
    p.x = spread(-6.0f, 7.0f);
    p.y = spread(0.5f, 3.0f);
    p.slot = types[i * 3 / PARTICLES];
    const float s = p.slot == TEX_SMOKE ? 0.6f : 0.1f;
    const uint32_t colour = 0xA0FFFFFFu;
    p.quad[0] = {s, s, 0, colour, 1, 0};
    p.quad[1] = {s, -s, 0, colour, 1, 1};
    p.quad[2] = {-s, -s, 0, colour, 0, 1};
    p.quad[3] = {-s, s, 0, colour, 0, 0};
    particles.push_back(p);
  }
}

TextureId textureOf(int slot) { return slot >= 0 && slot < TEXTURE_SLOTS ? textureTable.slots[slot] : 0; }

void drawLoad() {
  drawPeople();
  gfx->setVertexFormat(FVF_POS_COLOR_TEX);
  for (const Placed& d : decals) {
    gfx->setTransform(TRANSFORM_WORLD, matrixTranslation(d.x, d.y, d.z));
    gfx->setTexture(0, textureOf(d.slot));
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, d.quad, sizeof(VertexPosColorTex));
  }
  // Facing the camera: turned half round about y, as the sprites are.
  const Mat4 facing =
      matrixMultiply(matrixRotationX(MARKET.pitch + 3.141592f), matrixRotationY(MARKET.yaw + 3.141592f));
  const Mat4 spin = matrixRotationZ(3.141592f);
  int last = -1;
  for (const Placed& p : particles) {
    gfx->setTransform(TRANSFORM_WORLD, matrixMultiply(matrixMultiply(spin, facing), matrixTranslation(p.x, p.y, p.z)));
    if (p.slot != last) {
      gfx->setTexture(0, textureOf(p.slot));
      last = p.slot;
    }
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, p.quad, sizeof(VertexPosColorTex));
  }
}

// The playing scene in the game's layer order with the load in its place.
void renderFullLoadFrame() {
  setCameraMatrices();
  gfx->clear(CLEAR_COLOR, 1.0f);
  gfx->beginScene();
  gfx->setRenderState(RS_LIGHTING, 1);
  drawLevel(0);
  gfx->setRenderState(RS_LIGHTING, 0);
  drawLoad();
  drawHud();
  gfx->endScene();
  presentAndRecover();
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

void gameFrame(benchmark::State& state, Scene scene, int everyDraw) {
  if (!gameUp) {
    state.SkipWithError("start-up failed");
    return;
  }
  SDL_GL_MakeCurrent(gameWindow, gameContext);
  glDeviceUploadEveryDraw(everyDraw);
  gameState.screen = scene == TITLE ? SCREEN_TITLE : SCREEN_PLAYING;
  camera = MARKET;
  frameClock.fps = 20;
  // Only the full load has people.
  if (scene == FULL_LOAD)
    actorTable = crowd;
  else
    clearActors();
  for (auto _ : state) {
    pumpEvents();
    if (scene == FULL_LOAD) {
      renderFullLoadFrame();
    } else {
      renderFrame();
    }
  }
  glDeviceUploadEveryDraw(0);
}

// Collects each benchmark's median and prints them over the floor's at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
            r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto floorAt = medians_.find("floorFrame");
    if (floorAt == medians_.end() || floorAt->second <= 0) return;
    std::printf("\n%-36s %12s %10s\n", "median frame", "us", "/ floor");
    for (const auto& [name, us] : medians_)
      std::printf("%-36s %12.1f %10.2f\n", name.c_str(), us, us / floorAt->second);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

BENCHMARK(floorFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, title_changedOnly, TITLE, 0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, title_everyDraw, TITLE, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, emptyPlaying_changedOnly, EMPTY_PLAYING, 0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, emptyPlaying_everyDraw, EMPTY_PLAYING, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, fullLoad_changedOnly, FULL_LOAD, 0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(gameFrame, fullLoad_everyDraw, FULL_LOAD, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "bench_draw needs a display (DISPLAY)\n");
    return 0;
  }
  if (chdir(KM_RUN_DIR) != 0) std::fprintf(stderr, "no data folder at %s; every slot stays empty\n", KM_RUN_DIR);
  bench = *sdlPlatform();
  bench.messageBox = answerAtOnce;
  platform = &bench;
  gfx = glDevice();
  if (!bringGameUp()) std::fprintf(stderr, "the game did not start\n");
  buildLoad();
  if (!bringFloorUp()) std::fprintf(stderr, "the floor program did not start\n");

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
  RatioReporter reporter;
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
