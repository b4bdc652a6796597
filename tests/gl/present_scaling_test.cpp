// The picture on a window of another size, with the real GL device and the
// window's own buffers: scaled
// with its aspect kept, black bars where the window's aspect differs, nearest
// or linear; and fullscreen there and back. Needs a screen of at least
// 1920 by 1200 (scripts/test starts its Xvfb so).
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/slots.h"
#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "gfx/picture_fit.h"
#include "platform/platform.h"
#include "render/device_setup.h"
#include "render/resources.h"
#include "render/screen_text.h"
#include "render/title_screen.h"
#include "tests/gl/pin_driver.h"
#include "tests/skip.h"

namespace {

constexpr int SCREEN_W = 1920, SCREEN_H = 1200;

class PresentScaling : public ::testing::Test {
 protected:
  void open(int width, int height) {
    if (!std::getenv("DISPLAY")) KM_SKIP("no display");
    capturing = *sdlPlatform();
    capturing.swapBuffers = captureAndSwap;
    platform = &capturing;
    ASSERT_TRUE(platform->createWindow("Kestrelmoor", "template", 0, 0, width, height));
    made_ = true;
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    if (bounds.w < SCREEN_W || bounds.h < SCREEN_H) {
      KM_SKIP("the screen is smaller than 1920 by 1200");
    }
    ASSERT_TRUE(platform->loadGlDriver());
    ASSERT_TRUE(platform->createGlContext(GL_RUNG_ACCELERATED));
    pinGlDriverModules();
    gfx = glDevice();
    ASSERT_TRUE(gfx->init());
    up_ = true;
    setFixedDeviceState();
    ASSERT_TRUE(waitForSize(width, height));
  }
  void TearDown() override {
    if (up_) {
      releaseTitle();
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      gfx->shutdown();
    }
    if (made_) {
      platform->destroyGlContext();
      platform->destroyWindow();
    }
  }

  // Handles events until the window is w by h, for up to five seconds.
  static bool waitForSize(int w, int h) {
    for (int i = 0; i < 500; ++i) {
      PlatformEventKind kind;
      while (platform->pollEvent(&kind)) {
      }
      int ww = 0, wh = 0;
      platform->windowSize(&ww, &wh);
      if (ww == w && wh == h) return true;
      platform->sleepMs(10);
    }
    int ww = 0, wh = 0;
    platform->windowSize(&ww, &wh);
    ADD_FAILURE() << "the window is " << ww << " by " << wh << ", not " << w << " by " << h;
    return false;
  }

  // The title screen as the game draws it (its picture from the built data
  // folder, the prompt and banner without a font), plus a one-pixel checker
  // in a corner so that every pixel's place shows.
  void drawScene() {
    const std::string title = std::string(KM_RUN_DIR) + "/datlib/kmr_vob_title.bmp";
    textureTable.slots[TEX_TITLE] = createTextureFromFile(title.c_str(), 0);
    ASSERT_NE(textureTable.slots[TEX_TITLE], 0) << title;
    gfx->clear(0xFF142332u, 1.0f);
    gfx->beginScene();
    drawTitleScreen();
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if ((x + y) & 1) {
          const float l = static_cast<float>(x), t = static_cast<float>(y);
          drawScreenQuad(l, t, l + 1, t + 1, 255, -1, 0, 0, 1, 1);
        }
    gfx->endScene();
    picture_.assign(static_cast<size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT, 0);
    ASSERT_TRUE(gfx->readFrame(picture_.data()));
  }
  static void releaseTitle() {
    if (textureTable.slots[TEX_TITLE]) gfx->releaseTexture(textureTable.slots[TEX_TITLE]);
    textureTable.slots[TEX_TITLE] = 0;
  }

