// The shared game record and the frame clock, both fixed globals, plus the
// key tests over the keyboard snapshot. The frame loop (shell/frame.h) owns
// them; other subsystems read them and write only the fields they own.
#pragma once

#include <cstdint>

enum : int32_t {
  SCREEN_TITLE = 0,
  SCREEN_PLAYING = 1,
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
