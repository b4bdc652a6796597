// The SDL platform's key snapshot beyond the plain key state: taps shorter
// than a frame, and game controllers (SDL's virtual joystick, no hardware)
// mapped onto the same virtual keys, plugged in and out while running.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "tests/gl/pin_driver.h"
#include "tests/skip.h"

namespace {

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) KM_SKIP("no display");
    platform = sdlPlatform();
    ASSERT_TRUE(platform->createWindow("Kestrelmoor", "template", 20, 20, 800, 600));
    made_ = true;
    pinGlDriverModules();
    drainEvents();
    snapshot();  // whatever was latched before the test
  }
  void TearDown() override {
    if (!made_) return;
    detachPad();
    platform->destroyWindow();
  }
  static void drainEvents() {
    PlatformEventKind kind;
    while (platform->pollEvent(&kind)) {
    }
  }
  // One frame's worth: the events the loop would dispatch, then the snapshot.
  const uint8_t* snapshot() {
    drainEvents();
    platform->readKeyboard(keys_);
    return keys_;
  }
  int down(uint8_t vk) const { return (keys_[vk] & 0x80) != 0; }
  int countDown() const {
    int n = 0;
    for (uint8_t k : keys_) n += (k & 0x80) != 0;
    return n;
  }

  // A virtual controller with every standard axis and button.
  void attachPad() {
    padIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(padIndex_, 0) << SDL_GetError();
    pad_ = SDL_JoystickOpen(padIndex_);
    ASSERT_NE(pad_, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(padIndex_));
  }
  void detachPad() {
    unplug(pad_);
    pad_ = nullptr;
  }
  // Closes the test's handle on a virtual controller and unplugs it.
  static void unplug(SDL_Joystick* pad) {
    if (!pad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }

  uint8_t keys_[256] = {};
  SDL_Joystick* pad_ = nullptr;
  int padIndex_ = -1;
  bool made_ = false;
};

void pushKey(Uint32 type, SDL_Scancode code, int repeat = 0) {
  SDL_Event e = {};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = static_cast<Uint8>(repeat);
  e.key.keysym.scancode = code;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushButton(Uint32 type, Uint8 button) {
  SDL_Event e = {};
  e.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// A pushed event does not move SDL's own key state, which therefore reads
// the key as up by the time of the snapshot: exactly a tap between frames.
TEST_F(SdlInputTest, AKeyOrButtonTappedBetweenSnapshotsIsDownInExactlyTheNextOne) {
  struct TapCase {
    const char* name;
    void (*tap)();
    uint8_t vk;
  };
  const TapCase cases[] = {
      {"Space",
       [] {
         pushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
         pushKey(SDL_KEYUP, SDL_SCANCODE_SPACE);
       },
       VK_SPACE},
      {"rightShift",
       [] {
         pushKey(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT);
         pushKey(SDL_KEYUP, SDL_SCANCODE_RSHIFT);
       },
       VK_SHIFT},
      {"F2",
       [] {
         pushKey(SDL_KEYDOWN, SDL_SCANCODE_F2);
         pushKey(SDL_KEYUP, SDL_SCANCODE_F2);
       },
       VK_F2},
      {"rightButton",
       [] {
         pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
         pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
       },
       VK_RBUTTON},
      {"leftButton",
       [] {
         pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
         pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
       },
       VK_LBUTTON},
  };
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot();
    EXPECT_FALSE(down(c.vk));
    c.tap();
    snapshot();
    EXPECT_TRUE(down(c.vk));
    EXPECT_EQ(countDown(), 1);
    snapshot();
    EXPECT_FALSE(down(c.vk));
  }
}

TEST_F(SdlInputTest, AutoRepeatOfAHeldKeyDoesNotKeepItDownPastItsRelease) {
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_W, 1);
  snapshot();
  EXPECT_FALSE(down('W'));
  EXPECT_EQ(countDown(), 0);
}

