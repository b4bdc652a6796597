// Whole frames of the game, started on its own data folder, drawn the way
// the device and the drawing code draw them (figures trimmed to the parts of
// their pictures that show, runs of effect quads gathered into one draw) and
// the plain way (whole figures, every quad its own draw): the title, the
// empty playing screen, the full load (500 people, 500 decals, 300
// particles) and a bomb going off among the crowd give the same pixels
// gathered or not, and the same picture trimmed or not but for the last bit
// of rounding (see expectSamePicture); the full load, trimmed and gathered,
// is drawn frame after frame without an allocation of ours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "base/random.h"
#include "effects/particles.h"
#include "effects/thrown_items.h"
#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "platform/platform.h"
#include "render/people_draw.h"
#include "render/resources.h"
#include "render/scene.h"
#include "shell/frame.h"
#include "shell/new_game.h"
#include "shell/startup.h"
#include "tests/gl/pin_driver.h"
#include "tests/skip.h"

// Our own code allocates through operator new; while `countingNew` is set
// every call is counted (the driver's C allocations are its own business).
namespace {
bool countingNew = false;
long newCalls = 0;
}  // namespace

void* operator new(size_t size) {
  if (countingNew) ++newCalls;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (countingNew) ++newCalls;
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr int WIDTH = 800, HEIGHT = 600;

// The SDL platform on a clock that moves 50 ms at each look, so frames never
// wait, and with message boxes answered at once.
Platform testPlatform;
uint32_t fakeNow = 1000;
uint32_t steppingClock() { return fakeNow += 50; }
void noSleep(uint32_t) {}
void answerAtOnce(const char*, const char*) {}

// A seeded spread of places.
uint32_t seed = 777u;
float spread(float lo, float hi) {
  seed = seed * 1103515245u + 12345u;
  return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xFFFFu) / 65535.0f;
}

class FramePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) KM_SKIP("no display");
    ASSERT_EQ(chdir(KM_RUN_DIR), 0) << "no data folder at " << KM_RUN_DIR;
    testPlatform = *sdlPlatform();
    testPlatform.timeMs = steppingClock;
    testPlatform.sleepMs = noSleep;
    testPlatform.messageBox = answerAtOnce;
    platform = &testPlatform;
    gfx = glDevice();
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&frameClock, 0, sizeof frameClock);
    createMainWindow();
    ASSERT_TRUE(startUp());
    seedRandom(12345u);
    pinGlDriverModules();
    up_ = true;
    gameState.running = 1;
  }
  void TearDown() override {
    setFigureTrimming(1);
    glDeviceBatchDraws(1);
    if (up_) {
      shutDown();
      platform->destroyWindow();
    }
  }

  // Renders the frame as it stands, the random generator put back after,
  // and reads it back; `draws` is how many draws the device sent GL for it.
  // `plain` draws as the device did before its shortcuts: the general
  // shaders, everything uploaded and bound again for every draw.
  static std::vector<uint32_t> drawn(int trim, int gather, int plain, uint32_t* draws = nullptr) {
    setFigureTrimming(trim);
    glDeviceBatchDraws(gather);
    glDeviceReferenceDraws(plain, plain);
    const uint32_t generator = randomState();
    const uint32_t before = glDeviceDrawsSent();
    renderFrame();
    if (draws) *draws = glDeviceDrawsSent() - before;
    seedRandom(generator);
    glDeviceReferenceDraws(0, 0);
    std::vector<uint32_t> px(static_cast<size_t>(WIDTH) * HEIGHT);
    EXPECT_TRUE(glDeviceReadPixels(0, 0, WIDTH, HEIGHT, px.data()));
    return px;
  }

  // The frame drawn three ways: plain, as the device drew before its
  // shortcuts, every figure whole and every quad its own draw; with the
  // device's shortcuts (the shaders made for unlit draws and for stage 0 as
  // the game sets it, gathered draws); and with the figures trimmed too.
  // The shortcuts change no pixel. A
  // trimmed figure's triangles are not the whole quad's, so the rasterizer's
  // rounding of the texture coordinates it interpolates differs in the last
  // bit now and then: a pixel may come out a step or two apart in a channel,
  // and a filtered edge texel whose alpha lies at the alpha test's threshold
  // may fall on the other side of it. Anything the trimming cut away that
  // could show would differ by far more, over whole rows of pixels. Returns
  // the plain picture; `draws` gets the draws sent plain and gathered.
  static std::vector<uint32_t> expectSamePicture(const char* scene, uint32_t* draws = nullptr) {
    uint32_t plainDraws = 0, gatheredDraws = 0;
    const std::vector<uint32_t> plain = drawn(0, 0, 1, &plainDraws);
    const std::vector<uint32_t> gathered = drawn(0, 1, 0, &gatheredDraws);
    const std::vector<uint32_t> fast = drawn(1, 1, 0);
    if (draws) {
      draws[0] = plainDraws;
      draws[1] = gatheredDraws;
    }
    int gatheredDiffer = 0;
    for (size_t i = 0; i < plain.size(); ++i)
      if (plain[i] != gathered[i] && gatheredDiffer++ < 4)
        ADD_FAILURE() << scene << " with the shortcuts: pixel " << i % WIDTH << "," << i / WIDTH << std::hex << " 0x"
                      << gathered[i] << " drawn plain 0x" << plain[i];
    EXPECT_EQ(gatheredDiffer, 0) << scene;
    int differ = 0, farApart = 0, worst = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
      if (plain[i] == fast[i]) continue;
      ++differ;
      int d = 0;
      for (int shift : {0, 8, 16})
        d = std::max(
            d, std::abs(static_cast<int>((plain[i] >> shift) & 0xFFu) - static_cast<int>((fast[i] >> shift) & 0xFFu)));
      worst = std::max(worst, d);
      if (d > 2 && farApart++ < 8)
        std::printf("%s: pixel %zu,%zu 0x%08X, drawn plain 0x%08X\n", scene, i % WIDTH, i / WIDTH, fast[i], plain[i]);
    }
    std::printf("%s: %u draws plain, %u gathered; trimmed, %d pixels differ, %d by more than two steps, at most %d\n",
                scene, plainDraws, gatheredDraws, differ, farApart, worst);
    EXPECT_LE(differ, WIDTH * HEIGHT / 500) << scene;
    EXPECT_LE(farApart, 4) << scene;
    return plain;
  }

  // How many pixels two pictures differ in.
  static int changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }

  bool up_ = false;
};

