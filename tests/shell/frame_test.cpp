#include "shell/frame.h"

#include <vector>

#include "effects/particles.h"
#include "shell_fixture.h"
#include "tests/world/world_fixtures.h"

namespace {

constexpr uint32_t T0 = 0x10000000u;

// ---- pacing ----------------------------------------------------------------

struct PaceCase {
  const char* name;
  uint32_t lastFrameTime;
  int32_t slack;
  uint32_t now;  // the clock when paceFrame starts
  int32_t slackAfter;
  uint32_t sleptMs;   // what paceFrame slept
  bool heldToPeriod;  // paceFrame returns no earlier than lastFrameTime + 50
};
// gtest shows the case by its name.
void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

const PaceCase PACE_CASES[] = {
    {"FirstFrameAddsNothing", 0, 0, T0, 0, 0, false},
    // A clock past 2^31 makes 0 - now + 50 look like time left: the first
    // frame must still not wait for it.
    {"FirstFrameOnAClockPastHalfItsRangeDoesNotWait", 0, 0, 0x90000000u, 0, 0, false},
    {"EarlyFrameBanksItsTime", T0, 0, T0 + 20, 30, 0, false},
    {"BankStopsJustUnderFifty", T0, 19, T0 + 20, 49, 0, false},
    {"FullBankSleepsTwoShortThenWaits", T0, 20, T0 + 20, 20, 28, true},
    {"UnderTenLeftOnlyBusyWaits", T0, 45, T0 + 42, 45, 0, true},
    {"LateFrameDrawsBudgetDown", T0, 10, T0 + 80, -20, 0, false},
    {"LongStallStopsAtMinusFifty", T0, 30, T0 + 5000, -50, 0, false},
    {"DebtNeverBelowMinusFifty", T0, -50, T0 + 51, -50, 0, false},
    {"ExactlyOnTimeIsLate", T0, 5, T0 + 50, 5, 0, false},
};

class PaceFrame : public ShellTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PaceFrame, Case) {
  const PaceCase& c = GetParam();
  frameClock.lastFrameTime = c.lastFrameTime;
  frameClock.slack = c.slack;
  script().nowMs = c.now;
  paceFrame();
  EXPECT_EQ(frameClock.slack, c.slackAfter);
  EXPECT_EQ(script().sleptMs, c.sleptMs);
  if (c.heldToPeriod)
    EXPECT_GE(frameClock.lastFrameTime, c.lastFrameTime + FRAME_PERIOD_MS);
  else
    EXPECT_LT(frameClock.lastFrameTime, c.now + 5);  // no wait at all
}

