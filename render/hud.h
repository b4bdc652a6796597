// Everything drawn in screen pixels: the title screen (picture, blinking
// prompt, version banner) and the head-up display of the playing screen (four
// text lines in the corners), with the screen-quad and text routines they use.
// Texts are Shift-JIS byte strings drawn with hudFont; colours are ARGB.
//
//   gfx->setVertexFormat(FVF_SCREEN);
//   drawScreenQuad(0, 0, 800, 600, 255, TEX_TITLE, 0, 0, 1, 1);
//   drawTextRight(text, 790, 10, HUD_TEXT_COLOR);
#pragma once

#include <cstdint>

#include "base/game_state.h"

constexpr const char* VERSION_TEXT = "0.5";
constexpr uint32_t HUD_TEXT_COLOR = 0xDCFFFFFF;
constexpr uint32_t WEAPON_READY_COLOR = 0xFFFFFFFF;
constexpr uint32_t WEAPON_DIMMED_COLOR = 0x8CFFFFFF;

// Indexed by Actor.weapon: "マシンガン", "爆弾", "プレゼント".
extern const char* const WEAPON_LABELS[3];
// Indexed by GameState.viewMode: "主", "上", "横", "固".
extern const char* const VIEW_LABELS[VIEW_MODE_COUNT];
// Indexed by GameState.mouseMode: "無", "普", "敏", "鈍", "逆".
extern const char* const MOUSE_LABELS[MOUSE_MODE_COUNT];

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

void drawTitleScreen();
void drawHud();
