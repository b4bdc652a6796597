// What is drawn in screen pixels, for the title screen and the head-up
// display: a textured quad and top-aligned text lines. Texts are Shift-JIS
// byte strings drawn with hudFont; colours are ARGB.
//
//   gfx->setVertexFormat(FVF_SCREEN);
//   drawScreenQuad(0, 0, 800, 600, 255, TEX_TITLE, 0, 0, 1, 1);
//   drawTextRight(text, 790, 10, HUD_TEXT_COLOR);
#pragma once

#include <cstdint>

// One quad from (left, top) to (right, bottom) in pixels, white with the given
// alpha, textured with textureTable slot textureSlot (untextured when the slot
// is empty or out of range). The caller has set the screen vertex format.
void drawScreenQuad(float left, float top, float right, float bottom, uint8_t alpha, int8_t textureSlot, float uLeft,
                    float vTop, float uRight, float vBottom);

// Text top-aligned at y: left-aligned from x, right-aligned to the right edge x,
// or centred between left and right. Nothing is drawn without a font.
void drawTextLeft(const char* text, int x, int y, uint32_t color);
void drawTextRight(const char* text, int x, int y, uint32_t color);
void drawTextCentred(const char* text, int left, int right, int y, uint32_t color);
