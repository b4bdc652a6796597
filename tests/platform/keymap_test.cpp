/*
 * Checks how raw input becomes a 256-entry table of virtual keys, in which 0x80 means down. Plain
 * arrays stand for the keyboard, mouse and controller, so no window or device is needed.
 * buildKeySnapshot rewrites the whole table from scancodes and mouse buttons, and addPadToSnapshot
 * then adds the controller's keys on top, so the two must run in that order. Most cases check both
 * the expected entry and the number of entries set, which catches stray keys as well as missing
 * ones.
 */
#include "platform/keymap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"

namespace {

// SDL scancode numbers (USB HID usage ids) of the keys under test.
enum : int {
  SC_A = 4,
  SC_Z = 29,
  SC_1 = 30,
  SC_9 = 38,
  // Zero comes after nine here, while in character codes it comes before one, so a single offset
  // can't map all ten digits.
  SC_0 = 39,
  SC_RETURN = 40,
  SC_ESCAPE = 41,
  SC_SPACE = 44,
  SC_F1 = 58,
  SC_F12 = 69,
  SC_RIGHT = 79,
  SC_LEFT = 80,
  SC_DOWN = 81,
  SC_UP = 82,
  SC_KP_ENTER = 88,
  SC_LCTRL = 224,
  SC_LSHIFT = 225,
  SC_RCTRL = 228,
  SC_RSHIFT = 229,
  SC_COUNT = 512,
};
// One bit for each button, in the order of SDL's own button mask: left 1, middle 2, right 4.
constexpr uint32_t MOUSE_LEFT = 1u << 0, MOUSE_MIDDLE = 1u << 1, MOUSE_RIGHT = 1u << 2;

struct KeyCase {
  const char* name;
  int scancode;
  uint8_t vk;
};

const KeyCase KEY_CASES[] = {
    {"A", SC_A, 'A'},
    {"Z", SC_Z, 'Z'},
    {"digit1", SC_1, '1'},
    {"digit9", SC_9, '9'},
    {"digit0", SC_0, '0'},
    {"Return", SC_RETURN, VK_RETURN},
    {"keypadEnter", SC_KP_ENTER, VK_RETURN},
    {"Escape", SC_ESCAPE, VK_ESCAPE},
    {"Space", SC_SPACE, VK_SPACE},
    {"F1", SC_F1, VK_F1},
    {"F2", SC_F1 + 1, VK_F2},
    {"F12", SC_F12, VK_F12},
    {"Left", SC_LEFT, VK_LEFT},
    {"Right", SC_RIGHT, VK_RIGHT},
    {"Up", SC_UP, VK_UP},
    {"Down", SC_DOWN, VK_DOWN},
    {"leftCtrl", SC_LCTRL, VK_CONTROL},
    {"rightCtrl", SC_RCTRL, VK_CONTROL},
    {"leftShift", SC_LSHIFT, VK_SHIFT},
    {"rightShift", SC_RSHIFT, VK_SHIFT},
};

// Counts any nonzero entry, not just 0x80, so leftover or wrong values show up too.
int countDown(const uint8_t keys[256]) {
  int n = 0;
  for (int i = 0; i < 256; ++i) n += keys[i] != 0;
  return n;
}

TEST(KeySnapshot, EachKeySetsExactlyItsVirtualKey) {
  for (const KeyCase& c : KEY_CASES) {
    SCOPED_TRACE(c.name);
    uint8_t state[SC_COUNT] = {};
    state[c.scancode] = 1;
    uint8_t keys[256];
    // Filled with junk so that an entry the function fails to write is counted as down.
    std::memset(keys, 0xAA, sizeof keys);
    buildKeySnapshot(state, SC_COUNT, 0, keys);
    EXPECT_EQ(keys[c.vk], 0x80);
    EXPECT_EQ(countDown(keys), 1);
  }
}

TEST(KeySnapshot, MouseButtonsAreTheButtonKeys) {
  uint8_t keys[256];
  // A null state is allowed when its length is 0: the mouse buttons still count.
  buildKeySnapshot(nullptr, 0, MOUSE_LEFT, keys);
  EXPECT_EQ(keys[VK_LBUTTON], 0x80);
  EXPECT_EQ(countDown(keys), 1);
  // The table still holds the left button from the call before, so this also checks that it is
  // cleared. The middle button has no key of its own, hence a count of 1.
  buildKeySnapshot(nullptr, 0, MOUSE_RIGHT | MOUSE_MIDDLE, keys);
  EXPECT_EQ(keys[VK_RBUTTON], 0x80);
  EXPECT_EQ(keys[VK_LBUTTON], 0);
  EXPECT_EQ(countDown(keys), 1);
}

TEST(KeySnapshot, NothingDownAndUnmappedKeysClearTheTable) {
  uint8_t state[SC_COUNT] = {};
  state[57] = 1;   // caps lock
  state[104] = 1;  // F13
  uint8_t keys[256];
  std::memset(keys, 0xFF, sizeof keys);
  buildKeySnapshot(state, SC_COUNT, 0, keys);
  EXPECT_EQ(countDown(keys), 0);
}

TEST(KeySnapshot, BothCtrlKeysShareOneEntryAndShortStatesAreRead) {
  uint8_t state[SC_COUNT] = {};
  state[SC_LCTRL] = 1;
  state[SC_RCTRL] = 1;
  state[SC_A] = 1;
  uint8_t keys[256];
  buildKeySnapshot(state, SC_COUNT, MOUSE_LEFT, keys);
  EXPECT_EQ(keys[VK_CONTROL], 0x80);
  EXPECT_EQ(keys[static_cast<uint8_t>('A')], 0x80);
  EXPECT_EQ(keys[VK_LBUTTON], 0x80);
  // Four inputs are down but only three entries are set, as both Ctrl keys write the same one.
  EXPECT_EQ(countDown(keys), 3);
  // A state table shorter than the modifier scancodes is not read past its end.
  buildKeySnapshot(state, 100, 0, keys);
  // Scancode 4 lies within the length of 100 and is still read. The Ctrl scancodes 224 and 228 lie
  // beyond it, so Ctrl is up although the array has both set.
  EXPECT_EQ(keys[static_cast<uint8_t>('A')], 0x80);
  EXPECT_EQ(keys[VK_CONTROL], 0);
}

// SDL's GameController numbering.
enum : int {
  // Axes and buttons are numbered separately, each from 0, because they index different arrays of
  // PadState.
  AXIS_LEFTX = 0,
  AXIS_LEFTY = 1,
  AXIS_RIGHTX = 2,
  AXIS_RIGHTY = 3,
  AXIS_TRIGGERLEFT = 4,
  AXIS_TRIGGERRIGHT = 5,
  BUTTON_A = 0,
  BUTTON_B = 1,
  BUTTON_X = 2,
  BUTTON_Y = 3,
  BUTTON_BACK = 4,
  BUTTON_START = 6,
  BUTTON_LEFTSHOULDER = 9,
  BUTTON_RIGHTSHOULDER = 10,
  BUTTON_DPAD_UP = 11,
};

struct PadAxisCase {
  const char* name;
  int axis;
  int value;
  int vk;  // -1: nothing pressed
};

// Limits are exclusive: a stick resting exactly on the dead zone, or a trigger exactly on its
// threshold, presses nothing, and one step further does. Negative Y is up. The full-left value
// -32768 has no positive counterpart in 16 bits, so it also covers the end of the range.
const PadAxisCase PAD_AXIS_CASES[] = {
    {"leftStickUpPastDeadZone", AXIS_LEFTY, -PAD_STICK_DEAD_ZONE - 1, 'W'},
    {"leftStickUpAtDeadZone", AXIS_LEFTY, -PAD_STICK_DEAD_ZONE, -1},
    {"leftStickDownPastDeadZone", AXIS_LEFTY, PAD_STICK_DEAD_ZONE + 1, 'S'},
    {"leftStickDownAtDeadZone", AXIS_LEFTY, PAD_STICK_DEAD_ZONE, -1},
    {"leftStickFullLeft", AXIS_LEFTX, -32768, 'A'},
    {"leftStickFullRight", AXIS_LEFTX, 32767, 'D'},
    {"rightStickUp", AXIS_RIGHTY, -PAD_STICK_DEAD_ZONE - 1, VK_UP},
    {"rightStickDown", AXIS_RIGHTY, 32767, VK_DOWN},
    {"rightStickLeft", AXIS_RIGHTX, -32768, VK_LEFT},
    {"rightStickRightAtDeadZone", AXIS_RIGHTX, PAD_STICK_DEAD_ZONE, -1},
    {"rightStickRight", AXIS_RIGHTX, PAD_STICK_DEAD_ZONE + 1, VK_RIGHT},
    {"rightTriggerPulled", AXIS_TRIGGERRIGHT, PAD_TRIGGER_THRESHOLD + 1, VK_CONTROL},
    {"rightTriggerAtThreshold", AXIS_TRIGGERRIGHT, PAD_TRIGGER_THRESHOLD, -1},
    {"leftTriggerUnbound", AXIS_TRIGGERLEFT, 32767, -1},
};

TEST(PadSnapshot, EachStickAndTriggerPressesItsKeyOnlyPastItsThreshold) {
  for (const PadAxisCase& c : PAD_AXIS_CASES) {
    SCOPED_TRACE(c.name);
    PadState pad = {};
    pad.axes[c.axis] = static_cast<int16_t>(c.value);
    // Must start zeroed, since addPadToSnapshot only adds keys and junk would be counted.
    uint8_t keys[256] = {};
    addPadToSnapshot(pad, keys);
    // A vk of -1 must not be used as an index; for those rows the count of 0 below is the whole
    // check.
    if (c.vk >= 0) {
      EXPECT_EQ(keys[c.vk], 0x80);
    }
    EXPECT_EQ(countDown(keys), c.vk >= 0 ? 1 : 0);
  }
}

struct PadButtonCase {
  const char* name;
  int button;
  int vk;  // -1: nothing pressed
};

// Unbound buttons are listed too, so that binding one by accident fails here.
const PadButtonCase PAD_BUTTON_CASES[] = {
    {"A", BUTTON_A, VK_SPACE},
    {"rightShoulder", BUTTON_RIGHTSHOULDER, VK_SHIFT},
    {"Y", BUTTON_Y, VK_F1},
    {"Start", BUTTON_START, VK_RETURN},
    {"Back", BUTTON_BACK, VK_ESCAPE},
    {"Bunbound", BUTTON_B, -1},
    {"Xunbound", BUTTON_X, -1},
    {"leftShoulderUnbound", BUTTON_LEFTSHOULDER, -1},
    {"dpadUnbound", BUTTON_DPAD_UP, -1},
};

TEST(PadSnapshot, EachBoundButtonPressesItsKey) {
  for (const PadButtonCase& c : PAD_BUTTON_CASES) {
    SCOPED_TRACE(c.name);
    PadState pad = {};
    pad.buttons[c.button] = 1;
    uint8_t keys[256] = {};
    addPadToSnapshot(pad, keys);
    if (c.vk >= 0) {
      EXPECT_EQ(keys[c.vk], 0x80);
    }
    EXPECT_EQ(countDown(keys), c.vk >= 0 ? 1 : 0);
  }
}

TEST(PadSnapshot, ControllerAddsToTheKeyboardWithoutClearingIt) {
  uint8_t state[SC_COUNT] = {};
  state[SC_F12] = 1;
  uint8_t keys[256];
  buildKeySnapshot(state, SC_COUNT, MOUSE_LEFT, keys);
  PadState pad = {};
  // Each axis is judged by itself, so a diagonal push holds two keys at once.
  pad.axes[AXIS_LEFTX] = 20000;   // D
  pad.axes[AXIS_LEFTY] = -20000;  // W, diagonally
  pad.buttons[BUTTON_A] = 1;
  addPadToSnapshot(pad, keys);
  EXPECT_EQ(keys[VK_F12], 0x80);
  EXPECT_EQ(keys[VK_LBUTTON], 0x80);
  EXPECT_EQ(keys[static_cast<uint8_t>('D')], 0x80);
  EXPECT_EQ(keys[static_cast<uint8_t>('W')], 0x80);
  EXPECT_EQ(keys[VK_SPACE], 0x80);
  // F12 and the left mouse button from the first call, and D, W and Space from the controller.
  EXPECT_EQ(countDown(keys), 5);
}

}  // namespace
