// The keyboard snapshot's mapping from SDL's key, mouse and game-controller
// state to the 256-byte table indexed by Win32 virtual-key code (bit 7 set =
// down). Pure and free of SDL types so that tests can feed it any state:
// scancodes are SDL's scancode numbers (the USB HID usage ids), mouse buttons
// SDL's button mask (bit 0 left, bit 2 right), controller axes and buttons
// SDL's GameController numbering.
#pragma once

#include <cstdint>

// scancodeState: `count` bytes, nonzero where that scancode is down (as
// SDL_GetKeyboardState gives them). Keys outside the game's set stay 0.
void buildKeySnapshot(const uint8_t* scancodeState, int count, uint32_t mouseButtons, uint8_t out[256]);

// A stick must be pushed past this far (of 32767) before it counts, so that a
// resting stick that does not quite centre presses nothing.
constexpr int PAD_STICK_DEAD_ZONE = 8000;
// The trigger counts as pulled past this far (of 32767).
constexpr int PAD_TRIGGER_THRESHOLD = 8000;
constexpr int PAD_AXES = 6;      // SDL_CONTROLLER_AXIS_MAX
constexpr int PAD_BUTTONS = 21;  // SDL_CONTROLLER_BUTTON_MAX

// One controller's state as SDL reports it: axes -32768..32767 (triggers
// 0..32767), buttons nonzero while down.
struct PadState {
  int16_t axes[PAD_AXES];
  uint8_t buttons[PAD_BUTTONS];
};

// Adds the keys the controller stands for to a snapshot, leaving every other
// entry as it is: left stick W/A/S/D, right stick the arrow keys, A Space,
// right trigger Ctrl, right shoulder Shift, Y F1, Start Return, Back Escape.
void addPadToSnapshot(const PadState& pad, uint8_t out[256]);