INSTANTIATE_TEST_SUITE_P(Shell, PaceFrame, ::testing::ValuesIn(PACE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

using Pacing = ShellTest;

// After a stall the frames run unthrottled until early time has rebuilt the
// budget, then they are held to the period again.
TEST_F(Pacing, StallIsCaughtUpBeforeFramesAreHeldAgain) {
  script().msPerTimeRead = 0;
  frameClock.lastFrameTime = T0;
  script().nowMs = T0 + 3000;
  paceFrame();
  EXPECT_EQ(frameClock.slack, -50);

  std::vector<int32_t> slacks;
  std::vector<uint32_t> sleeps;
  for (int frame = 0; frame < 4; frame++) {
    script().nowMs = frameClock.lastFrameTime + 10;  // 10 ms of work per frame
    script().sleptMs = 0;
    script().msPerTimeRead = 1;
    paceFrame();
    slacks.push_back(frameClock.slack);
    sleeps.push_back(script().sleptMs);
  }
  EXPECT_EQ(slacks, (std::vector<int32_t>{-10, 30, 30, 30}));
  EXPECT_EQ(sleeps, (std::vector<uint32_t>{0, 0, 38, 38}));
}

// A sleep that overshoots a deadline just short of the 32-bit wrap leaves the
// clock past the wrap; the wait still ends at once.
TEST_F(Pacing, WaitEndsWhenClockWrapsPastDeadline) {
  frameClock.lastFrameTime = 0xFFFFFFC0u;  // deadline 0xFFFFFFF2
  frameClock.slack = 40;
  script().nowMs = 0xFFFFFFC0u + 20;
  script().msPerTimeRead = 2;
  script().oversleepMs = 20;
  paceFrame();
  EXPECT_EQ(frameClock.slack, 40);
  EXPECT_EQ(script().sleptMs, 28u);
  EXPECT_LT(frameClock.lastFrameTime, 0x100u);
}

// ---- frame-rate count ------------------------------------------------------

TEST_F(Pacing, FrameRateReadsOneInTheFirstSecondThenTheFramesOfAWindow) {
  script().msPerTimeRead = 0;
  std::vector<int32_t> fps;
  for (int frame = 0; frame <= 40; frame++) {
    script().nowMs = T0 + 50u * static_cast<uint32_t>(frame);
    countFrameRate();
    fps.push_back(frameClock.fps);
  }
  EXPECT_EQ(fps[0], 1);  // the first frame closes the window that began at 0
  EXPECT_EQ(fps[19], 1);
  EXPECT_EQ(fps[20], 20);  // T0 + 1000 closes the first full second
  EXPECT_EQ(fps[39], 20);
  EXPECT_EQ(fps[40], 20);
  EXPECT_EQ(frameClock.framesCounted, 0);
  EXPECT_EQ(frameClock.windowStart, T0 + 2000);
}

// The whole frame loop on a clock that starts 3 s before the 32-bit
// millisecond clock wraps: held to 50 ms a frame, the count reads 20 in
// every window after the first, the windows that straddle the wrap too.
TEST_F(Pacing, FrameRateStaysTwentyAcrossTheClocksWrap) {
  script().nowMs = 0u - 3000u;
  script().msPerTimeRead = 1;  // every read of the clock costs a millisecond
  gameState.running = 1;
  std::vector<int32_t> fps;
  std::vector<uint32_t> clock;
  for (int frame = 0; frame < 140; frame++) {
    runFrame();
    fps.push_back(frameClock.fps);
    clock.push_back(script().nowMs);
  }
  ASSERT_GT(clock.front(), 0xFFFF0000u);
  ASSERT_LT(clock.back(), 5000u);  // the run went past the wrap
  EXPECT_EQ(fps[0], 1);
  for (int frame = 25; frame < 140; frame++) {
    // A window closes after 1000 ms at the next frame's end: 20 frames, or 21
    // where the frames' ends fall just so.
    EXPECT_GE(fps[frame], 20) << "frame " << frame << " at " << clock[frame];
    EXPECT_LE(fps[frame], 21) << "frame " << frame << " at " << clock[frame];
  }
}

// ---- key edges -------------------------------------------------------------

// One frame's keys: the virtual keys held down while it runs.
struct Frame {
  std::vector<uint8_t> keys;
};

class FrameKeys : public ShellTest {
 protected:
  // Runs the frames; before each, running is set again and a marker is put
  // into deathTotal (a new game clears it), and the outcome is recorded.
  void run(const std::vector<Frame>& frames) {
    for (const Frame& f : frames) {
      std::memset(script().keys, 0, sizeof script().keys);
      for (uint8_t vk : f.keys) scriptedSetKey(vk, 1);
      gameState.running = 1;
      gameState.deathTotal = 99;
      runFrame();
      stopped.push_back(gameState.running == 0);
      frozen.push_back(gameState.crowdFrozen);
      newGames.push_back(gameState.deathTotal == 0);
      screens.push_back(gameState.screen);
    }
  }
  std::vector<int> stopped, frozen, newGames, screens;
};

TEST_F(FrameKeys, EscapeActsOnceWhileHeldAndTheFrameStillRuns) {
  run({{{VK_ESCAPE}}, {{VK_ESCAPE}}, {{VK_ESCAPE}}, {{}}, {{VK_ESCAPE}}});
  EXPECT_EQ(stopped, (std::vector<int>{1, 0, 0, 0, 1}));
  EXPECT_EQ(gameState.frameCounter, 5u);
}

TEST_F(FrameKeys, EnterStartsOneGameAndDoesNothingOnThePlayingScreen) {
  run({{{}}, {{VK_RETURN}}, {{VK_RETURN}}, {{}}, {{VK_RETURN}}});
  EXPECT_EQ(newGames, (std::vector<int>{0, 1, 0, 0, 0}));
  EXPECT_EQ(screens, (std::vector<int>{SCREEN_TITLE, SCREEN_PLAYING, SCREEN_PLAYING, SCREEN_PLAYING, SCREEN_PLAYING}));
}

TEST_F(FrameKeys, F12TogglesOncePerPressAndTheFreezeHoldsIntoTheNextGame) {
  run({{{VK_F12}}, {{VK_F12}}, {{}}, {{VK_RETURN}}, {{}}, {{VK_F12}}, {{}}, {{VK_F12}}});
  EXPECT_EQ(frozen, (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 1}));
  EXPECT_EQ(newGames[3], 1);
}

TEST_F(FrameKeys, FreezingClearsTheControlsOfEverySlotAndThawingClearsNone) {
  for (Actor& a : actorTable.slots) a.controls = CTRL_FORWARD | CTRL_FIRE;
  actorTable.slots[0].kind = PLAYER_KIND;  // in use or free alike
  run({{{VK_F12}}});
  for (const Actor& a : actorTable.slots) ASSERT_EQ(a.controls, 0);

  for (Actor& a : actorTable.slots) a.controls = CTRL_TURN_LEFT;
  run({{{}}, {{VK_F12}}});
  EXPECT_EQ(gameState.crowdFrozen, 0);
  for (const Actor& a : actorTable.slots) ASSERT_EQ(a.controls, CTRL_TURN_LEFT);
}

// The crowd pass steers people on playing frames, and not at all while the
// crowd is frozen.
TEST_F(FrameKeys, TheCrowdIsSteeredOnlyWhileNotFrozen) {
  for (int frozen = 0; frozen <= 1; frozen++) {
    SCOPED_TRACE(frozen ? "frozen" : "free");
    std::memset(&actorTable, 0, sizeof actorTable);
    for (int i = 1; i <= 40; i++) {
      actorTable.slots[i].kind = 1;
      actorTable.slots[i].health = 100;
      // High above the empty level: they fall all along, but stay above the world's floor.
      actorTable.slots[i].pos = {static_cast<float>(i), 500.0f, -10.0f};
    }
    gameState.screen = SCREEN_PLAYING;
    gameState.crowdFrozen = frozen;
    std::vector<Frame> frames(100);
    run(frames);
    int steered = 0;
    for (int i = 1; i <= 40; i++) steered += actorTable.slots[i].controls != 0;
    if (frozen)
      EXPECT_EQ(steered, 0);
    else
      EXPECT_GT(steered, 20);
  }
}

// ---- death fold ------------------------------------------------------------

class DeathFold : public ShellTest {
 protected:
  // Plays frames on the playing screen; deaths[f] deaths happen in the frame
  // whose counter is f. Returns the counter of the frame whose passes folded.
  uint32_t playUntilFold(uint32_t start, const std::vector<std::pair<uint32_t, int>>& deaths) {
    gameState.screen = SCREEN_PLAYING;
    gameState.frameCounter = start;
    for (int i = 0; i < 200; i++) {
      uint32_t frame = gameState.frameCounter;
      for (auto [at, n] : deaths)
        if (at == frame) {
          gameState.deathPending += n;
          gameState.lastKillFrame = frame;
        }
      int32_t totalBefore = gameState.deathTotal;
      runFrame();
      if (gameState.deathTotal != totalBefore) return frame;
    }
    return 0;
  }
};

TEST_F(DeathFold, FoldsOnTheFortyFirstFrameAfterTheDeath) {
  // Deaths come from the actor pass, which runs before the fold in the same
  // frame; here the pending count is set just before that frame.
  EXPECT_EQ(playUntilFold(1000, {{1000, 1}}), 1041u);
  EXPECT_EQ(gameState.deathTotal, 1);
  EXPECT_EQ(gameState.deathPending, 0);
}

TEST_F(DeathFold, AFurtherDeathPostponesTheFold) {
  EXPECT_EQ(playUntilFold(1000, {{1000, 2}, {1030, 1}}), 1071u);
  EXPECT_EQ(gameState.deathTotal, 3);
}

TEST_F(DeathFold, NotOnTheTitleScreen) {
  gameState.deathPending = 4;
  gameState.frameCounter = 500;
  for (int i = 0; i < 50; i++) runFrame();
  EXPECT_EQ(gameState.deathTotal, 0);
  EXPECT_EQ(gameState.deathPending, 4);
}

// ---- pass order ------------------------------------------------------------

// A drop lands in the particle pass and the player's hard landing spills a
// splash in the actor pass: the new decal is not yet counted down in that
// frame (the decal pass ran first), and the splash has not moved (the
// particle pass ran before the actor pass).
TEST_F(ShellTest, DecalsThenParticlesThenActorsInAPlayingFrame) {
  std::vector<Triangle> floor;
  addQuad(floor, {-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20});
  ASSERT_EQ(loadTriangles(floor), 1);
  particleTable = {};
  std::memset(&decalTable, 0, sizeof decalTable);
  gameState.screen = SCREEN_PLAYING;
  gameState.playerActor = 0;
  ASSERT_EQ(spawnActor(0.3f, 0.6f, -1.7f, 0, PLAYER_KIND), 0);
  actorTable.slots[0].checkInterval = 1;
  actorTable.slots[0].vel.y = -0.7f;
  spawnParticle({.pos = {5.3f, 0.05f, 2.1f},
                 .angle = 0,
                 .size = 0.5f,
                 .color = {255, 255, 255, 200},
                 .vel = {0, -0.1f, 0},
                 .life = -1,
                 .type = PARTICLE_BLOOD_DROP});
  runFrame();
  EXPECT_EQ(decalTable.slots[0].life, -1);
  EXPECT_EQ(decalTable.slots[0].fadeDelay, 100);
  const Particle& splash = particleTable.slots[0];
  ASSERT_EQ(splash.type, PARTICLE_BLOOD_SPLASH);
  EXPECT_NEAR(splash.pos.y, actorTable.slots[0].pos.y + 0.4f * 1.9f, 1e-6f);
  clearLevel(0);
}

// ---- message loop ----------------------------------------------------------

struct Pass {
  uint32_t frameCounter;
  uint32_t lastFrameTime;
  uint32_t sleptMs;
};
std::vector<Pass> passes;
int closeAtPoll = -1;
int escapeAtPoll = -1;
int unfocusAtPoll = -1;
uint32_t workMsPerPass = 0;  // virtual time each pass takes before its frame

void recordPass(int poll) {
  ScriptedPlatformState& s = scriptedState();
  passes.push_back({gameState.frameCounter, frameClock.lastFrameTime, s.sleptMs});
  s.nowMs += workMsPerPass;
  if (poll == closeAtPoll) s.closeRequested = 1;
  scriptedSetKey(VK_ESCAPE, poll == escapeAtPoll);
  if (poll == unfocusAtPoll) {
    s.focused = 0;
    s.focusAfterWaits = 5;
  }
}

class MessageLoop : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    passes.clear();
    passes.reserve(256);
    closeAtPoll = escapeAtPoll = unfocusAtPoll = -1;
    workMsPerPass = 0;
    script().onPoll = recordPass;
  }
};

