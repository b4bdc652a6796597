// The shared game record and the frame clock, both fixed globals, plus the
// key tests over the keyboard snapshot. The frame loop (shell/frame.h) owns
// them; other subsystems read them and write only the fields they own.
#pragma once

#include <cstdint>

enum : int32_t {
  SCREEN_TITLE = 0,
  SCREEN_PLAYING = 1,
};

// GameState.viewMode; F1 cycles them in this order.
enum : int32_t {
  VIEW_FIRST_PERSON = 0,  // in the player's head, looking where the player looks
  VIEW_HIGH = 1,          // smoothed, behind and above, aiming 3.0 above the feet
  VIEW_SHOULDER = 2,      // smoothed, behind the right shoulder, turned 10 degrees left
  VIEW_FIXED = 3,         // stays as the previous frame left it
  VIEW_MODE_COUNT = 4,
};
// The view a new game starts in.
constexpr int32_t START_VIEW_MODE = VIEW_SHOULDER;

// GameState.mouseMode; F2 cycles them in this order. Mouse look is on in
// every mode but MOUSE_OFF; the cursor is hidden exactly then.
enum : int32_t {
  MOUSE_OFF = 0,
  MOUSE_NORMAL = 1,
  MOUSE_FAST = 2,
  MOUSE_SLOW = 3,
  MOUSE_INVERTED = 4,
  MOUSE_MODE_COUNT = 5,
};

constexpr uint32_t DEATH_FOLD_FRAMES = 40;
constexpr uint32_t FRAME_PERIOD_MS = 50;

struct GameState {
  int32_t screen;
  int32_t running;
  uint32_t frameCounter;
  int32_t crowdFrozen;
  int32_t viewMode;
  int32_t mouseMode;
  int32_t playerActor;
  int32_t deathPending;
  uint32_t lastKillFrame;
  int32_t deathTotal;
  int32_t presentActive;
  uint8_t keysNow[256];
  uint8_t keysBefore[256];
  int32_t mainWindow;  // 1 once the window exists
};

struct FrameClock {
  uint32_t lastFrameTime;
  int32_t slack;
  int32_t framesCounted;
  uint32_t windowStart;
  int32_t fps;
};

extern GameState gameState;
extern FrameClock frameClock;

struct Digest;
// Every field, both key snapshots included, for replays.
void digestGameState(Digest& d, const GameState& state);

inline int keyDown(uint8_t vk) { return (gameState.keysNow[vk] & 0x80) != 0; }
inline int keyPressed(uint8_t vk) {
  return (gameState.keysNow[vk] & 0x80) != 0 && (gameState.keysBefore[vk] & 0x80) == 0;
}