TEST_F(SdlInputTest, ControllerMapsOntoTheGameKeys) {
  attachPad();
  snapshot();  // the controller is opened on its added event
  EXPECT_EQ(countDown(), 0);
  struct PadCase {
    const char* name;
    int axis;  // -1: a button
    int button;
    Sint16 value;
    uint8_t vk;
  };
  const PadCase cases[] = {
      {"leftStickUp", SDL_CONTROLLER_AXIS_LEFTY, 0, -20000, 'W'},
      {"leftStickDown", SDL_CONTROLLER_AXIS_LEFTY, 0, 20000, 'S'},
      {"leftStickLeft", SDL_CONTROLLER_AXIS_LEFTX, 0, -32768, 'A'},
      {"leftStickRight", SDL_CONTROLLER_AXIS_LEFTX, 0, 32767, 'D'},
      {"rightStickUp", SDL_CONTROLLER_AXIS_RIGHTY, 0, -20000, VK_UP},
      {"rightStickDown", SDL_CONTROLLER_AXIS_RIGHTY, 0, 20000, VK_DOWN},
      {"rightStickLeft", SDL_CONTROLLER_AXIS_RIGHTX, 0, -20000, VK_LEFT},
      {"rightStickRight", SDL_CONTROLLER_AXIS_RIGHTX, 0, 20000, VK_RIGHT},
      {"rightTrigger", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, 32767, VK_CONTROL},
      {"buttonA", -1, SDL_CONTROLLER_BUTTON_A, 1, VK_SPACE},
      {"rightShoulder", -1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1, VK_SHIFT},
      {"buttonY", -1, SDL_CONTROLLER_BUTTON_Y, 1, VK_F1},
      {"start", -1, SDL_CONTROLLER_BUTTON_START, 1, VK_RETURN},
      {"back", -1, SDL_CONTROLLER_BUTTON_BACK, 1, VK_ESCAPE},
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.axis >= 0)
      ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, c.axis, c.value), 0);
    else
      ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, c.button, SDL_PRESSED), 0);
    snapshot();
    EXPECT_TRUE(down(c.vk));
    EXPECT_EQ(countDown(), 1);
    // Held: still down in the next snapshot.
    snapshot();
    EXPECT_TRUE(down(c.vk));
    // A virtual trigger rests at the bottom of the raw range, a stick in the middle.
    const Sint16 rest = c.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? -32768 : 0;
    if (c.axis >= 0)
      ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, c.axis, rest), 0);
    else
      ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, c.button, SDL_RELEASED), 0);
    snapshot();
    EXPECT_EQ(countDown(), 0);
  }
}

TEST_F(SdlInputTest, ControllerStickInsideTheDeadZoneAndOtherControlsPressNothing) {
  attachPad();
  snapshot();
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 7000), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_RIGHTY, -7000), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767), 0);
  for (int b : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_GUIDE})
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, b, SDL_PRESSED), 0);
  snapshot();
  EXPECT_EQ(countDown(), 0);
}

TEST_F(SdlInputTest, ControllerButtonTappedBetweenSnapshotsIsSeen) {
  attachPad();
  snapshot();
  ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED), 0);
  SDL_PumpEvents();  // the press reaches SDL's queue, then the release
  ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED), 0);
  snapshot();
  EXPECT_TRUE(down(VK_SPACE));
  snapshot();
  EXPECT_FALSE(down(VK_SPACE));
}

// While the window is in the background no frame runs; a press heard then
// must not act once the game has the focus again.
TEST_F(SdlInputTest, PressesWhileInTheBackgroundAreForgottenWhenTheFocusReturns) {
  attachPad();
  snapshot();
  ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_BACK, SDL_PRESSED), 0);
  SDL_PumpEvents();
  ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_BACK, SDL_RELEASED), 0);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  pushKey(SDL_KEYUP, SDL_SCANCODE_SPACE);
  SDL_Event focus = {};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  ASSERT_EQ(SDL_PushEvent(&focus), 1);
  snapshot();
  EXPECT_EQ(countDown(), 0);
}

TEST_F(SdlInputTest, ControllerPluggedOutAndInAgainWhileRunning) {
  attachPad();
  snapshot();
  ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED), 0);
  snapshot();
  EXPECT_TRUE(down(VK_RETURN));

  // Pulled out while held: its keys come up.
  detachPad();
  snapshot();
  EXPECT_EQ(countDown(), 0);

  // Plugged in again (a new device to SDL): it plays as before.
  attachPad();
  snapshot();
  EXPECT_EQ(countDown(), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY, -30000), 0);
  snapshot();
  EXPECT_TRUE(down('W'));
  EXPECT_EQ(countDown(), 1);
}

TEST_F(SdlInputTest, AControllerBeyondTheFourReadPlaysOnceOneIsPluggedOut) {
  SDL_Joystick* pads[5] = {};
  for (SDL_Joystick*& p : pads) {
    attachPad();
    p = pad_;
    pad_ = nullptr;
  }
  snapshot();
  ASSERT_EQ(SDL_JoystickSetVirtualButton(pads[4], SDL_CONTROLLER_BUTTON_Y, SDL_PRESSED), 0);
  snapshot();
  EXPECT_FALSE(down(VK_F1));

  unplug(pads[0]);
  snapshot();
  EXPECT_TRUE(down(VK_F1));
  EXPECT_EQ(countDown(), 1);
  for (int i = 1; i < 5; ++i) unplug(pads[i]);
}

TEST_F(SdlInputTest, TwoControllersAddTheirKeysTogether) {
  attachPad();
  SDL_Joystick* first = pad_;
  pad_ = nullptr;
  attachPad();
  snapshot();
  ASSERT_EQ(SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000), 0);
  snapshot();
  EXPECT_TRUE(down(VK_SPACE));
  EXPECT_TRUE(down(VK_CONTROL));
  EXPECT_EQ(countDown(), 2);
  unplug(first);
}

}  // namespace
