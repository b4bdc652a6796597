// A stand-in for the sound library, built as a loadable module for the
// shell's binding tests: it records every call of its exports in
// `standInLog` (and passes each name to `standInLog.onCall`, so a test can
// see where the calls fall among the platform's), DSinit returns
// `standInLog.initResult`, and DSload returns 1 when the file opens. Built
// twice: with all six exports, and without DSver.
//
// A test copies the module to datlib/voxlet.so, opens that copy itself first
// (openStandIn) to reach the log, and lets the game load the same copy.
#pragma once

#include <dlfcn.h>

#include <string>

constexpr int STAND_IN_MAX_CALLS = 64;

struct StandInCall {
  char name[12];
  char path[128];
  int slot, volume, pan;  // DSload: slot and voices in slot and volume
  void* window;
};

struct StandInLog {
  int initResult;
  void (*onCall)(const char* name);
  int count;
  StandInCall calls[STAND_IN_MAX_CALLS];
};

// The stand-in's log, through a handle the test holds while the game loads
// and unloads the same file; null when the module does not open.
inline StandInLog* openStandIn(const std::string& path, void** handle) {
  *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return *handle ? static_cast<StandInLog*>(dlsym(*handle, "standInLog")) : nullptr;
}
