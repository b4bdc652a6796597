// The game's one pseudo-random generator: integers 0 to 32767, seeded once
// at start-up from the calendar time (tests and the headless runner seed it
// themselves). Every subsystem that draws random numbers draws from here, so
// a run is reproduced by its seed and its inputs.
#pragma once

#include <cstdint>

constexpr int32_t RANDOM_MAX = 32767;
// One whole degree in radians, as random headings are built from it.
constexpr float RANDOM_DEGREE = 0.017453289f;

void seedRandom(uint32_t seed);
// The generator's whole state (for digests of a run).
uint32_t randomState();
// One draw, 0 to 32767.
int32_t rnd();
// One draw reduced modulo n (n > 0): 0 to n - 1.
int32_t rnd(int32_t n);
// rnd(360) whole degrees, in radians.
float randomAngle();

// Tests only, never the game or its tools: the next `count` draws of rnd()
// return values[0..count-1] in turn, without stepping the generator, which
// then resumes where it stood. The list must outlive those draws.
void serveRandomDraws(const int32_t* values, int count);
// Served draws not yet taken.
int servedDrawsLeft();