TEST_F(MessageLoop, ClosingTheWindowEndsTheLoopAfterThatPass) {
  closeAtPoll = 3;
  runMessageLoop();
  EXPECT_EQ(gameState.running, 0);
  EXPECT_EQ(script().pollCount, 4);
  EXPECT_EQ(gameState.frameCounter, 3u);  // the closing pass runs no frame
}

TEST_F(MessageLoop, EscapeEndsTheLoopAfterItsFrame) {
  escapeAtPoll = 2;
  runMessageLoop();
  EXPECT_EQ(gameState.frameCounter, 3u);
  EXPECT_EQ(script().pollCount, 3);
}

// A device lost for good ends the loop after that frame, as Escape does; one
// that is reset goes on.
TEST_F(MessageLoop, ADeviceLostForGoodEndsTheLoopAfterItsFrame) {
  recordingLog().loseDeviceAtPresent = 1;
  recordingLog().resetSucceeds = 0;
  escapeAtPoll = 3;  // a loop that went on would end here instead
  runMessageLoop();
  EXPECT_EQ(gameState.running, 0);
  EXPECT_EQ(gameState.frameCounter, 1u);
  ASSERT_EQ(script().messageCount, 1);
  EXPECT_STREQ(script().messages[0].text, "reset failed");
}

