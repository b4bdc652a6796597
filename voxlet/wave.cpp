#include "voxlet/wave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// The sub-format GUID of PCM in WAVE_FORMAT_EXTENSIBLE, as stored.
const unsigned char PCM_SUBFORMAT[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr int EXTENSIBLE_EXTRA = 22;  // valid bits, channel mask, sub-format

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int readAt(FILE* f, uint64_t at, void* into, size_t bytes) {
  if (at > static_cast<uint64_t>(INT64_MAX) || fseeko(f, static_cast<off_t>(at), SEEK_SET) != 0) return 0;
  return std::fread(into, 1, bytes, f) == bytes;
}

struct Chunk {
  uint64_t body;  // file offset of the chunk's first data byte
  uint32_t size;
};

// Finds the sub-chunk named `id` among the chunks from `at` up to `end`
// (each padded to an even size). 1 with *found set, 0 when there is none.
int findChunk(FILE* f, uint64_t at, uint64_t end, const char* id, Chunk* found) {
  while (at + 8 <= end) {
    unsigned char header[8];
    if (!readAt(f, at, header, 8)) return 0;
    uint32_t size = le32(header + 4);
    if (std::memcmp(header, id, 4) == 0) {
      *found = Chunk{at + 8, size};
      return 1;
    }
    at += 8ull + size + (size & 1u);
  }
  return 0;
}

// The format chunk: 16 bytes, then for tags other than PCM the extra size and
// its bytes, all inside the chunk.
int readFormat(FILE* f, const Chunk& fmt, WaveFile* w) {
  unsigned char head[16];
  if (fmt.size < 16 || !readAt(f, fmt.body, head, 16)) return 0;
  WaveFormat& format = w->format;
  format.formatTag = le16(head);
  format.channels = le16(head + 2);
  format.samplesPerSec = le32(head + 4);
  format.avgBytesPerSec = le32(head + 8);
  format.blockAlign = le16(head + 12);
  format.bitsPerSample = le16(head + 14);
  format.extraSize = 0;
  if (format.formatTag == WAVE_TAG_PCM) return 1;
  unsigned char extraSize[2];
  if (fmt.size < 18 || std::fread(extraSize, 1, 2, f) != 2) return 0;
  uint16_t extra = le16(extraSize);
  if (18u + extra > fmt.size) return 0;
  format.extraSize = extra;
  if (extra == 0) return 1;
  w->extra = static_cast<unsigned char*>(std::malloc(extra));
  return w->extra && std::fread(w->extra, 1, extra, f) == extra;
}

}  // namespace

int readWave(FILE* f, WaveFile* out) {
  *out = WaveFile{};
  if (!f || fseeko(f, 0, SEEK_END) != 0) return 0;
  off_t length = ftello(f);
  if (length < 12 || static_cast<uint64_t>(length) > MAX_WAVE_FILE_BYTES) return 0;
  uint64_t fileSize = static_cast<uint64_t>(length);

  unsigned char riff[12];
  if (!readAt(f, 0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return 0;
  // The form's sub-chunks start after "WAVE" and end with the form or the file.
  uint64_t formEnd = 8ull + le32(riff + 4);
  if (formEnd > fileSize) formEnd = fileSize;

  WaveFile w{};
  Chunk fmt, data;
  int ok = findChunk(f, 12, formEnd, "fmt ", &fmt) && fmt.body + fmt.size <= fileSize && readFormat(f, fmt, &w) &&
           findChunk(f, 12, formEnd, "data", &data) && data.body + data.size <= fileSize;
  if (ok && data.size > 0) {
    w.samples = static_cast<unsigned char*>(std::malloc(data.size));
    ok = w.samples && readAt(f, data.body, w.samples, data.size);
  }
  if (!ok) {
    freeWave(&w);
    return 0;
  }
  w.sampleBytes = data.size;
  *out = w;
  return 1;
}

int readWaveFile(const char* path, WaveFile* out) {
  *out = WaveFile{};
  // Opened without waiting and read only when it is a regular file: a pipe in
  // a sound's place is refused like a missing file instead of blocking.
  const int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) return 0;
  struct stat st;
  FILE* f = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    close(fd);
    return 0;
  }
  int ok = readWave(f, out);
  std::fclose(f);
  return ok;
}

void freeWave(WaveFile* wave) {
  std::free(wave->extra);
  std::free(wave->samples);
  *wave = WaveFile{};
}

int waveLayout(const WaveFile& wave, WaveLayout* out) {
  const WaveFormat& f = wave.format;
  int pcm = f.formatTag == WAVE_TAG_PCM || (f.formatTag == WAVE_TAG_EXTENSIBLE && f.extraSize >= EXTENSIBLE_EXTRA &&
                                            wave.extra && std::memcmp(wave.extra + 6, PCM_SUBFORMAT, 16) == 0);
  if (!pcm || (f.channels != 1 && f.channels != 2) || (f.bitsPerSample != 8 && f.bitsPerSample != 16) ||
      f.samplesPerSec == 0 || f.samplesPerSec > INT32_MAX) {
    return 0;
  }
  int bytesPerSample = f.bitsPerSample / 8;
  uint32_t frames = wave.sampleBytes / static_cast<uint32_t>(f.channels * bytesPerSample);
  if (frames == 0) return 0;
  *out = WaveLayout{f.channels, bytesPerSample, static_cast<int>(f.samplesPerSec), frames};
  return 1;
}