  // What the last present put in the window: its back buffer as it was
  // swapped (read there, since under a server without backing store a window
  // of a test running beside this one may cover this one's picture).
  static std::vector<uint32_t> window(int w, int h) {
    EXPECT_EQ(shownWidth, w);
    EXPECT_EQ(shownHeight, h);
    return shown;
  }
  static void captureAndSwap() {
    platform->windowSize(&shownWidth, &shownHeight);
    shown.assign(static_cast<size_t>(shownWidth) * shownHeight, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, shownWidth, shownHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, shown.data());
    // GL's rows run bottom up.
    for (int top = 0, bottom = shownHeight - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(shown.begin() + static_cast<long>(top) * shownWidth,
                       shown.begin() + static_cast<long>(top + 1) * shownWidth,
                       shown.begin() + static_cast<long>(bottom) * shownWidth);
    sdlPlatform()->swapBuffers();
  }
  static inline std::vector<uint32_t> shown;
  static inline int shownWidth = 0, shownHeight = 0;
  static inline Platform capturing;

  uint32_t at(int x, int y) const { return picture_[static_cast<size_t>(y) * PICTURE_WIDTH + x] & 0xFFFFFFu; }

  // Every pixel of the bars black; inside, nearest: the picture's pixel whose
  // area holds the window pixel's centre; linear: within the span of the
  // four picture pixels around that centre.
  void checkWindow(int w, int h, PresentFilter filter, int expectedBarWidth, int expectedBarHeight) {
    const std::vector<uint32_t> shown = window(w, h);
    const PictureRect r = fitPicture(w, h, PICTURE_WIDTH, PICTURE_HEIGHT);
    EXPECT_EQ(r.x, expectedBarWidth);
    EXPECT_EQ(r.y, expectedBarHeight);
    long barPixels = 0, barWrong = 0, inside = 0, insideWrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = shown[static_cast<size_t>(y) * w + x] & 0xFFFFFFu;
        if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height) {
          ++barPixels;
          barWrong += p != 0;
          continue;
        }
        ++inside;
        const double sx = (x - r.x + 0.5) * PICTURE_WIDTH / r.width;
        const double sy = (y - r.y + 0.5) * PICTURE_HEIGHT / r.height;
        if (filter == PRESENT_FILTER_NEAREST) {
          // A centre within a twentieth of a pixel of a picture pixel's edge may round either way.
          bool found = false;
          for (double ex : {-0.05, 0.0, 0.05})
            for (double ey : {-0.05, 0.0, 0.05}) {
              const int px = std::clamp(static_cast<int>(sx + ex), 0, PICTURE_WIDTH - 1);
              const int py = std::clamp(static_cast<int>(sy + ey), 0, PICTURE_HEIGHT - 1);
              found = found || p == at(px, py);
            }
          insideWrong += !found;
          continue;
        }
        const int x0 = std::max(0, static_cast<int>(sx - 0.5)), y0 = std::max(0, static_cast<int>(sy - 0.5));
        const int x1 = std::min(PICTURE_WIDTH - 1, x0 + 1), y1 = std::min(PICTURE_HEIGHT - 1, y0 + 1);
        bool within = true;
        for (int shift : {16, 8, 0}) {
          int lo = 255, hi = 0;
          for (uint32_t q : {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)}) {
            lo = std::min(lo, static_cast<int>((q >> shift) & 0xFF));
            hi = std::max(hi, static_cast<int>((q >> shift) & 0xFF));
          }
          const int c = static_cast<int>((p >> shift) & 0xFF);
          within = within && c >= lo - 2 && c <= hi + 2;
        }
        insideWrong += !within;
      }
    EXPECT_EQ(barPixels, static_cast<long>(w) * h - static_cast<long>(r.width) * r.height);
    EXPECT_EQ(barWrong, 0) << "of " << barPixels << " bar pixels";
    EXPECT_EQ(insideWrong, 0) << "of " << inside << " picture pixels";
  }

  std::vector<uint32_t> picture_;
  bool made_ = false, up_ = false;
};

struct WindowCase {
  const char* name;
  int width, height;
  PresentFilter filter;
  int barWidth, barHeight;
};

const WindowCase WINDOW_CASES[] = {
    {"same_size_nearest", 800, 600, PRESENT_FILTER_NEAREST, 0, 0},
    {"twice_nearest", 1600, 1200, PRESENT_FILTER_NEAREST, 0, 0},
    {"twice_linear", 1600, 1200, PRESENT_FILTER_LINEAR, 0, 0},
    {"wide_nearest", 1920, 1080, PRESENT_FILTER_NEAREST, 240, 0},
    {"wide_linear", 1920, 1080, PRESENT_FILTER_LINEAR, 240, 0},
    {"tall_linear", 1000, 1100, PRESENT_FILTER_LINEAR, 0, 175},
};

TEST_F(PresentScaling, ThePictureFillsTheWindowWithItsAspectKeptAndBlackBars) {
  for (const WindowCase& c : WINDOW_CASES) {
    SCOPED_TRACE(c.name);
    if (!made_) {
      open(c.width, c.height);
      if (testing::Test::IsSkipped() || HasFatalFailure()) return;
    } else {
      SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), c.width, c.height);
      ASSERT_TRUE(waitForSize(c.width, c.height));
    }
    drawScene();
    gfx->setPresentFilter(c.filter);
    gfx->present();
    checkWindow(c.width, c.height, c.filter, c.barWidth, c.barHeight);
  }
}

TEST_F(PresentScaling, FullscreenFillsTheScreenAndTogglingTwiceComesBackToTheSameSize) {
  open(1000, 700);
  if (testing::Test::IsSkipped() || HasFatalFailure()) return;
  drawScene();
  gfx->setPresentFilter(PRESENT_FILTER_NEAREST);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(platform->setFullscreen(1));
    ASSERT_TRUE(waitForSize(SCREEN_W, SCREEN_H));
    EXPECT_TRUE(platform->isFullscreen());
    gfx->present();
    checkWindow(SCREEN_W, SCREEN_H, PRESENT_FILTER_NEAREST, 160, 0);

    ASSERT_TRUE(platform->setFullscreen(0));
    ASSERT_TRUE(waitForSize(1000, 700));
    EXPECT_FALSE(platform->isFullscreen());
    int w = 0, h = 0;
    platform->windowedSize(&w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 700);
    gfx->present();
    checkWindow(1000, 700, PRESENT_FILTER_NEAREST, 33, 0);
  }
}

}  // namespace
