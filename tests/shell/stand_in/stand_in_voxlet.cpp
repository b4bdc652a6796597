/*
 * Each recorded export goes through record(), which passes the name on and then fills the next
 * free entry of the log; DSver alone bypasses it.
 */
#include "tests/shell/stand_in/stand_in_voxlet.h"

#include <cstdio>
#include <cstring>

#define STAND_IN_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) StandInLog standInLog = {1, nullptr, 0, {}};
}

namespace {

void record(const char* name, const char* path, int a, int b, int c, void* window) {
  // Comes before the limit check, so names still reach the test's trace once the 64 entries are
  // full.
  if (standInLog.onCall) standInLog.onCall(name);
  if (standInLog.count >= STAND_IN_MAX_CALLS) return;
  StandInCall& call = standInLog.calls[standInLog.count++];
  std::snprintf(call.name, sizeof call.name, "%s", name);
  // A null path is stored as an empty string, and a long one is cut to fit.
  std::snprintf(call.path, sizeof call.path, "%s", path ? path : "");
  call.slot = a, call.volume = b, call.pan = c;
  call.window = window;
}

}  // namespace

STAND_IN_EXPORT int DSinit(void* window) {
  record("DSinit", nullptr, 0, 0, 0, window);
  return standInLog.initResult;
}

STAND_IN_EXPORT void DSend() { record("DSend", nullptr, 0, 0, 0, nullptr); }

STAND_IN_EXPORT int DSload(const char* path, int slot, int voices) {
  record("DSload", path, slot, voices, 0, nullptr);
  // Opened only to learn whether it can be; the contents are not read. The call is recorded either
  // way.
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

STAND_IN_EXPORT void DSrelease(int slot) { record("DSrelease", nullptr, slot, 0, 0, nullptr); }

STAND_IN_EXPORT void DSplay(int slot, int volume, int pan) { record("DSplay", nullptr, slot, volume, pan, nullptr); }

#ifndef STAND_IN_WITHOUT_VERSION
STAND_IN_EXPORT const char* DSver() { return "STAND-IN / ver 0.5"; }
#endif
