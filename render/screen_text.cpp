/*
 * Draws quads and text in pixels of an 800 by 600 screen. The three text calls differ only in the
 * rectangle and alignment they pass to drawTextIn, which needs hudFont. The quad instead takes its
 * texture from textureTable and leaves it set on stage 0.
 */
#include "render/screen_text.h"

#include "gfx/device.h"
#include "render/resources.h"

namespace {

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

void drawTextIn(const char* text, const TextRect& rect, uint32_t format, uint32_t color) {
  // Without the font the texts are simply not drawn.
  if (!hudFont) return;
  gfx->drawText(hudFont, text, rect, format, color);
}

}  // namespace

void drawScreenQuad(float left, float top, float right, float bottom, uint8_t alpha, int8_t textureSlot, float uLeft,
                    float vTop, float uRight, float vBottom) {
  // Alpha fills the top byte above white: 128 gives 0x80FFFFFF.
  const uint32_t color = (static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFFu;
  // Right top, right bottom, left bottom, left top: clockwise on screen, so
  // the quad survives the culling of counter-clockwise triangles.
  const VertexScreen quad[4] = {
      {right, top, 0.0f, 1.0f, color, uRight, vTop},
      {right, bottom, 0.0f, 1.0f, color, uRight, vBottom},
      {left, bottom, 0.0f, 1.0f, color, uLeft, vBottom},
      {left, top, 0.0f, 1.0f, color, uLeft, vTop},
  };
  const TextureId texture = (textureSlot >= 0 && textureSlot < TEXTURE_SLOTS) ? textureTable.slots[textureSlot] : 0;
  gfx->setTexture(0, texture);
  gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, quad, sizeof(VertexScreen));
}

void drawTextLeft(const char* text, int x, int y, uint32_t color) {
  drawTextIn(text, TextRect{x, y, SCREEN_WIDTH, SCREEN_HEIGHT}, TEXT_LEFT, color);
}

void drawTextRight(const char* text, int x, int y, uint32_t color) {
  // Here x is the rectangle's right edge, with the left at 0: x = 790 makes the text end at 790
  // and grow leftwards.
  drawTextIn(text, TextRect{0, y, x, SCREEN_HEIGHT}, TEXT_RIGHT, color);
}

void drawTextCentred(const char* text, int left, int right, int y, uint32_t color) {
  drawTextIn(text, TextRect{left, y, right, SCREEN_HEIGHT}, TEXT_CENTER, color);
}
