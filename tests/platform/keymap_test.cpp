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
    std::memset(keys, 0xAA, sizeof keys);
    buildKeySnapshot(state, SC_COUNT, 0, keys);
    EXPECT_EQ(keys[c.vk], 0x80);
    EXPECT_EQ(countDown(keys), 1);
  }
}

TEST(KeySnapshot, MouseButtonsAreTheButtonKeys) {
  uint8_t keys[256];
  buildKeySnapshot(nullptr, 0, MOUSE_LEFT, keys);
  EXPECT_EQ(keys[VK_LBUTTON], 0x80);
  EXPECT_EQ(countDown(keys), 1);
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
  EXPECT_EQ(countDown(keys), 3);
  // A state table shorter than the modifier scancodes is not read past its end.
  buildKeySnapshot(state, 100, 0, keys);
  EXPECT_EQ(keys[static_cast<uint8_t>('A')], 0x80);
  EXPECT_EQ(keys[VK_CONTROL], 0);
}

}  // namespace
