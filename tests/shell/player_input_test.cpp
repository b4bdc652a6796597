#include "shell/player_input.h"

#include <initializer_list>
#include <string>

#include "base/camera.h"
#include "shell/frame.h"
#include "shell_fixture.h"

namespace {

class PlayerInput : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    gameState.screen = SCREEN_PLAYING;
    gameState.playerActor = 0;
    player().kind = PLAYER_KIND;
  }
  Actor& player() { return actorTable.slots[gameState.playerActor]; }
  // The two snapshots readPlayerInput looks at: keys down in the last frame
  // and keys down in this one.
  static void snapshots(std::initializer_list<uint8_t> before, std::initializer_list<uint8_t> now) {
    std::memset(gameState.keysBefore, 0, sizeof gameState.keysBefore);
    std::memset(gameState.keysNow, 0, sizeof gameState.keysNow);
    for (uint8_t vk : before) gameState.keysBefore[vk] = 0x80;
    for (uint8_t vk : now) gameState.keysNow[vk] = 0x80;
  }
  // One frame on which `vk` goes down, then one on which it comes up again.
  void tap(uint8_t vk) {
    snapshots({}, {vk});
    readPlayerInput();
    snapshots({vk}, {});
    readPlayerInput();
  }
};

// ---- keys to control bits ----------------------------------------------------

struct BitCase {
  const char* name;
  int32_t mouseMode;
  std::initializer_list<uint8_t> before, now;
  uint16_t controls;
};
// gtest shows the case by its name.
void PrintTo(const BitCase& c, std::ostream* os) { *os << c.name; }

const BitCase BIT_CASES[] = {
    {"Nothing", MOUSE_OFF, {}, {}, 0},
    {"W", MOUSE_OFF, {'W'}, {'W'}, CTRL_FORWARD},
    {"S", MOUSE_OFF, {'S'}, {'S'}, CTRL_BACK},
    {"A", MOUSE_OFF, {'A'}, {'A'}, CTRL_STRAFE_LEFT},
    {"D", MOUSE_OFF, {'D'}, {'D'}, CTRL_STRAFE_RIGHT},
    {"Up", MOUSE_OFF, {VK_UP}, {VK_UP}, CTRL_LOOK_UP},
    {"Down", MOUSE_OFF, {VK_DOWN}, {VK_DOWN}, CTRL_LOOK_DOWN},
    {"Left", MOUSE_OFF, {VK_LEFT}, {VK_LEFT}, CTRL_TURN_LEFT},
    {"Right", MOUSE_OFF, {VK_RIGHT}, {VK_RIGHT}, CTRL_TURN_RIGHT},
    {"CtrlHeld", MOUSE_OFF, {VK_CONTROL}, {VK_CONTROL}, CTRL_FIRE},
    {"SpacePressed", MOUSE_OFF, {}, {VK_SPACE}, CTRL_JUMP},
    {"SpaceHeldJumpsNoMore", MOUSE_OFF, {VK_SPACE}, {VK_SPACE}, 0},
    {"WAndSTogetherSetBoth", MOUSE_OFF, {'W', 'S'}, {'W', 'S'}, CTRL_FORWARD | CTRL_BACK},
    {"EverythingAtOnce",
     MOUSE_OFF,
     {},
     {'W', 'S', 'A', 'D', VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_SPACE, VK_CONTROL},
     0x3FF},
    {"KeyJustReleased", MOUSE_OFF, {'W'}, {}, 0},
    {"UnboundLetter", MOUSE_OFF, {}, {'Q'}, 0},
    {"LeftButtonWithoutMouseLook", MOUSE_OFF, {VK_LBUTTON}, {VK_LBUTTON}, 0},
    {"LeftButtonInMouseLook", MOUSE_NORMAL, {VK_LBUTTON}, {VK_LBUTTON}, CTRL_FIRE},
    {"LeftButtonInInvertedMouseLook", MOUSE_INVERTED, {}, {VK_LBUTTON}, CTRL_FIRE},
    {"LeftButtonAndCtrl", MOUSE_SLOW, {}, {VK_LBUTTON, VK_CONTROL}, CTRL_FIRE},
};

class ControlBits : public PlayerInput, public ::testing::WithParamInterface<BitCase> {};

TEST_P(ControlBits, AreRebuiltFromTheKeysEveryFrame) {
  const BitCase& c = GetParam();
  gameState.mouseMode = c.mouseMode;
  player().controls = 0xFFFF;  // last frame's bits are not kept
  snapshots(c.before, c.now);
  readPlayerInput();
  EXPECT_EQ(player().controls, c.controls);
}

