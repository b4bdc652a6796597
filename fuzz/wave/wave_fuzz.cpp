// Damaged WAVE files through the sound library's reader and its format rule,
// read from a stream over the input. A refused file must leave the record
// empty; an accepted one must hold no more samples than the input had and
// give back everything it allocated.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "voxlet/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  WaveFile w;
  if (readWave(f, &w)) {
    if (w.sampleBytes > size || (w.format.extraSize > 0) != (w.extra != nullptr)) std::abort();
    if (w.sampleBytes > 0 && !w.samples) std::abort();
    WaveLayout layout;
    if (waveLayout(w, &layout)) {
      uint64_t played = static_cast<uint64_t>(layout.frames) * layout.channels * layout.bytesPerSample;
      if (layout.frames == 0 || played > w.sampleBytes) std::abort();
    }
    freeWave(&w);
  } else if (w.samples || w.extra || w.sampleBytes) {
    std::abort();
  }
  std::fclose(f);
  return 0;
}
