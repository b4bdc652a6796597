// The keyboard snapshot's mapping from SDL's key and mouse state to the
// 256-byte table indexed by Win32 virtual-key code (bit 7 set = down). Pure and
// free of SDL types so that tests can feed it any state: scancodes are SDL's
// scancode numbers (the USB HID usage ids), mouse buttons SDL's button mask
// (bit 0 left, bit 2 right).
#pragma once

#include <cstdint>

// scancodeState: `count` bytes, nonzero where that scancode is down (as
// SDL_GetKeyboardState gives them). Keys outside the game's set stay 0.
void buildKeySnapshot(const uint8_t* scancodeState, int count, uint32_t mouseButtons, uint8_t out[256]);
