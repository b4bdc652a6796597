#include "render/hud.h"

#include <cstdio>

#include "actors/actor.h"
#include "base/game_state.h"
#include "gfx/device.h"
#include "render/resources.h"

const char* const WEAPON_LABELS[3] = {
    "\x83\x7d\x83\x56\x83\x93\x83\x4b\x83\x93",  // マシンガン
    "\x94\x9a\x92\x65",                          // 爆弾
    "\x83\x76\x83\x8c\x83\x5b\x83\x93\x83\x67",  // プレゼント
};
const char* const VIEW_LABELS[VIEW_MODE_COUNT] = {
    "\x8e\xe5",  // 主
    "\x8f\xe3",  // 上
    "\x89\xa1",  // 横
    "\x8c\xc5",  // 固
};
const char* const MOUSE_LABELS[MOUSE_MODE_COUNT] = {
    "\x96\xb3",  // 無
    "\x95\x81",  // 普
    "\x95\x71",  // 敏
    "\x93\xdd",  // 鈍
    "\x8b\x74",  // 逆
};

namespace {

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

constexpr const char* PROMPT_TEXT = "HIT ENTER KEY";
constexpr const char* BANNER_FORMAT = "Version %s  (c) kestrelmoor";
// "死亡者数 %d +%d": the total, then the deaths not yet folded into it.
constexpr const char* DEATHS_FORMAT = "\x8e\x80\x96\x53\x8e\xd2\x90\x94\x20%d +%d";

// The prompt blinks: shown for 6 frames, hidden for 6.
constexpr uint32_t PROMPT_PERIOD = 12;
constexpr uint32_t PROMPT_SHOWN = 6;

void drawTextIn(const char* text, const TextRect& rect, uint32_t format, uint32_t color) {
  // Without the font the texts are simply not drawn.
  if (!hudFont) return;
  gfx->drawText(hudFont, text, rect, format, color);
}

}  // namespace

void drawScreenQuad(float left, float top, float right, float bottom, uint8_t alpha, int8_t textureSlot, float uLeft,
                    float vTop, float uRight, float vBottom) {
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
  drawTextIn(text, TextRect{0, y, x, SCREEN_HEIGHT}, TEXT_RIGHT, color);
}

void drawTextCentred(const char* text, int left, int right, int y, uint32_t color) {
  drawTextIn(text, TextRect{left, y, right, SCREEN_HEIGHT}, TEXT_CENTER, color);
}

void drawTitleScreen() {
  gfx->setVertexFormat(FVF_SCREEN);
  drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f, 255, TEX_TITLE, 0.0f, 0.0f, 1.0f, 1.0f);
  if (gameState.frameCounter % PROMPT_PERIOD < PROMPT_SHOWN) drawTextLeft(PROMPT_TEXT, 10, 540, 0xFFFFFFFF);
  char banner[256];
  std::snprintf(banner, sizeof banner, BANNER_FORMAT, VERSION_TEXT);
  drawTextCentred(banner, 0, 800, 570, 0xFFFFFFFF);
}

void drawHud() {
  char text[256];

  std::snprintf(text, sizeof text, "%d%%", frameClock.fps * 5);
  drawTextLeft(text, 10, 10, HUD_TEXT_COLOR);

  std::snprintf(text, sizeof text, DEATHS_FORMAT, gameState.deathTotal, gameState.deathPending);
  drawTextLeft(text, 10, 570, HUD_TEXT_COLOR);

  // The modes only ever hold their table's indices; anything else shows nothing.
  const int32_t view = gameState.viewMode;
  const int32_t mouse = gameState.mouseMode;
  if (view >= 0 && view < VIEW_MODE_COUNT && mouse >= 0 && mouse < MOUSE_MODE_COUNT) {
    std::snprintf(text, sizeof text, "%s,%s", VIEW_LABELS[view], MOUSE_LABELS[mouse]);
    drawTextRight(text, 790, 10, HUD_TEXT_COLOR);
  }

  // Read also while the player's slot is free: its weapon fields hold what
  // they last held.
  const int32_t player = gameState.playerActor;
  if (player < 0 || player >= ACTOR_SLOTS) return;
  const Actor& p = actorTable.slots[player];
  if (p.weapon < 0 || p.weapon >= WEAPON_COUNT) return;
  std::snprintf(text, sizeof text, "%s", WEAPON_LABELS[p.weapon]);
  drawTextRight(text, 790, 570, p.cooldown[p.weapon] == 0 ? WEAPON_READY_COLOR : WEAPON_DIMMED_COLOR);
}
