// The library's own state: the device, the sound slots and their voices, and
// the scales that turn a play's volume and pan into the gain of each side.
// Everything here is internal to the shared object; the tests link the same
// sources as a static library and read these tables directly.
//
// A loaded slot owns two stereo buffers, a copy of the sound's channels on the
// left side only and one on the right side only. A voice is a pair of sources
// playing those two buffers without any panning of the audio backend, each
// with its own gain, so the two sides are set independently and a centred
// sound plays at full level on both. The slot's voices share its buffers.
#pragma once

#include <cstdint>

constexpr int MAX_SOUND_SLOTS = 32;
constexpr int MAX_VOICES = 4;

// The scales of the interface, in hundredths of a decibel.
constexpr int HUNDREDTHS_SILENT = -10000;
constexpr int HUNDREDTHS_FULL = 0;

// One voice: a left and a right source started together. Empty when not made.
struct Voice {
  uint32_t left, right;
  int8_t made;
};

// The two buffers of a loaded slot. Empty when not made.
struct SlotBuffers {
  uint32_t left, right;
  int8_t made;
};

struct SoundState {
  void* soundDevice;    // the output device; null until DSinit opens it
  void* primaryBuffer;  // the device's mixing context; null until DSinit makes it
  Voice voiceBuffers[MAX_SOUND_SLOTS][MAX_VOICES];
  SlotBuffers slotBuffers[MAX_SOUND_SLOTS];
  int8_t nextVoice[MAX_SOUND_SLOTS];   // the voice the next DSplay of the slot uses
  int8_t voiceCount[MAX_SOUND_SLOTS];  // voices made at the last load, the made ones first
};

extern SoundState soundState;

// The low byte of an argument read as a signed 8-bit value.
int lowByte(int value);

// Attenuation of a volume 0..100: (volume - 100) * 50, clamped to -10000..0.
int volumeHundredths(int volume);
// Pan -100..100: pan * 100, clamped to -10000..10000; positive lowers the left side.
int panHundredths(int pan);
// Gain of an attenuation: 10^(hundredths / 2000), exactly 0 at -10000 or below.
float gainOfHundredths(int hundredths);

struct SideGains {
  float left, right;
};
// The two sides' gains for a play (arguments already reduced to their low byte).
SideGains sideGains(int volume, int pan);
