// Pause and P hold the frames as losing the focus does, show "PAUSE" over
// the last picture and change nothing of the game.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/digest.h"
#include "base/game_state.h"
#include "base/random.h"
#include "gfx/recording_device.h"
#include "platform/scripted_platform.h"
#include "render/resources.h"
#include "shell/frame.h"
#include "shell/settings.h"
#include "tests/shell/shell_fixture.h"

namespace {

struct Pass {
  uint32_t frameCounter;
  uint32_t lastFrameTime;
  uint32_t sleptMs;
  uint64_t tables;
  uint32_t random;
  int paused;
};
std::vector<Pass> passes;
int pauseAt = -1, resumeAt = -1, escapeAt = -1, resizeAt = -1;

void recordPass(int poll) {
  ScriptedPlatformState& s = scriptedState();
  passes.push_back(
      {gameState.frameCounter, frameClock.lastFrameTime, s.sleptMs, digestAllTables(), randomState(), shellPaused()});
  if (poll == pauseAt || poll == resumeAt) scriptedQueueEvent(PLATFORM_EVENT_PAUSE);
  if (poll == resizeAt) scriptedQueueEvent(PLATFORM_EVENT_RESIZED);
  scriptedSetKey(VK_ESCAPE, poll == escapeAt);
}

class Pause : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    passes.clear();
    passes.reserve(256);
    pauseAt = resumeAt = escapeAt = resizeAt = -1;
    settings = DEFAULT_SETTINGS;
    script().onPoll = recordPass;
  }
  static int count(GfxCallKind kind, uint32_t from = 0) {
    int n = 0;
    const auto& calls = recordingLog().calls();
    for (size_t i = from; i < calls.size(); ++i) n += calls[i].kind == kind;
    return n;
  }
};

TEST_F(Pause, FramesStandStillAndTheFirstBackOnlyDrawsTheBudgetDownAsAfterTheFocus) {
  pauseAt = 20;
  resumeAt = 26;
  escapeAt = 40;
  runMessageLoop();
  // Poll 20 hands out the pause event, 21 to 26 wait (26 hands out the resume), then frames go on.
  ASSERT_GE(passes.size(), 30u);
  EXPECT_EQ(passes[21].paused, 1);
  for (int poll = 21; poll <= 27; ++poll) {
    EXPECT_EQ(passes[poll].frameCounter, passes[20].frameCounter) << poll;
    EXPECT_EQ(passes[poll].lastFrameTime, passes[20].lastFrameTime) << poll;
    EXPECT_EQ(passes[poll].sleptMs, passes[20].sleptMs) << poll;
    EXPECT_EQ(passes[poll].tables, passes[20].tables) << poll;
    EXPECT_EQ(passes[poll].random, passes[20].random) << poll;
  }
  EXPECT_EQ(script().waitCount, 5);
  EXPECT_EQ(passes[28].frameCounter, passes[27].frameCounter + 1);
  EXPECT_EQ(passes[28].sleptMs, passes[27].sleptMs);  // late after the pause: no wait
  EXPECT_EQ(script().discardCount, 1);
}

TEST_F(Pause, TheBudgetIsLeftAtItsFloorByTheFirstFrameBack) {
  pauseAt = 20;
  resumeAt = 26;
  escapeAt = 27;  // the first frame back ends the loop
  runMessageLoop();
  EXPECT_EQ(frameClock.slack, -50);
}

TEST_F(Pause, ThePictureShownIsTheLastOneWithPauseOverItAndNoSceneIsDrawn) {
  pauseAt = 20;
  resizeAt = 23;  // a window resized while paused gets the paused picture again
  resumeAt = 26;
  escapeAt = 30;
  hudFont = 1;  // the recording device draws text with any font id
  script().onPoll = [](int poll) {
    recordPass(poll);
    if (poll == 20) recordingLog().clearCalls();
    if (poll == 26) {
      // What the pause showed: only overlays with their text, each presented.
      const auto& calls = recordingLog().calls();
      int overlays = 0, presents = 0, texts = 0;
      for (const GfxCall& c : calls) {
        overlays += c.kind == CALL_BEGIN_OVERLAY;
        presents += c.kind == CALL_PRESENT;
        if (c.kind == CALL_DRAW_TEXT) {
          EXPECT_STREQ(c.text, "PAUSE");
          ++texts;
        }
        EXPECT_NE(c.kind, CALL_CLEAR);
        EXPECT_NE(c.kind, CALL_SET_TRANSFORM);
        EXPECT_NE(c.kind, CALL_DRAW_SUBSET);
      }
      EXPECT_EQ(overlays, 2);  // on pausing, and after the resize
      EXPECT_EQ(presents, 2);
      EXPECT_EQ(texts, 2);
      recordingLog().clearCalls();
    }
  };
  runMessageLoop();
  hudFont = 0;
  EXPECT_EQ(count(CALL_BEGIN_OVERLAY), 0);  // after the pause, none
}

TEST_F(Pause, MouseLookIsLetGoWhilePausedAndComesBack) {
  gameState.mouseMode = 1;
  pauseAt = 5;
  resumeAt = 8;
  escapeAt = 12;
  static int lookDuringPause;
  lookDuringPause = -1;
  script().onPoll = [](int poll) {
    recordPass(poll);
    if (poll == 7) lookDuringPause = scriptedState().mouseLook;
  };
  runMessageLoop();
  EXPECT_EQ(lookDuringPause, 0);
  EXPECT_EQ(script().mouseLook, 1);
}

TEST_F(Pause, TheFilterSettingReachesTheDevice) {
  settings.filter = PRESENT_FILTER_NEAREST;
  escapeAt = 1;
  runMessageLoop();
  int seen = -1;
  for (const GfxCall& c : recordingLog().calls())
    if (c.kind == CALL_SET_PRESENT_FILTER) seen = c.a;
  EXPECT_EQ(seen, PRESENT_FILTER_NEAREST);
}

}  // namespace
