/*
 * Draws the title picture first and the texts after it, with the prompt's blink timed by the
 * game's frame counter alone.
 */
#include "render/title_screen.h"

#include <cstdint>
#include <cstdio>

#include "base/game_state.h"
#include "base/slots.h"
#include "gfx/device.h"
#include "render/hud.h"
#include "render/screen_text.h"

namespace {

constexpr const char* PROMPT_TEXT = "HIT ENTER KEY";
constexpr const char* BANNER_FORMAT = "Version %s  (c) kestrelmoor";

// The prompt blinks: shown for 6 frames, hidden for 6.
constexpr uint32_t PROMPT_PERIOD = 12;
constexpr uint32_t PROMPT_SHOWN = 6;

}  // namespace

void drawTitleScreen() {
  gfx->setVertexFormat(FVF_SCREEN);
  drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f, 255, TEX_TITLE, 0.0f, 0.0f, 1.0f, 1.0f);
  // Counter 17 gives 17 % 12 = 5, still shown; 18 gives 6, hidden until 24.
  if (gameState.frameCounter % PROMPT_PERIOD < PROMPT_SHOWN) drawTextLeft(PROMPT_TEXT, 10, 540, 0xFFFFFFFF);
  char banner[256];
  std::snprintf(banner, sizeof banner, BANNER_FORMAT, VERSION_TEXT);
  drawTextCentred(banner, 0, 800, 570, 0xFFFFFFFF);
}
