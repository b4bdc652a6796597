// The library's RIFF WAVE reader and the rule for which formats play.
//
// readWave takes a "RIFF" form of type "WAVE" and finds its "fmt " and "data"
// chunks by name anywhere among the form's sub-chunks, in either order. The
// format chunk must hold at least 16 bytes; for the PCM tag (1) those 16 bytes
// are the whole format, any other tag brings a 16-bit extra size and that many
// extra bytes. Every chunk size is checked against what the file holds before
// anything is allocated for it, and a file above MAX_WAVE_FILE_BYTES is
// refused at once. The samples are the "data" chunk's bytes as stored. On
// failure nothing is held and the record is left empty.
//
// waveLayout then says whether the library can play the result: PCM, or
// WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, 8 or 16 bits, 1 or 2
// channels, a rate above 0 and at least one whole frame.
#pragma once

#include <cstdint>
#include <cstdio>

// The largest file the reader takes, refused before anything is read or
// allocated: 8 MiB holds 47 s of 44.1 kHz 16-bit stereo, where the longest
// effect a game like this plays (an explosion and its rumble) lasts a few
// seconds, well under 1 MiB. A sound is held up to five times over while it
// loads (its samples and two stereo copies), so the cap also bounds that.
constexpr uint64_t MAX_WAVE_FILE_BYTES = 8u << 20;

constexpr uint16_t WAVE_TAG_PCM = 1;
constexpr uint16_t WAVE_TAG_EXTENSIBLE = 0xFFFE;

// The 18-byte wave format header.
struct WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;  // 0 for PCM
};

struct WaveFile {
  WaveFormat format;
  unsigned char* extra;  // format.extraSize bytes after the header, or null
  unsigned char* samples;
  uint32_t sampleBytes;
};

// How a readable file plays: its frames are whole channel groups; any bytes
// after the last whole frame are not played.
struct WaveLayout {
  int channels;        // 1 or 2
  int bytesPerSample;  // 1 (unsigned 8-bit) or 2 (signed 16-bit little-endian)
  int rate;            // samples per second per channel
  uint32_t frames;
};

// 1 with *out filled (release it with freeWave), 0 with *out empty.
int readWave(FILE* file, WaveFile* out);
int readWaveFile(const char* path, WaveFile* out);
void freeWave(WaveFile* wave);

// 1 with *out filled when the file's format plays, 0 when it is refused.
int waveLayout(const WaveFile& wave, WaveLayout* out);
