// Helpers of the sound library's tests: the fixture files, a scratch folder,
// tone files written on the spot, a count of the audio backend's free sources
// (to see that nothing was leaked) and a library opened on the null output.
#pragma once

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "voxlet/voices.h"
#include "voxlet/voxlet.h"

inline std::string fixture(const char* name) { return std::string(KM_TEST_DATA "/voxlet/") + name; }

// A folder removed with everything in it when the value goes away.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    char pattern[] = "/tmp/km_voxlet_XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~ScratchDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string file(const char* name) const { return path + "/" + name; }
};

inline void put16(std::vector<unsigned char>& b, uint32_t v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
inline void put32(std::vector<unsigned char>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putTag(std::vector<unsigned char>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(tag[i]));
}

// A PCM file of `seconds` of a sine of `hz` at `amplitude` (of full scale) on
// the channels `onChannel` marks (1 or 2 channels, 8 or 16 bits).
inline std::vector<unsigned char> toneWave(double seconds, double hz, double amplitude, int rate = 44100, int bits = 16,
                                           std::vector<int> onChannel = {1}) {
  int channels = static_cast<int>(onChannel.size());
  uint32_t frames = static_cast<uint32_t>(seconds * rate);
  uint32_t align = static_cast<uint32_t>(channels * bits / 8);
  std::vector<unsigned char> b;
  putTag(b, "RIFF");
  put32(b, 36 + frames * align);
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, 16);
  put16(b, 1);
  put16(b, static_cast<uint32_t>(channels));
  put32(b, static_cast<uint32_t>(rate));
  put32(b, static_cast<uint32_t>(rate) * align);
  put16(b, align);
  put16(b, static_cast<uint32_t>(bits));
  putTag(b, "data");
  put32(b, frames * align);
  for (uint32_t i = 0; i < frames; ++i) {
    double s = amplitude * std::sin(6.283185307179586 * hz * i / rate);
    for (int c = 0; c < channels; ++c) {
      double v = onChannel[c] ? s : 0.0;
      if (bits == 8)
        b.push_back(static_cast<unsigned char>(128 + std::lround(v * 127)));
      else
        put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
    }
  }
  return b;
}

inline bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// How many more sources the current context would give: taken one by one
// until it refuses, then given back.
inline int freeSources() {
  std::vector<ALuint> taken;
  alGetError();
  for (int i = 0; i < 4096; ++i) {
    ALuint id;
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) break;
    taken.push_back(id);
  }
  if (!taken.empty()) alDeleteSources(static_cast<ALsizei>(taken.size()), taken.data());
  return static_cast<int>(taken.size());
}

// Every slot of the library empty: no voices and no buffers.
inline bool slotEmpty(int slot) {
  for (int v = 0; v < MAX_VOICES; ++v)
    if (soundState.voiceBuffers[slot][v].made) return false;
  return !soundState.slotBuffers[slot].made;
}

// A test with the library open on the null output (ALSOFT_DRIVERS=null, set
// by the test registration and by main when absent) and closed afterwards.
class OpenLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DSinit(nullptr), 1); }
  void TearDown() override { DSend(); }
};
