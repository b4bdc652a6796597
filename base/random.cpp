#include "base/random.h"

#include "base/digest.h"

namespace {

uint32_t next = 1;
// A test's list of draws to serve in place of the generator's (never in play).
const int32_t* served = nullptr;
int servedLeft = 0;  // not digested: a test hook, never set in play

void digestRandomState(Digest& d, const uint32_t& state) { digestAdd(d, state); }
const DigestedTable randomDigested("random", next, digestRandomState);

}  // namespace

void seedRandom(uint32_t seed) { next = seed; }

uint32_t randomState() { return next; }

// A linear congruential step; the upper bits are the better ones, so the
// 15-bit result is taken from bits 16 to 30.
int32_t rnd() {
  if (servedLeft > 0) {
    --servedLeft;
    return *served++;
  }
  next = next * 1103515245u + 12345u;
  return static_cast<int32_t>((next >> 16) & 0x7FFFu);
}

int32_t rnd(int32_t n) { return rnd() % n; }

float randomAngle() { return static_cast<float>(rnd(360)) * RANDOM_DEGREE; }

void serveRandomDraws(const int32_t* values, int count) {
  served = values;
  servedLeft = count > 0 ? count : 0;
}

int servedDrawsLeft() { return servedLeft; }
