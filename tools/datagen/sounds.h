// The six sound effects, synthesised from fixed-seed noise and oscillators:
// 22050 Hz mono samples in [-1, 1].
#pragma once

#include <vector>

constexpr int SOUND_RATE = 22050;

std::vector<float> synthExplosion();
std::vector<float> synthBodyBreak();
std::vector<float> synthFleshHit();
std::vector<float> synthGunShot();
std::vector<float> synthRicochet(int variant);  // 1 or 2
