/*
 * Checks a sound file step by step and stops at the first thing wrong with it, or returns 1 when
 * nothing is. describeWaveProblem tests the size on disk, reads the file and hands its bytes to
 * describeWaveBytes, which checks the header, finds the format and data chunks through findChunk
 * and then judges the format fields. The order matters: a chunk's extent is checked against the
 * file before its contents are read.
 */
#include "readers/wave_check.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "readers/file_read.h"

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Chunk {
  uint64_t body = 0;
  uint32_t size = 0;
};

// The sub-chunk named `id` among those from `at` to `end`, each padded to an even size.
int findChunk(const uint8_t* data, uint64_t at, uint64_t end, const char* id, Chunk& found) {
  while (at + 8 <= end) {
    const uint32_t size = le32(data + at + 4);
    if (std::memcmp(data + at, id, 4) == 0) {
      found = Chunk{at + 8, size};
      return 1;
    }
    // The position is 64 bits wide, so a size near 4 GiB moves past the end instead of wrapping
    // round. A chunk of 5 bytes at 12 puts the next one at 12 + 8 + 5 + 1 = 26.
    at += 8ull + size + (size & 1u);
  }
  return 0;
}

}  // namespace

int describeWaveBytes(const uint8_t* data, size_t size) {
  clearReadFailure();
  if (size == 0) return failRead("empty");
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return failRead("not a RIFF WAVE file");
  // The RIFF size leaves out the first eight bytes. Capping it at the real size keeps findChunk
  // inside the buffer.
  uint64_t formEnd = 8ull + le32(data + 4);
  if (formEnd > size) formEnd = size;
  Chunk fmt, samples;
  if (!findChunk(data, 12, formEnd, "fmt ", fmt)) return failRead("a WAVE file without a format chunk");
  if (fmt.body + fmt.size > size) return failRead("its format chunk runs past the end of the file");
  if (fmt.size < 16) return failRead("a format chunk of %u bytes (at least 16)", fmt.size);
  if (!findChunk(data, 12, formEnd, "data", samples)) return failRead("a WAVE file without a data chunk");
  if (samples.body + samples.size > size)
    return failRead("its data chunk of %u bytes runs past the end of the file (%llu bytes there)", samples.size,
                    static_cast<unsigned long long>(size - samples.body));
  const uint8_t* f = data + fmt.body;
  const uint32_t tag = le16(f), channels = le16(f + 2), rate = le32(f + 4), bits = le16(f + 14);
  if (tag != 1 && tag != 0xFFFE) return failRead("WAVE format %u, not PCM", tag);
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0)
    return failRead("%u-bit PCM in %u channel(s) at %u Hz (8 or 16 bits, 1 or 2 channels)", bits, channels, rate);
  // For 16-bit stereo one frame is 2 * 16 / 8 = 4 bytes.
  if (samples.size < channels * bits / 8) return failRead("no whole sample frame");
  return 1;
}

int describeWaveProblem(const char* path) {
  // The library refuses a sound file above 8 MiB before reading it.
  constexpr uint64_t MAX_SOUND_FILE_BYTES = 8u << 20;
  struct stat st;
  char found[4096];
  const char* at = stat(path, &st) == 0 ? path : findFileIgnoringCase(path, found, sizeof found) ? found : nullptr;
  if (at && stat(at, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > MAX_SOUND_FILE_BYTES) {
    clearReadFailure();
    return failRead("%lld bytes, more than the 8 MiB a sound file may hold", static_cast<long long>(st.st_size));
  }
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return 0;
  return describeWaveBytes(bytes.data(), bytes.size());
}
