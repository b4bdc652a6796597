/*
 * Drives the SDL platform against a real X display, so that its calls are checked by what SDL, X
 * and GL themselves report. The fixture makes a fresh window for each test through the shared
 * platform pointer and takes it down afterwards; without a display the tests are skipped. Tests
 * that need GL load the driver first and then create a context. Event tests push made-up events
 * into SDL's queue and read the outcome back through the platform.
 */
#include <gtest/gtest.h>
// Xlib's macros come after GoogleTest, whose names they would clash with.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <epoxy/gl.h>
#undef None
#undef Bool
#undef Status

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/platform.h"
#include "tests/gl/pin_driver.h"
#include "tests/skip.h"

namespace {

class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) KM_SKIP("no display");
    platform = sdlPlatform();
    ASSERT_TRUE(platform->createWindow("Kestrelmoor", "template", 20, 20, 800, 600));
    made_ = true;
    pinGlDriverModules();
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a skip or a failed assertion in SetUp, when there is no
    // window to destroy. Tests that made no GL context, or destroyed theirs already, do get past
    // this line, so destroyGlContext must accept having none.
    if (!made_) return;
    platform->destroyGlContext();
    platform->destroyWindow();
  }
  // The one window SDL has.
  static SDL_Window* window() {
    SDL_Window* w = nullptr;
    // SDL numbers windows from 1 and gives null for a number not in use, so the scan ends at the
    // first live window. The result is null if none has an id below 16.
    for (uint32_t id = 1; id < 16 && !w; ++id) w = SDL_GetWindowFromID(id);
    return w;
  }
  static void drainEvents() {
    PlatformEventKind kind;
    // The polling itself is the work: the mouse test needs it to turn queued motion into what
    // readMouseDelta returns.
    while (platform->pollEvent(&kind)) {
    }
  }
  bool made_ = false;
};

std::string runCommand(const std::string& cmd) {
  std::string out;
  // A command that can't be run gives an empty or useless string rather than an error, so the
  // caller's search of the output is what fails.
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  return out;
}

// The X window behind the SDL one, for xprop and xdotool.
std::string xWindowId(SDL_Window* w) {
  SDL_SysWMinfo info;
  // SDL refuses to fill the structure unless the caller has first written its version there.
  SDL_VERSION(&info.version);
  if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return "";
  return std::to_string(info.info.x11.window);
}

TEST_F(SdlPlatformTest, WindowHasItsTitleClassPlaceAndSizeAndCanBeResized) {
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(w), "Kestrelmoor");
  int cw = 0, ch = 0, x = 0, y = 0;
  SDL_GetWindowSize(w, &cw, &ch);
  SDL_GetWindowPosition(w, &x, &y);
  EXPECT_EQ(cw, 800);
  EXPECT_EQ(ch, 600);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 20);
  const uint32_t flags = SDL_GetWindowFlags(w);
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
  const std::string id = xWindowId(w);
  ASSERT_FALSE(id.empty());
  const std::string cls = runCommand("xprop -id " + id + " WM_CLASS");
  // xprop prints class names in quotes; searching with them keeps a longer name that merely
  // contains this one from matching.
  EXPECT_NE(cls.find("\"template\""), std::string::npos) << cls;
}

int focusGains = 0;

// A watch sees events as they enter the queue, so a gain is counted even though drainEvents throws
// it away. SDL ignores a watch's return value.
int countFocusGains(void*, SDL_Event* e) {
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) ++focusGains;
  return 0;
}

TEST_F(SdlPlatformTest, WindowTakesTheFocusEvenWithoutAWindowManager) {
  // Windows of tests running beside this one may take the focus away again,
  // so the test looks for the window having been given it.
  focusGains = 0;
  SDL_AddEventWatch(countFocusGains, nullptr);
  int focused = 0;
  // Gives up after 100 rounds of 10 ms, about a second.
  for (int i = 0; i < 100 && !focused && !focusGains; ++i) {
    drainEvents();
    focused = platform->hasFocus();
    if (!focused) platform->sleepMs(10);
  }
  SDL_DelEventWatch(countFocusGains, nullptr);
  EXPECT_TRUE(focused || focusGains > 0);
}

