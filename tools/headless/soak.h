// Long-run checks for the headless runner (scripts/soak drives them): after
// every frame the game's invariants (every kind, type and index in its
// range, at most 500 people, the death counters never falling), memory
// sampled every K frames, and bombs and presents thrown from anywhere in the
// town (from inside walls and slabs too, at the player's feet) on top of
// what the key script throws, drawn from the runner's own generator so the
// game's stays as the frames draw it.
#pragma once

#include <cstdint>
#include <random>

struct SoakState {
  bool invariants = false;   // --invariants
  uint32_t memoryEvery = 0;  // --memory-every K; 0: off
  uint32_t throwEvery = 0;   // --throw-anywhere N: one item every N frames on average; 0: off
  std::mt19937 pick{1};

  // Figures for the summary.
  uint32_t thrownByPlayer = 0, thrownAnywhere = 0, thrownInside = 0;
  uint32_t thrownBeforeFrame = 0;              // by the runner, before the frame now running
  uint32_t playerDeaths = 0;                   // the player's slot emptied while it held someone
  uint32_t viewsSeen = 0, mouseModesSeen = 0;  // bit per mode
  uint64_t rssFirstKb = 0, rssLastKb = 0, rssPeakKb = 0;
  uint32_t memorySamples = 0;

  // What the previous frame left, for the counters that must not fall.
  int32_t deathTotal = 0, deathsCounted = 0;
  int32_t playerKind = 0;
  bool started = false;
};

// Seeds the runner's own generator.
void soakStart(SoakState& s, uint32_t seed);
// Before a frame: maybe throws an item from somewhere in the town.
void soakBeforeFrame(SoakState& s, uint32_t frame);
// After a frame: the invariants (1 when they hold, else 0 with one line on
// standard error naming the frame and what broke) and the memory sample.
int soakAfterFrame(SoakState& s, uint32_t frame);
// The summary lines on standard output ("soak ...").
void soakReport(const SoakState& s);
