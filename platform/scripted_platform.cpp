/*
 * Stands in for a real platform by answering each call from one state block that the script reads
 * and writes directly. scriptedPlatform resets that block and hands out the function table; after
 * that the script sets keys, failures and hooks through scriptedState, and the table's functions
 * consume them and record what they were asked. Time moves only through clock reads, waits, sleeps
 * and the script's own writes to nowMs. Library loading is the one part that can reach the real
 * system, and only when the script turns it on.
 */
#include "platform/scripted_platform.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "platform/library_file.h"

namespace {

// Before the first scriptedPlatform call this is all zeros, which differs from the reset state:
// there is no focus, and glContextRung is 0, a valid rung, not -1.
ScriptedPlatformState state;

// Keeps the pointer, not a copy, so names must outlive the state; the callers here pass literals.
// Once the list is full, further names are dropped but the hook still runs.
void logCall(const char* name) {
  if (state.callCount < SCRIPTED_MAX_CALLS) state.calls[state.callCount++] = name;
  if (state.onCall) state.onCall(name);
}

void copyText(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

int createWindow(const char* title, const char* windowClass, int x, int y, int width, int height) {
  logCall("createWindow");
  // The failure comes after logging, so a refused attempt still shows in the call list while the
  // recorded window stays as it was.
  if (state.windowFails) return 0;
  copyText(state.windowTitle, sizeof state.windowTitle, title);
  copyText(state.windowClass, sizeof state.windowClass, windowClass);
  state.windowX = x;
  state.windowY = y;
  state.windowWidth = width;
  state.windowHeight = height;
  state.windowCreated = 1;
  return 1;
}

void destroyWindow() {
  logCall("destroyWindow");
  state.windowCreated = 0;
}

int pollEvent(PlatformEventKind* kind) {
  // Runs before the queue is looked at, so an event or close request the hook adds is seen by this
  // same poll. The first poll passes 0.
  if (state.onPoll) state.onPoll(state.pollCount);
  state.pollCount++;
  if (state.eventCount > 0) {
    *kind = state.events[0];
    // The count drops before it is used as the length: with 3 events queued, 2 are moved down.
    std::memmove(state.events, state.events + 1, sizeof state.events[0] * --state.eventCount);
    return 1;
  }
  if (!state.closeRequested) return 0;
  state.closeRequested = 0;
  *kind = PLATFORM_EVENT_CLOSE;
  return 1;
}

int hasFocus() { return state.focused; }

void windowSize(int* width, int* height) {
  // Fullscreen never overwrites windowWidth and windowHeight, so leaving it brings the old size
  // back.
  if (width) *width = state.fullscreen ? SCRIPTED_SCREEN_WIDTH : state.windowWidth;
  if (height) *height = state.fullscreen ? SCRIPTED_SCREEN_HEIGHT : state.windowHeight;
}

void windowedSize(int* width, int* height) {
  if (width) *width = state.windowWidth;
  if (height) *height = state.windowHeight;
}

int setFullscreen(int on) {
  logCall("setFullscreen");
  if (state.fullscreenFails) return 0;
  state.fullscreen = on ? 1 : 0;
  return 1;
}

int isFullscreen() { return state.fullscreen; }

// Held keys and queued events stay; only pending mouse motion is dropped.
void discardInput() {
  state.discardCount++;
  state.mouseDx = state.mouseDy = 0;
}

// Waiting lets virtual time pass as real waiting would.
void waitEvent(int timeoutMs) {
  state.waitCount++;
  if (timeoutMs > 0) state.nowMs += static_cast<uint32_t>(timeoutMs);
  // With 2, the first wait leaves 1 and the second reaches 0 and gives focus. At 0 the countdown
  // is off.
  if (state.focusAfterWaits > 0 && --state.focusAfterWaits == 0) state.focused = 1;
}

void readKeyboard(uint8_t keys[256]) { std::memcpy(keys, state.keys, 256); }

void setMouseLook(int on) {
  state.mouseLook = on;
  state.mouseLookCalls++;
}

// Either output may be null; the motion is used up all the same.
void readMouseDelta(int* dx, int* dy) {
  if (dx) *dx = state.mouseDx;
  if (dy) *dy = state.mouseDy;
  state.mouseDx = 0;
  state.mouseDy = 0;
}

uint32_t timeMs() {
  // The caller gets the time before this read's own cost, so the first read after a reset returns
  // exactly startMs.
  uint32_t now = state.nowMs;
  if (state.usPerTimeRead) {
    state.usCarry += state.usPerTimeRead;
    // At 300 us per read the carry goes 300, 600, 900, 1200: the fourth read adds 1 ms and keeps
    // 200.
    state.nowMs += state.usCarry / 1000;
    state.usCarry %= 1000;
  } else {
    state.nowMs += state.msPerTimeRead;
  }
  return now;
}

void sleepMs(uint32_t ms) {
  // Only the time asked for is totalled: sleepMs(10) with oversleepMs 2 adds 10 here and 12 to the
  // clock.
  state.sleptMs += ms;
  state.nowMs += ms + state.oversleepMs;
}

void beginTimerPeriod(uint32_t) {
  logCall("beginTimerPeriod");
  state.timerPeriod++;
}

void endTimerPeriod(uint32_t) {
  logCall("endTimerPeriod");
  state.timerPeriod--;
}

void messageBox(const char* caption, const char* text) {
  logCall("messageBox");
  if (state.messageCount >= SCRIPTED_MAX_MESSAGES) return;
  ScriptedMessage& m = state.messages[state.messageCount++];
  copyText(m.caption, sizeof m.caption, caption);
  copyText(m.text, sizeof m.text, text);
}

char libraryFailure[512];  // why the last real library load or symbol lookup failed

void keepLibraryFailure(const char* why) { std::snprintf(libraryFailure, sizeof libraryFailure, "%s", why ? why : ""); }

void* loadLibrary(const char* path) {
  logCall("loadLibrary");
  state.libraryLoads++;
  libraryFailure[0] = '\0';
  if (!state.libraryPassThrough || !path) return nullptr;
  // As the game's own platform does: a library named by path is checked
  // before the loader maps it (a cut one would kill the run, a pipe block it).
  char why[128];
  if (std::strchr(path, '/') && !checkLibraryFile(path, why, sizeof why)) {
    keepLibraryFailure(why);
    return nullptr;
  }
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) keepLibraryFailure(dlerror());
  return library;
}

void* findSymbol(void* library, const char* name) {
  libraryFailure[0] = '\0';
  if (!library || !name) return nullptr;
  // Clears any older loader error, so the text read after a failed dlsym belongs to this lookup.
  dlerror();
  void* symbol = dlsym(library, name);
  if (!symbol) keepLibraryFailure(dlerror());
  return symbol;
}

const char* libraryError() { return libraryFailure; }

void freeLibrary(void* library) {
  logCall("freeLibrary");
  if (library) dlclose(library);
}

int loadGlDriver() {
  logCall("loadGlDriver");
  return state.glDriverFails ? 0 : 1;
}

int createGlContext(GlContextRung rung) {
  logCall("createGlContext");
  // The range test must come first because rung indexes glRungFails. A failed try leaves
  // glContextRung unchanged.
  if (rung < 0 || rung > 2 || state.glRungFails[rung]) return 0;
  state.glContextRung = rung;
  return 1;
}

void destroyGlContext() {
  logCall("destroyGlContext");
  state.glContextRung = -1;
}

void swapBuffers() { state.swapCount++; }

void reportProblem(const char* line) {
  logCall("reportProblem");
  if (state.problemCount >= SCRIPTED_MAX_PROBLEMS) return;
  copyText(state.problems[state.problemCount++], sizeof state.problems[0], line);
}

// The scripted rungs fail without a cause to give.
void reportFailureCause() { logCall("reportFailureCause"); }

const Platform table = {
    .createWindow = createWindow,
    .destroyWindow = destroyWindow,
    .windowSize = windowSize,
    .windowedSize = windowedSize,
    .setFullscreen = setFullscreen,
    .isFullscreen = isFullscreen,
    .pollEvent = pollEvent,
    .hasFocus = hasFocus,
    .waitEvent = waitEvent,
    .readKeyboard = readKeyboard,
    .setMouseLook = setMouseLook,
    .readMouseDelta = readMouseDelta,
    .discardInput = discardInput,
    .timeMs = timeMs,
    .sleepMs = sleepMs,
    .beginTimerPeriod = beginTimerPeriod,
    .endTimerPeriod = endTimerPeriod,
    .messageBox = messageBox,
    .loadLibrary = loadLibrary,
    .findSymbol = findSymbol,
    .freeLibrary = freeLibrary,
    .libraryError = libraryError,
    .loadGlDriver = loadGlDriver,
    .createGlContext = createGlContext,
    .destroyGlContext = destroyGlContext,
    .swapBuffers = swapBuffers,
    .reportProblem = reportProblem,
    .reportFailureCause = reportFailureCause,
};

}  // namespace

const Platform* scriptedPlatform(uint32_t startMs) {
  // Also clears the hooks and failure switches, so scripts must set them after this call. The
  // table is shared, so pointers from earlier calls see the reset too.
  std::memset(&state, 0, sizeof state);
  state.nowMs = startMs;
  state.msPerTimeRead = 1;
  state.focused = 1;
  state.glContextRung = -1;
  return &table;
}

ScriptedPlatformState& scriptedState() { return state; }

void scriptedQueueEvent(PlatformEventKind kind) {
  if (state.eventCount < SCRIPTED_MAX_EVENTS) state.events[state.eventCount++] = kind;
}

// Bit 0x80 marks a key as down; the other bits are kept. Reading does not clear it, so a key stays
// down until it is set up again.
void scriptedSetKey(uint8_t vk, int down) {
  if (down)
    state.keys[vk] |= 0x80;
  else
    state.keys[vk] &= static_cast<uint8_t>(~0x80);
}