TEST_F(MessageLoop, ADeviceResetAfterItWasLostGoesOn) {
  recordingLog().loseDeviceAtPresent = 1;
  recordingLog().resetSucceeds = 1;
  escapeAtPoll = 4;
  runMessageLoop();
  EXPECT_EQ(gameState.frameCounter, 5u);
  EXPECT_EQ(script().messageCount, 0);
}

TEST_F(MessageLoop, NoFrameNoPacingWhileUnfocusedAndTheFirstFrameBackOnlyDrawsTheBudgetDown) {
  unfocusAtPoll = 20;
  escapeAtPoll = 30;
  runMessageLoop();
  ASSERT_EQ(script().pollCount, 31);
  EXPECT_EQ(script().waitCount, 5);

  // Polls 20 to 24 wait for events: nothing of the game moves until poll 25.
  for (int poll = 21; poll <= 25; poll++) {
    EXPECT_EQ(passes[poll].frameCounter, passes[20].frameCounter) << poll;
    EXPECT_EQ(passes[poll].lastFrameTime, passes[20].lastFrameTime) << poll;
    EXPECT_EQ(passes[poll].sleptMs, passes[20].sleptMs) << poll;
  }
  // The 500 ms away make the first frame back late: it does not wait.
  EXPECT_EQ(passes[26].sleptMs, passes[25].sleptMs);
  EXPECT_EQ(passes[26].frameCounter, passes[25].frameCounter + 1);
  EXPECT_EQ(gameState.frameCounter, 31u - 5u);
}

