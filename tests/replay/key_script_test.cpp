// Key scripts: what each item means, the items refused, and what the
// scripted platform delivers to the game in each frame.
#include "shell/key_script.h"

#include <gtest/gtest.h>

#include "platform/scripted_platform.h"

namespace {

struct Delivered {
  int keyDown;  // bit 7 of the key's byte in the snapshot
  int dx, dy;   // what readMouseDelta gives the game
};

Delivered deliver(const KeyScript& script, uint32_t frame, uint8_t vk) {
  applyKeyScript(script, frame);
  uint8_t keys[256];
  platform->readKeyboard(keys);
  Delivered d{(keys[vk] & 0x80) != 0, 0, 0};
  platform->readMouseDelta(&d.dx, &d.dy);
  return d;
}

class KeyScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { platform = scriptedPlatform(); }
};

struct FrameCase {
  const char* name;
  const char* script;
  uint8_t vk;
  uint32_t frame;
  Delivered expected;
};

const FrameCase FRAME_CASES[] = {
    {"pressed in its frame", "5:RETURN", VK_RETURN, 5, {1, 0, 0}},
    {"not before", "5:RETURN", VK_RETURN, 4, {0, 0, 0}},
    {"not after", "5:RETURN", VK_RETURN, 6, {0, 0, 0}},
    {"held to the last frame", "10-20:W", 'W', 20, {1, 0, 0}},
    {"released after it", "10-20:W", 'W', 21, {0, 0, 0}},
    {"lower-case names", "3:f12", VK_F12, 3, {1, 0, 0}},
    {"digit key", "3:7", '7', 3, {1, 0, 0}},
    {"mouse in its frame", "12:MOUSE:-5:3", 0, 12, {0, -5, 3}},
    {"no mouse in the next frame", "12:MOUSE:-5:3", 0, 13, {0, 0, 0}},
    {"mouse over a span", "12-14:MOUSE:4:-1", 0, 14, {0, 4, -1}},
    {"mouse items of one frame add up", "12:MOUSE:1:2,10-20:MOUSE:3:4", 0, 12, {0, 4, 6}},
    {"keys and mouse together", "7:LBUTTON 7:MOUSE:0:-9", VK_LBUTTON, 7, {1, 0, -9}},
    {"settings are not items", "seed=4 frames=10 every=2 3:SPACE", VK_SPACE, 3, {1, 0, 0}},
    {"a code by number", "3:0x1b", VK_ESCAPE, 3, {1, 0, 0}},
    {"a hold from its frame", "4:KEYS:W+CONTROL", 'W', 4, {1, 0, 0}},
    {"not before it", "4:KEYS:W+CONTROL", 'W', 3, {0, 0, 0}},
    {"held to the end without another", "4:KEYS:W", 'W', 900, {1, 0, 0}},
    {"up to the next hold", "4:KEYS:W 9:KEYS:NONE", 'W', 8, {1, 0, 0}},
    {"released by the next", "4:KEYS:W 9:KEYS:NONE", 'W', 9, {0, 0, 0}},
    {"holds in any order", "9:KEYS:NONE 4:KEYS:W", 'W', 6, {1, 0, 0}},
    {"of two in a frame the later", "4:KEYS:W 4:KEYS:S", 'W', 4, {0, 0, 0}},
    {"other items add to a hold", "4:KEYS:W 6:SPACE", VK_SPACE, 6, {1, 0, 0}},
    {"and the hold stays under them", "4:KEYS:W 6:SPACE", 'W', 6, {1, 0, 0}},
};

TEST_F(KeyScriptTest, EachFrameGetsTheKeysAndMouseOfItsItems) {
  for (const FrameCase& c : FRAME_CASES) {
    KeyScript script;
    ASSERT_TRUE(parseKeyScript(c.script, script)) << c.name;
    Delivered d = deliver(script, c.frame, c.vk);
    EXPECT_EQ(d.keyDown, c.expected.keyDown) << c.name;
    EXPECT_EQ(d.dx, c.expected.dx) << c.name;
    EXPECT_EQ(d.dy, c.expected.dy) << c.name;
  }
}

