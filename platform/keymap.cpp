#include "platform/keymap.h"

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

int down(const uint8_t* state, int count, int scancode) { return scancode < count && state[scancode] != 0; }

}  // namespace

void buildKeySnapshot(const uint8_t* scancodeState, int count, uint32_t mouseButtons, uint8_t out[256]) {
  std::memset(out, 0, 256);
  if (scancodeState && count > 0) {
    for (int i = 0; i < 26; ++i)
      if (down(scancodeState, count, SDL_SCANCODE_A + i)) press(out, static_cast<uint8_t>('A' + i));
    // SDL numbers the digit row 1..9 then 0.
    for (int i = 0; i < 9; ++i)
      if (down(scancodeState, count, SDL_SCANCODE_1 + i)) press(out, static_cast<uint8_t>('1' + i));
    if (down(scancodeState, count, SDL_SCANCODE_0)) press(out, '0');
    for (int i = 0; i < 12; ++i)
      if (down(scancodeState, count, SDL_SCANCODE_F1 + i)) press(out, static_cast<uint8_t>(VK_F1 + i));
    for (const KeyBinding& k : SINGLE_KEYS)
      if (down(scancodeState, count, k.scancode)) press(out, k.vk);
  }
  if (mouseButtons & SDL_BUTTON(SDL_BUTTON_LEFT)) press(out, VK_LBUTTON);
  if (mouseButtons & SDL_BUTTON(SDL_BUTTON_RIGHT)) press(out, VK_RBUTTON);
}
