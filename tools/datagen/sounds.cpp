/*
 * Synthesises each sound effect one sample at a time. Noise feeds low-pass filters, a running
 * phase drives a sine tone, env shapes the layers over time, and their sum goes to finish for its
 * loudness and end fades. Noise, filters and phases carry state between samples, so the loops must
 * run in order. Because finish rescales the mix, layer gains matter only relative to each other.
 */
#include "tools/datagen/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double TAU = 6.283185307179586;

// A small fixed-seed generator for noise: the same sounds on every run.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed) {}
  // Outputs bits 8 to 23, from -1 to just below 1; the lowest bits of such a generator repeat
  // after few steps.
  float next() {
    state = state * 1664525u + 1013904223u;
    return ((state >> 8) & 0xFFFF) / 32768.0f - 1.0f;
  }
};

// One-pole low-pass with its cut-off in hertz.
struct LowPass {
  float y = 0;
  // Moves y a share of the way to x: about 0.68 at 4000 Hz, 0.017 at 60 Hz. The cut-off may change
  // between calls, since only y is kept.
  float step(float x, float hz) {
    float a = 1.0f - std::exp(static_cast<float>(-TAU * hz / SOUND_RATE));
    y += a * (x - y);
    return y;
  }
};

// Three one-pole stages: a steeper roll-off, for deep sounds without hiss.
struct LowPass3 {
  LowPass a, b, c;
  float step(float x, float hz) { return c.step(b.step(a.step(x, hz), hz), hz); }
};

std::vector<float> silence(double seconds) {
  return std::vector<float>(static_cast<size_t>(seconds * SOUND_RATE), 0.0f);
}

// Peak to `peak`, a short fade-in against clicks and a fade-out at the end.
void finish(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : s) v *= peak / m;
  // The fades, about 1 ms and 20 ms, come after the scaling, so a peak inside them ends up below
  // `peak`. Capping both at the size keeps short buffers in range.
  size_t in = std::min<size_t>(s.size(), 22), out = std::min<size_t>(s.size(), SOUND_RATE / 50);
  for (size_t i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / in;
  for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / out;
}

// The decay already runs during the attack, so the top lies just under 1: attack 0.004 with decay
// 0.4 reaches 0.99. A negative t would give a negative level, so delayed layers pass 0 until they
// start.
float env(double t, double attack, double decay) {
  return static_cast<float>((t < attack ? t / attack : 1.0) * std::exp(-t / decay));
}

}  // namespace

std::vector<float> synthExplosion() {
  std::vector<float> s = silence(1.7);
  Noise n(0xB00Bu);
  LowPass crack;
  LowPass3 body, rumble;
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / SOUND_RATE;
    float w = n.next();
    // A bright crack for the first instant, a body whose cut-off falls, and a sub-bass thump.
    float c = crack.step(w, 4000) * env(t, 0.001, 0.025);
    float b = body.step(w, static_cast<float>(160 + 2200 * std::exp(-t / 0.1))) * env(t, 0.004, 0.4) * 2.0f;
    float r = rumble.step(w, 60) * env(t, 0.02, 0.65) * 9.0f;
    // Debris: sparse pops in the tail.
    if (t > 0.15 && (n.state >> 24) < 2) b += 0.6f * n.next() * static_cast<float>(std::exp(-t / 0.5));
    // Summing the phase keeps the wave continuous and its pitch true while the frequency falls
    // from 68 toward 38 Hz.
    phase += TAU * (38 + 30 * std::exp(-t / 0.15)) / SOUND_RATE;
    float thump = static_cast<float>(std::sin(phase)) * env(t, 0.003, 0.3);
    s[i] = 0.6f * c + 1.4f * b + r + 0.8f * thump;
  }
  finish(s, 0.92f);
  return s;
}

