// A real window, a 3.3 core context and the GL device with the game's fixed
// state, for pixel tests under a display. Skips when there is no display (and
// fails then under KM_NO_SKIP, see tests/skip.h).
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "platform/platform.h"
#include "render/device_setup.h"
#include "render/resources.h"
#include "tests/gl/pin_driver.h"
#include "tests/skip.h"

constexpr uint32_t NIGHT = 0xFF142332u;

class GlDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) KM_SKIP("no display");
    platform = sdlPlatform();
    ASSERT_TRUE(platform->createWindow("Kestrelmoor", "template", 20, 20, 800, 600));
    ASSERT_TRUE(platform->loadGlDriver());
    ASSERT_TRUE(platform->createGlContext(GL_RUNG_ACCELERATED));
    pinGlDriverModules();
    gfx = glDevice();
    ASSERT_TRUE(gfx->init());
    up_ = true;
    setFixedDeviceState();  // the state the game sets once after creating the device
    gfx->clear(NIGHT, 1.0f);
  }
  void TearDown() override {
    // Whatever a test drew, the device made no call GL refused.
    if (up_) {
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      gfx->shutdown();
    }
    if (platform) {
      platform->destroyGlContext();
      platform->destroyWindow();
    }
  }

  // One screen quad in the title picture's corner order (right top, right
  // bottom, left bottom, left top), clockwise on screen, as a fan.
  static void drawScreenQuad(float l, float t, float r, float b, uint32_t argb, TextureId tex = 0,
                             bool reversed = false) {
    VertexScreen v[4] = {
        {r, t, 0, 1, argb, 1, 0},
        {r, b, 0, 1, argb, 1, 1},
        {l, b, 0, 1, argb, 0, 1},
        {l, t, 0, 1, argb, 0, 0},
    };
    if (reversed) {
      std::swap(v[1], v[3]);
    }
    gfx->setVertexFormat(FVF_SCREEN);
    gfx->setTexture(0, tex);
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, v, sizeof(VertexScreen));
  }

  static uint32_t pixel(int x, int y) {
    uint32_t p = 0;
    EXPECT_TRUE(glDeviceReadPixels(x, y, 1, 1, &p));
    return p;
  }

  static std::vector<uint32_t> pixels(int x, int y, int w, int h) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    EXPECT_TRUE(glDeviceReadPixels(x, y, w, h, out.data()));
    return out;
  }

  bool up_ = false;
};

inline int channelOf(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Each of r, g, b within tolerance of the expected value.
inline ::testing::AssertionResult colorNear(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int d = channelOf(actual, shift) - channelOf(expected, shift);
    if (d > tolerance || d < -tolerance) {
      char text[48];
      std::snprintf(text, sizeof text, "0x%08X vs 0x%08X", unsigned(actual), unsigned(expected));
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}
