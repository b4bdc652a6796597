#include "shell/frame.h"

#include <cstring>

#include "actors/actor.h"
#include "actors/camera_follow.h"
#include "actors/crowd.h"
#include "actors/movement.h"
#include "actors/population.h"
#include "actors/weapons.h"
#include "base/game_state.h"
#include "effects/bullets.h"
#include "effects/particles.h"
#include "effects/thrown_items.h"
#include "platform/platform.h"
#include "render/device_setup.h"
#include "render/scene.h"
#include "shell/new_game.h"
#include "shell/player_input.h"
#include "shell/screenshot.h"
#include "shell/settings.h"

namespace {

// How long the loop sleeps on the event queue while the window lacks the focus.
constexpr int UNFOCUSED_WAIT_MS = 100;
constexpr int32_t SLACK_FLOOR_MS = -50;
constexpr int32_t SLEEP_THRESHOLD_MS = 10;
constexpr uint32_t SLEEP_SHORT_MS = 2;
constexpr uint32_t FPS_WINDOW_MS = 1000;

int framePacing = 1;  // not digested: a run mode set before the first frame

// The shell around the frames: the pause, and what the window shows while frames stand still.
struct ShellState {
  int paused;
  int pictureDrawn;   // a frame has been drawn, so there is a picture to show again
  int pictureStale;   // the window needs the picture presented again (resized, exposed, paused)
  int settingsDirty;  // a setting changed; written once the events waiting are handled
};
ShellState shell;  // not digested: the window around the game, not game state

// The windowed size the player gave the window is kept; a fullscreen one is not.
void noteWindowSize() {
  shell.pictureStale = 1;
  if (platform->isFullscreen()) return;
  int w = 0, h = 0;
  platform->windowedSize(&w, &h);
  if (w < SETTINGS_MIN_WINDOW_WIDTH || h < SETTINGS_MIN_WINDOW_HEIGHT || w > SETTINGS_MAX_WINDOW_SIDE ||
      h > SETTINGS_MAX_WINDOW_SIDE)
    return;
  if (w == settings.windowWidth && h == settings.windowHeight) return;
  settings.windowWidth = w;
  settings.windowHeight = h;
  shell.settingsDirty = 1;
}

void toggleFullscreen() {
  const int on = platform->isFullscreen() ? 0 : 1;
  shell.pictureStale = 1;
  if (!platform->setFullscreen(on) || settings.fullscreen == on) return;
  settings.fullscreen = on;
  shell.settingsDirty = 1;
}

// Paused, frames stand still as they do without the focus. The cursor is
// given back meanwhile; what was pressed or moved during the pause does not
// act when the game goes on.
void togglePause() {
  shell.paused = shell.paused ? 0 : 1;
  shell.pictureStale = 1;
  if (shell.paused) {
    platform->setMouseLook(0);
  } else {
    platform->discardInput();
    platform->setMouseLook(gameState.mouseMode != MOUSE_OFF);
  }
}

void dispatchEvent(PlatformEventKind kind) {
  switch (kind) {
    case PLATFORM_EVENT_CLOSE:
      gameState.running = 0;
      break;
    case PLATFORM_EVENT_RESIZED:
      noteWindowSize();
      break;
    case PLATFORM_EVENT_EXPOSED:
      shell.pictureStale = 1;
      break;
    case PLATFORM_EVENT_TOGGLE_FULLSCREEN:
      toggleFullscreen();
      break;
    case PLATFORM_EVENT_SCREENSHOT:
      saveScreenshot();
      break;
    case PLATFORM_EVENT_PAUSE:
      togglePause();
      break;
    default:
      break;
  }
}

// While frames stand still the last picture is shown again when the window
// needs it, with "PAUSE" over it while paused.
void showHeldPicture() {
  if (!shell.pictureDrawn || !shell.pictureStale) return;
  shell.pictureStale = 0;
  // A device that was lost and could not be reset ends the game, as in a frame.
  const int shown = shell.paused ? renderPausedFrame() : presentAndRecover();
  if (!shown) gameState.running = 0;
}

// The passes of the playing screen, in their fixed order.
void runPlayingPasses() {
  replenishCrowd();
  updateDecals();
  updateParticles();
  // The player's keys and mouse, after the effects have been updated and
  // before the actor pass acts on the controls.
  readPlayerInput();
  updateActors();
  if (!gameState.crowdFrozen) updateCrowd();
  updateBullets();
  updateThrownItems();
  updateCamera(gameState.playerActor);
  foldDeaths();
}

}  // namespace