TEST_F(SdlPlatformTest, EachRungGivesACoreContextWithTheBackBufferAsked) {
  ASSERT_TRUE(platform->loadGlDriver());
  for (GlContextRung rung : {GL_RUNG_ACCELERATED, GL_RUNG_RELAXED, GL_RUNG_SOFTWARE}) {
    SCOPED_TRACE(static_cast<int>(rung));
    ASSERT_TRUE(platform->createGlContext(rung));
    pinGlDriverModules();
    int w = 0, h = 0;
    // SDL only knows a current window while a context is current, so createGlContext must have
    // left the new one current.
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // epoxy gives ten times the major version plus the minor, so 33 is GL 3.3.
    EXPECT_GE(epoxy_gl_version(), 33);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    int depth = 0, samples = -1, doubled = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &samples);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubled);
    EXPECT_GE(depth, 16);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(doubled, 1);
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GL_GetCurrentWindow()), "Kestrelmoor");
    // The rungs share one window, so each context goes before the next is made.
    platform->destroyGlContext();
  }
}

TEST_F(SdlPlatformTest, SoftwareRungRunsOnASoftwareRasterizer) {
  ASSERT_TRUE(platform->loadGlDriver());
  ASSERT_TRUE(platform->createGlContext(GL_RUNG_SOFTWARE));
  pinGlDriverModules();
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  ASSERT_NE(renderer, nullptr);
  EXPECT_NE(std::strstr(renderer, "llvmpipe"), nullptr) << renderer;
}

TEST_F(SdlPlatformTest, CloseRequestIsSeenAfterWaitingLeavesItQueued) {
  drainEvents();
  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  platform->waitEvent(100);
  PlatformEventKind kind = PLATFORM_EVENT_OTHER;
  // Exactly one close shows that waitEvent neither swallowed the queued quit nor doubled it.
  int closes = 0;
  while (platform->pollEvent(&kind)) closes += kind == PLATFORM_EVENT_CLOSE;
  EXPECT_EQ(closes, 1);

  SDL_Event close = {};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(window());
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  closes = 0;
  while (platform->pollEvent(&kind)) closes += kind == PLATFORM_EVENT_CLOSE;
  EXPECT_EQ(closes, 1);
}

void pushMotion(int dx, int dy) {
  SDL_Event e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(SdlPlatformTest, MouseLookReportsMinusTheMotionAndDropsTheFirstJump) {
  drainEvents();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  platform->setMouseLook(1);
  EXPECT_TRUE(SDL_GetRelativeMouseMode());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  // Only this first motion is dropped. The next two add up to (3 + 2, -4 + 0) = (5, -4), reported
  // negated as (-5, 4); reading then resets the sum, so a second read gives zeros.
  pushMotion(300, -200);  // the jump of switching on
  drainEvents();
  pushMotion(3, -4);
  pushMotion(2, 0);
  drainEvents();
  int dx = 0, dy = 0;
  platform->readMouseDelta(&dx, &dy);
  EXPECT_EQ(dx, -5);
  EXPECT_EQ(dy, 4);
  platform->readMouseDelta(&dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);

  platform->setMouseLook(0);
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  pushMotion(7, 7);
  drainEvents();
  platform->readMouseDelta(&dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

TEST_F(SdlPlatformTest, ClockCountsMillisecondsSinceTheSystemStarted) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The sum is made in 64 bits and then cut to 32, so it wraps about every 49.7 days: 5,000,000
  // seconds of uptime give 705,032,704.
  const uint32_t expected =
      static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
  const uint32_t now = platform->timeMs();
  // Unsigned subtraction stays right across a wrap, and a clock behind the expected time would
  // give a huge difference and fail.
  EXPECT_LE(now - expected, 5u);
  platform->sleepMs(20);
  const uint32_t later = platform->timeMs();
  EXPECT_GE(later - now, 20u);
  EXPECT_LT(later - now, 500u);
}

}  // namespace
