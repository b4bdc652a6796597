/*
 * Turns held keys, mouse buttons and controller inputs into 0x80 marks in a 256-byte table.
 * buildKeySnapshot clears the table before filling it, while addPadToSnapshot just adds marks, so
 * the controller has to come second or its keys are wiped. Since a mark is set and never taken
 * back after the clear, several inputs can share one key.
 */
#include "platform/keymap.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_scancode.h>

#include <cstring>

#include "platform/platform.h"

namespace {

struct KeyBinding {
  int scancode;
  uint8_t vk;
};

// Letters and digits are laid out in runs, the rest one by one. Both Ctrl keys
// share VK_CONTROL and both Shift keys VK_SHIFT.
constexpr KeyBinding SINGLE_KEYS[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN}, {SDL_SCANCODE_KP_ENTER, VK_RETURN}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, VK_SPACE},   {SDL_SCANCODE_LEFT, VK_LEFT},       {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},   {SDL_SCANCODE_DOWN, VK_DOWN},       {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL}, {SDL_SCANCODE_LSHIFT, VK_SHIFT},    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
};

void press(uint8_t out[256], uint8_t vk) { out[vk] = 0x80; }

// PadState's arrays are sized by constants from a header without SDL types, yet indexed here by
// SDL's enums. A mismatch in the counts stops the build.
static_assert(PAD_AXES == SDL_CONTROLLER_AXIS_MAX);
static_assert(PAD_BUTTONS == SDL_CONTROLLER_BUTTON_MAX);

struct PadButtonBinding {
  int button;
  uint8_t vk;
};

constexpr PadButtonBinding PAD_BUTTON_KEYS[] = {
    {SDL_CONTROLLER_BUTTON_A, VK_SPACE},     {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, VK_SHIFT},
    {SDL_CONTROLLER_BUTTON_Y, VK_F1},        {SDL_CONTROLLER_BUTTON_START, VK_RETURN},
    {SDL_CONTROLLER_BUTTON_BACK, VK_ESCAPE},
};

// A stick axis presses one key each way once it leaves the dead zone
// (negative is left or up, as SDL reports it).
void stickAxis(int value, uint8_t negative, uint8_t positive, uint8_t out[256]) {
  // Both tests are strict: 8000 presses nothing, 8001 presses the positive key.
  if (value < -PAD_STICK_DEAD_ZONE) press(out, negative);
  if (value > PAD_STICK_DEAD_ZONE) press(out, positive);
}

// A scancode at or past count reads as up, so a short state array is never overrun.
int down(const uint8_t* state, int count, int scancode) { return scancode < count && state[scancode] != 0; }

}  // namespace

void buildKeySnapshot(const uint8_t* scancodeState, int count, uint32_t mouseButtons, uint8_t out[256]) {
  // Cleared even when scancodeState is null, so the mouse buttons alone still give a full
  // snapshot.
  std::memset(out, 0, 256);
  if (scancodeState && count > 0) {
    // Works because SDL's scancodes and ASCII both keep A to Z in one run: i = 2 maps
    // SDL_SCANCODE_C to 'C'.
    for (int i = 0; i < 26; ++i)
      if (down(scancodeState, count, SDL_SCANCODE_A + i)) press(out, static_cast<uint8_t>('A' + i));
    // SDL numbers the digit row 1..9 then 0.
    for (int i = 0; i < 9; ++i)
      if (down(scancodeState, count, SDL_SCANCODE_1 + i)) press(out, static_cast<uint8_t>('1' + i));
    if (down(scancodeState, count, SDL_SCANCODE_0)) press(out, '0');
    // i = 11 gives 0x70 + 11 = 0x7B, which is VK_F12.
    for (int i = 0; i < 12; ++i)
      if (down(scancodeState, count, SDL_SCANCODE_F1 + i)) press(out, static_cast<uint8_t>(VK_F1 + i));
    for (const KeyBinding& k : SINGLE_KEYS)
      if (down(scancodeState, count, k.scancode)) press(out, k.vk);
  }
  if (mouseButtons & SDL_BUTTON(SDL_BUTTON_LEFT)) press(out, VK_LBUTTON);
  if (mouseButtons & SDL_BUTTON(SDL_BUTTON_RIGHT)) press(out, VK_RBUTTON);
}

void addPadToSnapshot(const PadState& pad, uint8_t out[256]) {
  stickAxis(pad.axes[SDL_CONTROLLER_AXIS_LEFTX], 'A', 'D', out);
  stickAxis(pad.axes[SDL_CONTROLLER_AXIS_LEFTY], 'W', 'S', out);
  stickAxis(pad.axes[SDL_CONTROLLER_AXIS_RIGHTX], VK_LEFT, VK_RIGHT, out);
  stickAxis(pad.axes[SDL_CONTROLLER_AXIS_RIGHTY], VK_UP, VK_DOWN, out);
  // A trigger rests at 0 and moves one way, so one comparison is enough.
  if (pad.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] > PAD_TRIGGER_THRESHOLD) press(out, VK_CONTROL);
  for (const PadButtonBinding& b : PAD_BUTTON_KEYS)
    if (pad.buttons[b.button]) press(out, b.vk);
}