int (*afterFrame)() = nullptr;  // not digested: a hook set before the loop starts

void setFramePacing(int on) { framePacing = on ? 1 : 0; }

// A window that could not be made is not reported here: the device then
// fails and says so.
int createMainWindow() {
  if (settings.fullscreen) platform->setFullscreen(1);
  gameState.mainWindow =
      platform->createWindow("Kestrelmoor", "template", 20, 20, settings.windowWidth, settings.windowHeight);
  return gameState.mainWindow;
}

void runMessageLoop() {
  gameState.running = 1;
  shell = ShellState{};
  gfx->setPresentFilter(settings.filter);
  do {
    PlatformEventKind kind = PLATFORM_EVENT_OTHER;
    if (platform->pollEvent(&kind)) {
      dispatchEvent(kind);
      continue;
    }
    if (shell.settingsDirty) {
      shell.settingsDirty = 0;
      saveSettings();
    }
    if (!shell.paused && platform->hasFocus()) {
      runFrame();
      shell.pictureDrawn = 1;
      shell.pictureStale = 0;
      if (afterFrame && !afterFrame()) break;
    } else {
      showHeldPicture();
      platform->waitEvent(UNFOCUSED_WAIT_MS);  // no frame: game time stands still
    }
  } while (gameState.running);
}

int shellPaused() { return shell.paused; }

void readKeyboard() {
  std::memcpy(gameState.keysBefore, gameState.keysNow, sizeof gameState.keysNow);
  platform->readKeyboard(gameState.keysNow);
}

void runFrame() {
  readKeyboard();
  // Escape ends the loop after this frame; the frame still runs to its end.
  if (keyPressed(VK_ESCAPE)) gameState.running = 0;
  if (keyPressed(VK_F12)) toggleCrowdFreeze();
  if (gameState.screen == SCREEN_TITLE) {
    if (keyPressed(VK_RETURN)) {
      newGame();
      gameState.screen = SCREEN_PLAYING;
    }
  } else if (gameState.screen == SCREEN_PLAYING) {
    runPlayingPasses();
  }
  // A device lost for good ends the loop after this frame, as Escape does.
  if (!renderFrame()) gameState.running = 0;
  gameState.frameCounter++;
  paceFrame();
  countFrameRate();
}

void paceFrame() {
  if (!framePacing) {
    frameClock.lastFrameTime = platform->timeMs();
    return;
  }
  uint32_t now = platform->timeMs();
  int32_t remaining = static_cast<int32_t>(frameClock.lastFrameTime - now + FRAME_PERIOD_MS);
  if (frameClock.lastFrameTime == 0) {
    // The very first frame has no earlier one to be held to: it neither waits
    // nor banks. Measured against 0, a clock past 2^31 would even read as
    // weeks of time left.
  } else if (remaining > 0) {
    if (frameClock.slack + remaining < static_cast<int32_t>(FRAME_PERIOD_MS)) {
      // Early time rebuilds the budget first, so the game catches up with lost time.
      frameClock.slack += remaining;
    } else {
      if (remaining >= SLEEP_THRESHOLD_MS) platform->sleepMs(static_cast<uint32_t>(remaining) - SLEEP_SHORT_MS);
      // The last milliseconds are waited out on the clock. The deadline is
      // compared as a difference so that a clock wrapping past 2^32 while we
      // wait cannot leave us spinning until it comes round again.
      uint32_t deadline = frameClock.lastFrameTime + FRAME_PERIOD_MS;
      while (static_cast<int32_t>(platform->timeMs() - deadline) < 0) {
      }
    }
  } else {
    // A late frame draws the budget down, to at most 50 ms of debt.
    frameClock.slack += remaining;
    if (frameClock.slack < SLACK_FLOOR_MS) frameClock.slack = SLACK_FLOOR_MS;
  }
  frameClock.lastFrameTime = platform->timeMs();
}

void countFrameRate() {
  frameClock.framesCounted++;
  // The time since the window opened, as a difference, so that the clock's
  // wrap past 2^32 does not close a window at every frame.
  if (platform->timeMs() - frameClock.windowStart >= FPS_WINDOW_MS) {
    frameClock.fps = frameClock.framesCounted;
    frameClock.framesCounted = 0;
    frameClock.windowStart = platform->timeMs();
  }
}
