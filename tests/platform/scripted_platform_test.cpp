/*
 * Drives the scripted platform through its Platform pointer and checks the calls against the
 * shared record that scriptedState() returns. The tests set or read that record directly. Calling
 * scriptedPlatform() sets the call count back to 0, so state is scripted after that call.
 */
#include "platform/scripted_platform.h"

#include <gtest/gtest.h>

namespace {

struct DeltaCase {
  const char* name;
  bool wantDx, wantDy;
};

const DeltaCase DELTA_CASES[] = {
    {"both", true, true},
    {"dxOnly", true, false},
    {"dyOnly", false, true},
    {"neither", false, false},
};

TEST(ScriptedPlatform, MouseDeltaFillsTheOutputsAskedForAndIsUsedUpEitherWay) {
  for (const DeltaCase& c : DELTA_CASES) {
    SCOPED_TRACE(c.name);
    const Platform* p = scriptedPlatform();
    scriptedState().mouseDx = 7;
    scriptedState().mouseDy = -3;
    // 99 matches neither delta, so an output passed as null must still read 99.
    int dx = 99, dy = 99;
    p->readMouseDelta(c.wantDx ? &dx : nullptr, c.wantDy ? &dy : nullptr);
    EXPECT_EQ(dx, c.wantDx ? 7 : 99);
    EXPECT_EQ(dy, c.wantDy ? -3 : 99);
    p->readMouseDelta(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
  }
}

TEST(ScriptedPlatform, MouseLookCallsAreCountedWhateverTheirValue) {
  const Platform* p = scriptedPlatform();
  EXPECT_EQ(scriptedState().mouseLookCalls, 0);
  p->setMouseLook(1);
  p->setMouseLook(1);
  p->setMouseLook(0);
  EXPECT_EQ(scriptedState().mouseLookCalls, 3);
  EXPECT_EQ(scriptedState().mouseLook, 0);
  scriptedPlatform();
  EXPECT_EQ(scriptedState().mouseLookCalls, 0);
}

}  // namespace
