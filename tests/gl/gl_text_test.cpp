/*
 * Draws text and large triangle batches through the shared device, then reads the window back to
 * check which pixels changed. The text tests rely on the fixture having cleared the screen to
 * NIGHT: whatever differs from it counts as drawn. One test draws text between setting device
 * state and using it, to show that the state survives. The last tests push more vertex data than
 * the device's stream holds, first over many draws and then in a single one, and probe known
 * pixels for losses.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/device.h"
#include "tests/gl/gl_fixture.h"

namespace {

// "ＭＳ ゴシック"
constexpr const char* HUD_FACE = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

struct Box {
  int left, top, right, bottom;  // inclusive bounds of the lit pixels; left > right when none
};

Box litPixels(const std::vector<uint32_t>& px, int w, int h) {
  // Starts inside out, so the first lit pixel sets all four bounds and a blank area comes back as
  // left = w, right = -1.
  Box b = {w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Exact comparison: even a faint glyph edge counts as lit, so the area must hold nothing but
      // NIGHT before the text is drawn.
      if (px[static_cast<size_t>(y) * w + x] == NIGHT) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

TEST_F(GlDeviceTest, TextIsDrawnInsideItsRectangleTopAligned) {
  const FontId font = gfx->createFont(HUD_FACE, 20);
  ASSERT_NE(font, 0);
  gfx->drawText(font, "HIT ENTER KEY", TextRect{10, 540, 800, 600}, TEXT_LEFT, 0xFFFFFFFFu);
  const Box b = litPixels(pixels(0, 0, 800, 600), 800, 600);
  EXPECT_GE(b.left, 10);
  EXPECT_LT(b.left, 16);
  EXPECT_GE(b.top, 540);
  // The rectangle is 60 pixels tall; a 20-pixel line centred in it would reach about 580 and fail
  // here.
  EXPECT_LT(b.bottom, 562);
  EXPECT_GT(b.right, 100);  // thirteen cells of a 20-pixel face
  EXPECT_LT(b.right, 200);

  // Right-aligned text ends at the rectangle's right edge.
  gfx->clear(NIGHT, 1.0f);
  gfx->drawText(font, "100%", TextRect{0, 10, 790, 600}, TEXT_RIGHT, 0xDCFFFFFFu);
  const Box r = litPixels(pixels(0, 0, 800, 600), 800, 600);
  EXPECT_LE(r.right, 790);
  EXPECT_GT(r.right, 775);
  EXPECT_GE(r.top, 10);
  gfx->releaseFont(font);
}

TEST_F(GlDeviceTest, TextLeavesTheCallersFormatAndTextureAsTheyWere) {
  const FontId font = gfx->createFont(HUD_FACE, 20);
  ASSERT_NE(font, 0);
  Image img;
  img.levels.resize(1);
  img.levels[0].width = img.levels[0].height = 2;
  img.levels[0].argb.assign(4, 0xFFFF0000u);
  const TextureId red = gfx->createTexture(img, 1);
  ASSERT_NE(red, 0);
  gfx->setRenderState(RS_LIGHTING, 0);
  // At depth 5 this view spans about 3.84 units above and below the centre, so the square below
  // reaches some 78 pixels each way from (400, 300), well clear of the text at 570.
  gfx->setTransform(TRANSFORM_PROJECTION, matrixPerspectiveFovLH(1.3089967f, 1.3333334f, 0.1f, 150.0f));
  gfx->setTransform(TRANSFORM_VIEW, matrixIdentity());
  gfx->setTransform(TRANSFORM_WORLD, matrixIdentity());
  // Format and texture are set before the text and deliberately not again after it; a leftover
  // text format would misread the vertices, and a leftover texture would lose the red.
  gfx->setVertexFormat(FVF_POS_COLOR_TEX);
  gfx->setTexture(0, red);
  gfx->drawText(font, "Version 0.5", TextRect{0, 570, 800, 600}, TEXT_CENTER, 0xFFFFFFFFu);
  // Drawn as the caller left things: 24-byte coloured vertices, red texture.
  VertexPosColorTex v[4] = {{1, 1, 5, 0xFFFFFFFFu, 1, 0},
                            {1, -1, 5, 0xFFFFFFFFu, 1, 1},
                            {-1, -1, 5, 0xFFFFFFFFu, 0, 1},
                            {-1, 1, 5, 0xFFFFFFFFu, 0, 0}};
  gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, v, sizeof(VertexPosColorTex));
  EXPECT_EQ(pixel(400, 300), 0xFFFF0000u);
  gfx->releaseTexture(red);
  gfx->releaseFont(font);
}

TEST_F(GlDeviceTest, ManySmallDrawsWrapTheStreamWithoutLosingOne) {
  // 120 draws of 1000 triangles each pass the stream's size several times over.
  constexpr int DRAWS = 120, TRIANGLES = 1000;
  // Refilled for every draw, so a draw must not depend on this memory once the call has returned.
  std::vector<VertexScreen> v(TRIANGLES * 3);
  for (int d = 0; d < DRAWS; ++d) {
    const float x = static_cast<float>((d % 12) * 20), y = static_cast<float>((d / 12) * 20);
    // Red and blue both carry the draw number, so a cell overwritten by another draw's data shows.
    // Draw 25 goes to x 20, y 40 in 0xFF328019; the highest red, 238, still fits its byte.
    const uint32_t color = 0xFF000000u | static_cast<uint32_t>(d * 2) << 16 | 0x8000u | static_cast<uint32_t>(d);
    for (int t = 0; t < TRIANGLES; ++t) {
      // The same clockwise triangle over and over: right top, right bottom, left bottom of the cell.
      v[t * 3 + 0] = {x + 10, y, 0, 1, color, 0, 0};
      v[t * 3 + 1] = {x + 10, y + 10, 0, 1, color, 0, 0};
      v[t * 3 + 2] = {x, y + 10, 0, 1, color, 0, 0};
    }
    gfx->setVertexFormat(FVF_SCREEN);
    gfx->setTexture(0, 0);
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_LIST, TRIANGLES, v.data(), sizeof(VertexScreen));
  }
  const std::vector<uint32_t> px = pixels(0, 0, 240, 200);
  int wrong = 0;
  for (int d = 0; d < DRAWS; ++d) {
    // Offset 8, 8 lies inside the triangle, which covers the half of the cell where the two
    // offsets add up to more than 10.
    const int x = (d % 12) * 20 + 8, y = (d / 12) * 20 + 8;
    const uint32_t color = 0xFF000000u | static_cast<uint32_t>(d * 2) << 16 | 0x8000u | static_cast<uint32_t>(d);
    wrong += px[static_cast<size_t>(y) * 240 + x] != color;
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(GlDeviceTest, ListLargerThanTheStreamIsDrawnWhole) {
  // 70000 triangles of 28-byte vertices: more than the stream holds at once.
  // The first and the last cover a corner each; those between are empty.
  constexpr int TRIANGLES = 70000;
  std::vector<VertexScreen> v(TRIANGLES * 3, VertexScreen{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0});
  const VertexScreen first[3] = {
      {100, 0, 0, 1, 0xFF00FF00u, 0, 0}, {100, 100, 0, 1, 0xFF00FF00u, 0, 0}, {0, 100, 0, 1, 0xFF00FF00u, 0, 0}};
  const VertexScreen last[3] = {
      {800, 500, 0, 1, 0xFFFF0000u, 0, 0}, {800, 600, 0, 1, 0xFFFF0000u, 0, 0}, {700, 600, 0, 1, 0xFFFF0000u, 0, 0}};
  for (int k = 0; k < 3; ++k) {
    v[k] = first[k];
    // The last triangle starts at vertex 209997, some 5.88 million bytes in, so its corner stays
    // NIGHT if the tail of the list is lost.
    v[(TRIANGLES - 1) * 3 + k] = last[k];
  }
  gfx->setVertexFormat(FVF_SCREEN);
  gfx->setTexture(0, 0);
  gfx->drawPrimitiveUP(PRIM_TRIANGLE_LIST, TRIANGLES, v.data(), sizeof(VertexScreen));
  EXPECT_EQ(pixel(90, 90), 0xFF00FF00u);
  EXPECT_EQ(pixel(790, 590), 0xFFFF0000u);
  EXPECT_EQ(pixel(400, 300), NIGHT);
}

}  // namespace
