// The scripted platform: the same table as the SDL one, driven by a test or a
// headless tool. Keys and mouse deltas are given per frame, the clock is
// virtual (it advances when told, a little on every read, and by what the
// game sleeps), message boxes and lifecycle calls are recorded instead of
// done, and each rung of the GL ladder can be made to fail. No window, no
// display, no allocation after reset.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int SCRIPTED_MAX_MESSAGES = 16;
constexpr int SCRIPTED_MAX_CALLS = 64;
constexpr int SCRIPTED_MAX_PROBLEMS = 40;
constexpr int SCRIPTED_MAX_EVENTS = 16;
// The screen a scripted fullscreen window fills.
constexpr int SCRIPTED_SCREEN_WIDTH = 1920;
constexpr int SCRIPTED_SCREEN_HEIGHT = 1080;

struct ScriptedMessage {
  char caption[64];
  char text[256];
};

struct ScriptedPlatformState {
  uint8_t keys[256];       // returned by readKeyboard
  int mouseDx, mouseDy;    // returned (once) by readMouseDelta, then zeroed
  int mouseLook;           // last value given to setMouseLook
  int mouseLookCalls;      // setMouseLook calls, whatever their value
  int focused;             // returned by hasFocus
  int closeRequested;      // the next pollEvent reports PLATFORM_EVENT_CLOSE once
  uint32_t nowMs;          // the virtual clock
  uint32_t msPerTimeRead;  // added to the clock after every timeMs call (0: still)
  uint32_t usPerTimeRead;  // when not 0, used instead: a finer clock whose reads cost microseconds
  uint32_t usCarry;        // microseconds not yet added to nowMs
  uint32_t sleptMs;        // total of all sleeps asked for (sleeps also advance the clock)
  uint32_t oversleepMs;    // each sleep lasts this much longer than asked, as real sleeps may
  int timerPeriod;         // begin/end timer period balance
  int glDriverFails;       // loadGlDriver returns 0
  int glRungFails[3];      // createGlContext(rung) returns 0
  int glContextRung;       // rung of the current context, -1 when none
  int swapCount;
  int messageCount;
  ScriptedMessage messages[SCRIPTED_MAX_MESSAGES];
  int problemCount;  // reportProblem lines, kept in order
  char problems[SCRIPTED_MAX_PROBLEMS][256];
  int windowCreated;
  char windowTitle[64];
  char windowClass[64];
  int windowX, windowY, windowWidth, windowHeight;  // windowWidth, windowHeight: the windowed size
  int fullscreen;                                   // setFullscreen's last value
  int fullscreenFails;                              // setFullscreen returns 0 (the state does not change)
  int discardCount;                                 // discardInput calls
  // Events pollEvent hands out, in order, before the close request.
  PlatformEventKind events[SCRIPTED_MAX_EVENTS];
  int eventCount;

  // Scripting of the message loop: called at the start of every pollEvent with
  // the number of earlier polls, so a test can change keys, focus or the close
  // request between passes. Null: nothing is called.
  void (*onPoll)(int pollIndex);
  int pollCount;
  int waitCount;           // waitEvent calls (each advances the clock by its timeout)
  int focusAfterWaits;     // > 0: focus returns after that many waitEvent calls
  int windowFails;         // createWindow returns 0
  int libraryPassThrough;  // loadLibrary uses the real dynamic loader (else it finds nothing)
  int libraryLoads;        // loadLibrary calls

  // The order of the lifecycle calls (window, timer period, message box,
  // problem reports, libraries, GL driver and context), not the per-frame ones.
  const char* calls[SCRIPTED_MAX_CALLS];
  int callCount;
  // Called with each lifecycle call's name as it is logged (null: nothing),
  // so a test can see where it falls among other things it records.
  void (*onCall)(const char* name);
};

// Resets the state (clock at startMs advancing 1 ms per read, so that a
// busy wait on it ends; focused; no keys, no context, nothing
// recorded, no hooks) and returns the table.
const Platform* scriptedPlatform(uint32_t startMs = 0x10000000u);
ScriptedPlatformState& scriptedState();

// Queues one event for pollEvent; ignored when the queue is full.
void scriptedQueueEvent(PlatformEventKind kind);

// Convenience for scripts: set or clear one key in the next snapshot.
void scriptedSetKey(uint8_t vk, int down);
