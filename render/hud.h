// The head-up display of the playing screen: four text lines in the corners
// (the frame rate, the view and mouse-look modes, the death count, the
// selected weapon), with their labels and colours, and the game's version.
//
//   drawHud();  // last of the playing scene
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

void drawHud();
// "PAUSE" in the middle of the picture, on a dark band.
void drawPauseNotice();
