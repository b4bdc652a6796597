#include "render/hud.h"

#include <cstdio>

#include "actors/actor.h"
#include "base/game_state.h"
#include "gfx/device.h"
#include "render/resources.h"
#include "render/screen_text.h"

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

// "死亡者数 %d +%d": the total, then the deaths not yet folded into it.
constexpr const char* DEATHS_FORMAT = "\x8e\x80\x96\x53\x8e\xd2\x90\x94\x20%d +%d";

}  // namespace

void drawPauseNotice() {
  // Black at alpha 160, clockwise on screen like every screen quad.
  constexpr uint32_t BAND = 0xA0000000u;
  const VertexScreen band[4] = {
      {800.0f, 284.0f, 0.0f, 1.0f, BAND, 1.0f, 0.0f},
      {800.0f, 316.0f, 0.0f, 1.0f, BAND, 1.0f, 1.0f},
      {0.0f, 316.0f, 0.0f, 1.0f, BAND, 0.0f, 1.0f},
      {0.0f, 284.0f, 0.0f, 1.0f, BAND, 0.0f, 0.0f},
  };
  gfx->setVertexFormat(FVF_SCREEN);
  gfx->setTexture(0, 0);
  gfx->drawPrimitiveUP(PRIM_TRIANGLE_FAN, 2, band, sizeof(VertexScreen));
  drawTextCentred("PAUSE", 0, 800, 290, 0xFFFFFFFF);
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