std::vector<float> synthBodyBreak() {
  std::vector<float> s = silence(0.6);
  Noise n(0x5EEDu);
  LowPass lp, thud;
  double phase = 0;
  // Crackles: short bursts at fixed moments, then a heavy, wet thud.
  const double bursts[] = {0.0, 0.035, 0.06, 0.1, 0.14, 0.19, 0.26};
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / SOUND_RATE;
    float w = n.next();
    float crack = 0;
    // Burst levels drop by 0.1 each, from 1 to 0.4. Bursts less than 30 ms apart overlap and add.
    // The 7 must match the length of bursts.
    for (int k = 0; k < 7; ++k) {
      double dt = t - bursts[k];
      if (dt >= 0 && dt < 0.03) crack += static_cast<float>(std::exp(-dt / 0.006) * (1.0 - 0.1 * k));
    }
    float band = lp.step(w, 1800) * crack;
    phase += TAU * (85 - 30 * std::min(1.0, t / 0.3)) / SOUND_RATE;
    float th = static_cast<float>(std::sin(phase)) * env(t, 0.004, 0.12);
    float squelch = thud.step(w, 300) * env(t - 0.02 < 0 ? 0 : t - 0.02, 0.01, 0.15) * 2.5f;
    s[i] = 1.3f * band + 0.9f * th + squelch;
  }
  finish(s, 0.85f);
  return s;
}

std::vector<float> synthFleshHit() {
  std::vector<float> s = silence(0.2);
  Noise n(0x4177u);
  LowPass lp;
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / SOUND_RATE;
    phase += TAU * (150 - 80 * std::min(1.0, t / 0.08)) / SOUND_RATE;
    float thump = static_cast<float>(std::sin(phase)) * env(t, 0.002, 0.05);
    float slap = lp.step(n.next(), 900) * env(t, 0.001, 0.03) * 2.0f;
    s[i] = thump + slap;
  }
  finish(s, 0.8f);
  return s;
}

std::vector<float> synthGunShot() {
  std::vector<float> s = silence(0.3);
  Noise n(0x6A6Au);
  LowPass crack, tail;
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / SOUND_RATE;
    float w = n.next();
    // Subtracting the low-passed noise from the same sample leaves mainly what lies above 1200 Hz.
    float c = (w - crack.step(w, 1200)) * env(t, 0.0005, 0.012);  // high-passed snap
    float b = tail.step(w, static_cast<float>(600 + 2500 * std::exp(-t / 0.02))) * env(t, 0.001, 0.07) * 1.6f;
    phase += TAU * (110 - 50 * std::min(1.0, t / 0.1)) / SOUND_RATE;
    float punch = static_cast<float>(std::sin(phase)) * env(t, 0.001, 0.04);
    s[i] = 0.9f * c + b + 0.7f * punch;
  }
  finish(s, 0.82f);
  return s;
}

std::vector<float> synthRicochet(int variant) {
  std::vector<float> s = silence(variant == 1 ? 0.5 : 0.42);
  Noise n(variant == 1 ? 0xA1u : 0xA2u);
  LowPass lp;
  double f0 = variant == 1 ? 2600 : 3300, f1 = variant == 1 ? 900 : 1500, vib = variant == 1 ? 31 : 43;
  double phase = 0, phase2 = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / SOUND_RATE;
    float w = n.next();
    float click = (w - lp.step(w, 2000)) * env(t, 0.0003, 0.006) * 1.5f;
    // Variant 1 glides from 2600 Hz through about 1525 at 0.12 s toward 900; the last term sways
    // that by up to 60 Hz, 31 times a second.
    double f = f1 + (f0 - f1) * std::exp(-t / 0.12) + 60 * std::sin(TAU * vib * t);
    phase += TAU * f / SOUND_RATE;
    phase2 += TAU * f * 1.5 / SOUND_RATE;
    // The whine stays silent for the first 4 ms, letting the click lead.
    float whine =
        static_cast<float>(std::sin(phase) + 0.25 * std::sin(phase2)) * env(t - 0.004 < 0 ? 0 : t - 0.004, 0.01, 0.11);
    s[i] = click + 0.55f * whine + 0.05f * w * env(t, 0.001, 0.05);
  }
  finish(s, 0.7f);
  return s;
}