TEST_F(KeyScriptTest, AFrameWithoutMotionDeliversNoneEvenIfTheGameDidNotRead) {
  KeyScript script;
  ASSERT_TRUE(parseKeyScript("3:MOUSE:8:8", script));
  applyKeyScript(script, 3);  // the game leaves this frame's motion unread
  Delivered d = deliver(script, 4, 0);
  EXPECT_EQ(d.dx, 0);
  EXPECT_EQ(d.dy, 0);
}

TEST_F(KeyScriptTest, SettingsAreRead) {
  KeyScript script;
  ASSERT_TRUE(parseKeyScript("seed=4 frames=10 every=2", script));
  EXPECT_EQ(script.seed, 4u);
  EXPECT_EQ(script.frames, 10u);
  EXPECT_EQ(script.every, 2u);
  EXPECT_TRUE(script.seedSet && script.framesSet && script.everySet);
}

TEST_F(KeyScriptTest, EveryCodeHasANameThatReadsBackAsIt) {
  for (int vk = 0; vk < 256; vk++) {
    uint8_t back = 0;
    ASSERT_TRUE(keyCode(keyName(static_cast<uint8_t>(vk)), back)) << vk << " " << keyName(static_cast<uint8_t>(vk));
    EXPECT_EQ(back, vk) << keyName(static_cast<uint8_t>(vk));
  }
  EXPECT_STREQ(keyName(VK_CONTROL), "CONTROL");
  EXPECT_STREQ(keyName(VK_F12), "F12");
  EXPECT_STREQ(keyName(0x09), "0x09");
}

TEST_F(KeyScriptTest, AScriptLastsItsFramesOrToItsLastItem) {
  const struct {
    const char* script;
    uint32_t length;
  } CASES[] = {
      {"", 0},
      {"frames=50 3:W", 50},
      {"3:W", 4},
      {"3-9:W 2:MOUSE:1:1", 10},
      {"4:KEYS:W", 5},
      {"20-30:MOUSE:1:0 7:KEYS:NONE", 31},
      {"frames=0 5:W", 0},
  };
  for (const auto& c : CASES) {
    KeyScript script;
    ASSERT_TRUE(parseKeyScript(c.script, script)) << c.script;
    EXPECT_EQ(keyScriptLength(script), c.length) << c.script;
  }
}

TEST_F(KeyScriptTest, MalformedItemsAreRefused) {
  const char* const BAD[] = {
      "5",                  // no key
      "5:NOSUCHKEY",        // unknown key
      "5:F13",              // no such function key
      "x:W",                // no frame
      "9-3:W",              // span ends before it starts
      "5:W:1",              // a key takes no values
      "5:MOUSE",            // motion without values
      "5:MOUSE:3",          // one value
      "5:MOUSE:3:4:5",      // three values
      "5:MOUSE:a:4",        // not a number
      "5:MOUSE:1.5:4",      // not a whole number
      "5:MOUSE:9999999:0",  // beyond any frame's motion
      "speed=3",            // unknown setting
      "every=0",            // no checkpoints
      "frames=-1",          // negative count
      "5:KEYS",             // a hold without keys
      "5:KEYS:",            // nor NONE
      "5:KEYS:W+",          // an empty name
      "5:KEYS:W+NOPE",      // an unknown one
      "5-9:KEYS:W",         // a hold starts in one frame
      "5:0x1",              // a code takes two digits
      "5:0xG1",             // hexadecimal ones
  };
  for (const char* item : BAD) {
    KeyScript script;
    EXPECT_FALSE(parseKeyScript(item, script)) << item;
    // The form that reports in a buffer names the item among good ones.
    KeyScript other;
    char error[256] = "";
    EXPECT_FALSE(parseKeyScript(std::string("1:RETURN ") + item + " 9:W", other, error, sizeof error)) << item;
    EXPECT_EQ(std::string(error), std::string("bad key item \"") + item + "\"");
  }
}

}  // namespace