TEST_F(FramePixels, TitleEmptyPlayingFullLoadAndABombAreTheSameEitherWay) {
  gameState.screen = SCREEN_TITLE;
  const std::vector<uint32_t> title = expectSamePicture("title");

  // The town from the market's south end, nobody in it.
  gameState.screen = SCREEN_PLAYING;
  camera = {{0.5f, 1.7f, -44.0f}, 0.0f, 0.12f, 0.0f};
  clearActors();
  clearDecals();
  clearParticles();
  const std::vector<uint32_t> empty = expectSamePicture("empty playing");
  EXPECT_GT(changed(empty, title), WIDTH * HEIGHT / 2);

  // The full load in front of the same camera: the six kinds in turn at
  // every heading, blood marks on the floor, and far smoke, then blood,
  // then shell cases in runs of one type.
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    Actor& a = actorTable.slots[i];
    a.pos = {spread(-14.0f, 15.0f), 0.0f, spread(-40.0f, 0.0f)};
    a.yaw = spread(0.0f, 6.283185f);
    a.kind = i % 6 + 1;
  }
  for (int i = 0; i < 500; ++i) {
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
  const int8_t types[3] = {TEX_SMOKE, TEX_BLOOD1, TEX_SHELLCASE};
  for (int i = 0; i < PARTICLE_SLOTS; ++i) {
    Particle& p = particleTable.slots[i];
    p.pos = {spread(-6.0f, 7.0f), spread(0.5f, 3.0f), -14.0f - static_cast<float>(i) * 0.09f};
    p.angle = spread(0.0f, 6.283185f);
    p.type = types[i * 3 / PARTICLE_SLOTS];
    p.size = p.type == TEX_SMOKE ? 0.6f : 0.1f;
    p.color = {255, 255, 255, 160};
    p.life = -1;
  }
  uint32_t draws[2] = {0, 0};
  const std::vector<uint32_t> full = expectSamePicture("full load", draws);
  // Drawn again and again, trimmed and gathered, the full load makes no allocation.
  newCalls = 0;
  countingNew = true;
  for (int f = 0; f < 5; ++f) renderFrame();
  countingNew = false;
  EXPECT_EQ(newCalls, 0) << "allocations while drawing the full load";
  EXPECT_GT(changed(full, empty), WIDTH * HEIGHT / 10);
  // Each decal and particle its own draw plain; gathered, a few draws for
  // them all (the decals' two textures alternate, the particles' three come in runs).
  EXPECT_GT(draws[0], 800u);
  EXPECT_LT(draws[1], draws[0] - 780u);

  // A game played for a while, then a bomb lying ahead of the camera at its
  // fuse: the frames of its blast, smoke and blood.
  clearActors();
  clearDecals();
  clearParticles();
  gameState.screen = SCREEN_TITLE;
  newGame();
  gameState.screen = SCREEN_PLAYING;
  for (int f = 0; f < 60; ++f) runFrame();
  const float ahead = 9.0f;
  const Vec3 at = {camera.eye.x + ahead * std::sin(camera.yaw), actorTable.slots[gameState.playerActor].pos.y + 0.3f,
                   camera.eye.z + ahead * std::cos(camera.yaw)};
  const int bomb = spawnThrownItem(at, {0.0f, 0.0f, 0.0f}, 0.0f, THROWN_BOMB);
  ASSERT_GE(bomb, 0);
  thrownItemTable.slots[bomb].age = BOMB_FUSE_FRAMES - 2;
  for (int f = 0; f < 8; ++f) runFrame();
  EXPECT_EQ(thrownItemTable.slots[bomb].kind, 0) << "the bomb went off";
  int live = 0;
  for (const Particle& p : particleTable.slots) live += p.life != 0;
  EXPECT_GT(live, 5) << "the blast made its smoke";
  expectSamePicture("bomb");
}

}  // namespace
