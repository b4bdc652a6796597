// Crowd figures for long headless runs: every K frames, how many people stand
// on each level band, how many fell out of the world (slots freed without a
// death being counted), how many are near the gathering point and, while a
// present lies in the world, how many are near it.
#pragma once

#include <cstdint>

struct CrowdStats {
  uint32_t every = 0;         // 0: off
  uint32_t freed = 0;         // slots freed since the start
  int32_t deathsAtStart = 0;  // deaths counted before the first frame looked at
  bool started = false;
  bool inUse[500] = {};
};

// Before a frame: remembers which slots are in use.
void crowdStatsBeforeFrame(CrowdStats& s);
// After a frame: counts the slots it freed and prints a line every K frames.
void crowdStatsAfterFrame(CrowdStats& s, uint32_t frame);