TEST_F(MessageLoop, FirstFrameBackLeavesTheBudgetAtItsFloor) {
  unfocusAtPoll = 20;
  escapeAtPoll = 25;  // the first frame back also ends the loop
  runMessageLoop();
  EXPECT_EQ(frameClock.slack, -50);
}

TEST_F(MessageLoop, FramesAreHeldToTheirPeriodOnceTheBudgetIsBanked) {
  script().usPerTimeRead = 100;  // a clock read costs a tenth of a millisecond
  workMsPerPass = 20;
  escapeAtPoll = 60;
  runMessageLoop();
  // The second frame runs unthrottled while its early time is banked.
  EXPECT_LT(passes[2].lastFrameTime - passes[1].lastFrameTime, FRAME_PERIOD_MS);
  uint32_t total = 0;
  for (int poll = 10; poll < 60; poll++) {
    uint32_t period = passes[poll + 1].lastFrameTime - passes[poll].lastFrameTime;
    EXPECT_GE(period, FRAME_PERIOD_MS) << poll;
    total += period;
  }
  EXPECT_LE(total, 50 * FRAME_PERIOD_MS + 10);
  EXPECT_EQ(frameClock.fps, 20);
}

}  // namespace

namespace {

// ---- window and message box ------------------------------------------------

using Window = ShellTest;

TEST_F(Window, MainWindowIsTheFixedKestrelmoorWindow) {
  EXPECT_EQ(createMainWindow(), 1);
  EXPECT_EQ(gameState.mainWindow, 1);
  EXPECT_STREQ(script().windowTitle, "Kestrelmoor");
  EXPECT_STREQ(script().windowClass, "template");
  EXPECT_EQ(script().windowX, 20);
  EXPECT_EQ(script().windowY, 20);
  EXPECT_EQ(script().windowWidth, 800);
  EXPECT_EQ(script().windowHeight, 600);

  script().windowFails = 1;
  EXPECT_EQ(createMainWindow(), 0);
  EXPECT_EQ(gameState.mainWindow, 0);
}

}  // namespace
