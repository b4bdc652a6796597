// A clean game for shell tests: the scripted platform, the recording device
// and every shell table zeroed, as at program start.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "actors/actor.h"
#include "base/game_state.h"
#include "base/random.h"
#include "gfx/recording_device.h"
#include "platform/scripted_platform.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = scriptedPlatform();
    gfx = recordingDevice(4096, 1u << 20);
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&frameClock, 0, sizeof frameClock);
    std::memset(&actorTable, 0, sizeof actorTable);
    seedRandom(1);
  }
  ScriptedPlatformState& script() { return scriptedState(); }
};