INSTANTIATE_TEST_SUITE_P(Shell, ControlBits, ::testing::ValuesIn(BIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- keys that act on the press --------------------------------------------

TEST_F(PlayerInput, ShiftAndTheRightButtonCycleTheWeaponOnEachPressOnly) {
  const int32_t afterShift[] = {WEAPON_BOMB, WEAPON_PRESENT, WEAPON_MG, WEAPON_BOMB};
  for (int32_t expected : afterShift) {
    tap(VK_SHIFT);
    EXPECT_EQ(player().weapon, expected);
  }
  // Held on: no further change.
  snapshots({VK_SHIFT}, {VK_SHIFT});
  readPlayerInput();
  EXPECT_EQ(player().weapon, WEAPON_BOMB);

  // The right button only in mouse look.
  tap(VK_RBUTTON);
  EXPECT_EQ(player().weapon, WEAPON_BOMB);
  gameState.mouseMode = MOUSE_FAST;
  tap(VK_RBUTTON);
  EXPECT_EQ(player().weapon, WEAPON_PRESENT);
  snapshots({VK_RBUTTON}, {VK_RBUTTON});
  readPlayerInput();
  EXPECT_EQ(player().weapon, WEAPON_PRESENT);
}

TEST_F(PlayerInput, ShiftAndTheRightButtonInOneFrameAdvanceTwice) {
  gameState.mouseMode = MOUSE_NORMAL;
  snapshots({}, {VK_SHIFT, VK_RBUTTON});
  readPlayerInput();
  EXPECT_EQ(player().weapon, WEAPON_PRESENT);
  snapshots({}, {});
  readPlayerInput();
  snapshots({}, {VK_SHIFT, VK_RBUTTON});
  readPlayerInput();
  EXPECT_EQ(player().weapon, WEAPON_BOMB);
}

TEST_F(PlayerInput, F1CyclesTheFourViewsAndHoldingItDoesNothingMore) {
  gameState.viewMode = 2;  // a new game's view
  const int32_t views[] = {3, 0, 1, 2, 3};
  for (int32_t expected : views) {
    tap(VK_F1);
    EXPECT_EQ(gameState.viewMode, expected);
  }
  snapshots({VK_F1}, {VK_F1});
  readPlayerInput();
  EXPECT_EQ(gameState.viewMode, 3);
  EXPECT_EQ(script().mouseLookCalls, 0);
}

// Around all five modes: the cursor is hidden once on the way into mouse
// look and shown once on the way out, never otherwise.
TEST_F(PlayerInput, F2CyclesTheFiveMouseModesHidingAndShowingTheCursorOnce) {
  struct Step {
    int32_t mode;
    int mouseLook;
    int calls;
  };
  const Step steps[] = {{MOUSE_NORMAL, 1, 1},   {MOUSE_FAST, 1, 1}, {MOUSE_SLOW, 1, 1},
                        {MOUSE_INVERTED, 1, 1}, {MOUSE_OFF, 0, 2},  {MOUSE_NORMAL, 1, 3}};
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    tap(VK_F2);
    EXPECT_EQ(gameState.mouseMode, s.mode);
    EXPECT_EQ(script().mouseLook, s.mouseLook);
    EXPECT_EQ(script().mouseLookCalls, s.calls);
  }
  snapshots({VK_F2}, {VK_F2});
  readPlayerInput();
  EXPECT_EQ(gameState.mouseMode, MOUSE_NORMAL);
  EXPECT_EQ(script().mouseLookCalls, 3);
}

TEST_F(PlayerInput, MotionBeforeMouseLookComesOnIsForgotten) {
  player().yawRate = 0.25f;
  script().mouseDx = -40;
  script().mouseDy = 12;
  snapshots({}, {VK_F2});
  readPlayerInput();
  EXPECT_EQ(gameState.mouseMode, MOUSE_NORMAL);
  EXPECT_EQ(player().yawRate, 0.0f);
  EXPECT_EQ(player().pitchRate, 0.0f);
}

// ---- the mouse's turning -----------------------------------------------------

struct MouseCase {
  const char* name;
  int32_t mode;
  int dx, dy;  // as readMouseDelta reports them: 400 - x, 300 - y
  float yawRate, pitchRate;
};
// gtest shows the case by its name.
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

// Rates left from the last frame, which the mouse-look modes reset.
constexpr float OLD_YAW_RATE = 0.05f;
constexpr float OLD_PITCH_RATE = -0.03f;

const MouseCase MOUSE_CASES[] = {
    // Mouse look off: the mouse does nothing and the rates coast on.
    {"OffIgnoresTheMouse", MOUSE_OFF, -10, 10, OLD_YAW_RATE, OLD_PITCH_RATE},
    // Moving right (dx negative) turns right (yaw rate up); moving up (dy
    // positive) looks up.
    {"NormalRightAndUp", MOUSE_NORMAL, -10, 5, 10 * 0.0069813156f, 5 * 0.0069813156f},
    {"NormalLeftAndDown", MOUSE_NORMAL, 3, -7, -3 * 0.0069813156f, -7 * 0.0069813156f},
    {"FastRightAndUp", MOUSE_FAST, -10, 5, 10 * 0.009599309f, 5 * 0.009599309f},
    {"SlowRightAndUp", MOUSE_SLOW, -10, 5, 10 * 0.004363322f, 5 * 0.004363322f},
    {"InvertedUpLooksDown", MOUSE_INVERTED, -10, 5, 10 * 0.0069813156f, -5 * 0.0069813156f},
    {"InvertedDownLooksUp", MOUSE_INVERTED, 4, -6, -4 * 0.0069813156f, 6 * 0.0069813156f},
    // A mouse standing still stops the turn at once.
    {"StillMouseStopsTheTurn", MOUSE_NORMAL, 0, 0, 0.0f, 0.0f},
    {"StillMouseInvertedStopsTheTurn", MOUSE_INVERTED, 0, 0, 0.0f, 0.0f},
};

class MouseRates : public PlayerInput, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(MouseRates, FollowTheModesFactorAndSign) {
  const MouseCase& c = GetParam();
  gameState.mouseMode = c.mode;
  player().yawRate = OLD_YAW_RATE;
  player().pitchRate = OLD_PITCH_RATE;
  script().mouseDx = c.dx;
  script().mouseDy = c.dy;
  // Arrow keys held do not change what the mouse writes: their turn is the actor pass's.
  snapshots({VK_LEFT, VK_UP}, {VK_LEFT, VK_UP});
  readPlayerInput();
  EXPECT_FLOAT_EQ(player().yawRate, c.yawRate);
  EXPECT_FLOAT_EQ(player().pitchRate, c.pitchRate);
  EXPECT_EQ(player().controls, CTRL_TURN_LEFT | CTRL_LOOK_UP);
  // The motion is used up in mouse look and left alone without it.
  EXPECT_EQ(script().mouseDx, c.mode == MOUSE_OFF ? c.dx : 0);
}

INSTANTIATE_TEST_SUITE_P(Shell, MouseRates, ::testing::ValuesIn(MOUSE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerInput, TheWholeMotionOfOneFrameIsThatFramesRate) {
  gameState.mouseMode = MOUSE_NORMAL;
  snapshots({}, {});
  script().mouseDx = -20;
  readPlayerInput();
  EXPECT_FLOAT_EQ(player().yawRate, 20 * 0.0069813156f);
  readPlayerInput();  // no motion since
  EXPECT_EQ(player().yawRate, 0.0f);
}

// ---- whose controls ----------------------------------------------------------

TEST_F(PlayerInput, InputGoesToThePlayersSlotWhetherOrNotAnyoneStandsInIt) {
  actorTable.slots[0].kind = 1;
  gameState.playerActor = 7;
  snapshots({'W'}, {'W', VK_SHIFT});
  readPlayerInput();
  EXPECT_EQ(actorTable.slots[7].controls, CTRL_FORWARD);
  EXPECT_EQ(actorTable.slots[7].weapon, WEAPON_BOMB);
  EXPECT_EQ(actorTable.slots[0].controls, 0);
  EXPECT_EQ(actorTable.slots[0].weapon, WEAPON_MG);

  // The player has died: the free slot is still the one written.
  actorTable.slots[7].kind = 0;
  snapshots({}, {'D'});
  readPlayerInput();
  EXPECT_EQ(actorTable.slots[7].controls, CTRL_STRAFE_RIGHT);
  EXPECT_EQ(actorTable.slots[0].controls, 0);
}

// ---- in the frame ------------------------------------------------------------

TEST_F(PlayerInput, RunsInThePlayingFrameAfterAFreezeHasClearedTheControls) {
  // F12 stops everyone, and then the input pass rebuilds the player's controls.
  actorTable.slots[3].kind = 1;
  actorTable.slots[3].controls = CTRL_FORWARD;
  scriptedSetKey('W', 1);
  scriptedSetKey(VK_F12, 1);
  runFrame();
  EXPECT_EQ(gameState.crowdFrozen, 1);
  EXPECT_EQ(actorTable.slots[3].controls, 0);
  EXPECT_EQ(player().controls, CTRL_FORWARD);
}

TEST_F(PlayerInput, TheActorPassTurnsThePlayerByThisFramesMouse) {
  // Before the actor pass: the frame's mouse motion turns the player in that
  // same frame, and the camera in the first-person view follows at once.
  gameState.mouseMode = MOUSE_NORMAL;
  gameState.viewMode = 0;
  player().pos = {0.0f, 5.0f, 0.0f};
  player().lastCheckPos = player().pos;
  player().checkInterval = 1;
  player().yaw = 1.0f;
  script().mouseDx = -10;  // to the right
  runFrame();
  EXPECT_FLOAT_EQ(player().yaw, 1.0f + 10 * 0.0069813156f);
  EXPECT_FLOAT_EQ(camera.yaw, player().yaw);
}

TEST_F(PlayerInput, DoesNotRunOnTheTitleScreen) {
  gameState.screen = SCREEN_TITLE;
  gameState.viewMode = 1;
  scriptedSetKey('W', 1);
  scriptedSetKey(VK_F1, 1);
  scriptedSetKey(VK_F2, 1);
  runFrame();
  EXPECT_EQ(player().controls, 0);
  EXPECT_EQ(gameState.viewMode, 1);
  EXPECT_EQ(gameState.mouseMode, MOUSE_OFF);
  EXPECT_EQ(script().mouseLookCalls, 0);
}

}  // namespace
