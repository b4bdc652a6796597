// The six exports over OpenAL Soft: the device and its context stand for the
// sound device and its primary buffer.
#include "voxlet/voxlet.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "voxlet/voices.h"
#include "voxlet/wave.h"

SoundState soundState;

int lowByte(int value) { return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF)); }

namespace {

const char VERSION_TEXT[] = "VOXLET / ver 0.5";

int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

int validSlot(int slot) { return slot >= 0 && slot < MAX_SOUND_SLOTS; }

void writeSample(unsigned char* at, int bytesPerSample, int value) {
  if (bytesPerSample == 1) {
    at[0] = static_cast<unsigned char>(value);
  } else {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
  }
}

int readSample(const unsigned char* at, int bytesPerSample) {
  if (bytesPerSample == 1) return at[0];
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

// Fills the two stereo copies: the first channel on the left of `left`, the
// last on the right of `right` (the same channel for a mono sound), the other
// side silent.
void splitSides(const WaveFile& wave, const WaveLayout& layout, unsigned char* left, unsigned char* right) {
  int b = layout.bytesPerSample;
  int silence = b == 1 ? 0x80 : 0;
  size_t inFrame = static_cast<size_t>(layout.channels) * b;
  for (uint32_t i = 0; i < layout.frames; ++i) {
    const unsigned char* in = wave.samples + i * inFrame;
    unsigned char* l = left + i * 2 * b;
    unsigned char* r = right + i * 2 * b;
    writeSample(l, b, readSample(in, b));
    writeSample(l + b, b, silence);
    writeSample(r, b, silence);
    writeSample(r + b, b, readSample(in + (layout.channels - 1) * b, b));
  }
}

// Reads a file and makes its two buffers. 1 with *out made, 0 with nothing held.
int loadWaveBuffers(const char* path, SlotBuffers* out) {
  WaveFile wave;
  if (!readWaveFile(path, &wave)) return 0;
  WaveLayout layout;
  if (!waveLayout(wave, &layout)) {
    freeWave(&wave);
    return 0;
  }
  size_t bytes = static_cast<size_t>(layout.frames) * 2 * layout.bytesPerSample;
  unsigned char* left = static_cast<unsigned char*>(std::malloc(bytes));
  unsigned char* right = static_cast<unsigned char*>(std::malloc(bytes));
  int ok = left && right;
  ALuint ids[2] = {0, 0};
  if (ok) {
    splitSides(wave, layout, left, right);
    ALenum format = layout.bytesPerSample == 1 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    alGetError();
    alGenBuffers(2, ids);
    ok = alGetError() == AL_NO_ERROR;
    if (ok) {
      alBufferData(ids[0], format, left, static_cast<ALsizei>(bytes), layout.rate);
      alBufferData(ids[1], format, right, static_cast<ALsizei>(bytes), layout.rate);
      if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(2, ids);
        ok = 0;
      }
    }
  }
  std::free(left);
  std::free(right);
  freeWave(&wave);
  if (!ok) return 0;
  *out = SlotBuffers{ids[0], ids[1], 1};
  return 1;
}

// One voice on the slot's buffers: two sources, played as they are.
int makeVoice(const SlotBuffers& buffers, Voice* out) {
  ALuint ids[2];
  alGetError();
  alGenSources(2, ids);
  if (alGetError() != AL_NO_ERROR) return 0;
  ALuint sides[2] = {buffers.left, buffers.right};
  for (int i = 0; i < 2; ++i) {
    alSourcei(ids[i], AL_BUFFER, static_cast<ALint>(sides[i]));
    alSourcei(ids[i], AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    // Distance plays no part: the game scales the volume itself.
    alSourcei(ids[i], AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(ids[i], AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(ids[i], AL_LOOPING, AL_FALSE);
  }
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(2, ids);
    return 0;
  }
  *out = Voice{ids[0], ids[1], 1};
  return 1;
}

void releaseVoice(Voice* v) {
  if (!v->made) return;
  ALuint ids[2] = {v->left, v->right};
  alSourceStopv(2, ids);
  alDeleteSources(2, ids);
  *v = Voice{};
}

// Frees a slot's voices and then the buffers they played.
void releaseSlot(int slot) {
  for (int v = 0; v < MAX_VOICES; ++v) releaseVoice(&soundState.voiceBuffers[slot][v]);
  SlotBuffers& b = soundState.slotBuffers[slot];
  if (b.made) {
    ALuint ids[2] = {b.left, b.right};
    alDeleteBuffers(2, ids);
    b = SlotBuffers{};
  }
}

}  // namespace

int volumeHundredths(int volume) { return clampInt((volume - 100) * 50, HUNDREDTHS_SILENT, HUNDREDTHS_FULL); }

int panHundredths(int pan) { return clampInt(pan * 100, HUNDREDTHS_SILENT, -HUNDREDTHS_SILENT); }

float gainOfHundredths(int hundredths) {
  if (hundredths <= HUNDREDTHS_SILENT) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

SideGains sideGains(int volume, int pan) {
  int att = volumeHundredths(volume);
  int p = panHundredths(pan);
  int left = att + (p > 0 ? -p : 0);
  int right = att + (p < 0 ? p : 0);
  return SideGains{gainOfHundredths(left), gainOfHundredths(right)};
}

extern "C" {

// The window plays no part: the output is not tied to a window's focus.
int DSinit(void*) {
  if (!soundState.soundDevice) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return 0;
    soundState.soundDevice = device;
  }
  // A second call keeps what is open; a context that failed before is tried again.
  if (!soundState.primaryBuffer) {
    ALCdevice* device = static_cast<ALCdevice*>(soundState.soundDevice);
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) return 0;
    if (!alcMakeContextCurrent(context)) {
      alcDestroyContext(context);
      return 0;
    }
    soundState.primaryBuffer = context;
  }
  return 1;
}

void DSend(void) {
  if (soundState.primaryBuffer) {
    for (int s = 0; s < MAX_SOUND_SLOTS; ++s) releaseSlot(s);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(soundState.primaryBuffer));
    soundState.primaryBuffer = nullptr;
  }
  if (soundState.soundDevice) {
    alcCloseDevice(static_cast<ALCdevice*>(soundState.soundDevice));
    soundState.soundDevice = nullptr;
  }
}

int DSload(const char* path, int slot, int voices) {
  int s = lowByte(slot);
  if (!validSlot(s) || !soundState.primaryBuffer) return 0;
  // Whatever the slot held goes first, so a reload leaks nothing and a failed one leaves it empty.
  releaseSlot(s);
  SlotBuffers& buffers = soundState.slotBuffers[s];
  if (!path || !loadWaveBuffers(path, &buffers)) return 0;
  Voice* slotVoices = soundState.voiceBuffers[s];
  if (!makeVoice(buffers, &slotVoices[0])) {
    releaseSlot(s);
    return 0;
  }
  int wanted = clampInt(lowByte(voices), 1, MAX_VOICES);
  // A voice that cannot be made is left out, so every voice in the rotation plays.
  int made = 1;
  for (int v = 1; v < wanted; ++v) made += makeVoice(buffers, &slotVoices[made]);
  soundState.voiceCount[s] = static_cast<int8_t>(made);
  soundState.nextVoice[s] = 0;
  return 1;
}

void DSrelease(int slot) {
  int s = lowByte(slot);
  if (!validSlot(s) || !soundState.primaryBuffer) return;
  releaseSlot(s);
}

void DSplay(int slot, int volume, int pan) {
  int s = lowByte(slot);
  if (!validSlot(s)) return;
  int v = soundState.nextVoice[s];
  if (v < 0 || v >= MAX_VOICES || !soundState.voiceBuffers[s][v].made) return;
  const Voice& voice = soundState.voiceBuffers[s][v];
  ALuint ids[2] = {voice.left, voice.right};
  SideGains gains = sideGains(lowByte(volume), lowByte(pan));
  alSourceStopv(2, ids);
  alSourceRewindv(2, ids);
  alSourcef(voice.left, AL_GAIN, gains.left);
  alSourcef(voice.right, AL_GAIN, gains.right);
  alSourcePlayv(2, ids);
  int next = v + 1;
  soundState.nextVoice[s] = static_cast<int8_t>(next >= soundState.voiceCount[s] ? 0 : next);
}

const char* DSver(void) { return VERSION_TEXT; }

}  // extern "C"
