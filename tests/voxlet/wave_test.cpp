// The RIFF WAVE rules over small fixture files (tests/data/voxlet, written by
// make_fixtures.py): what the reader accepts, the format it reports, which
// files load into a slot and what a refused one leaves behind.
#include "voxlet/wave.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/voxlet/voxlet_fixture.h"

namespace {

struct WaveCase {
  const char* name;
  const char* file;
  int reads;  // the reader accepts it
  uint16_t tag, channels, bits;
  uint32_t rate;
  uint16_t extraSize;
  uint32_t sampleBytes, dataAt;  // the data chunk's size and file offset
  int loads;                     // DSload accepts it
  uint32_t frames;               // frames played
};

const WaveCase WAVE_CASES[] = {
    {"Pcm8Mono", "pcm8_mono.wav", 1, 1, 1, 8, 22050, 0, 10, 44, 1, 10},
    {"Pcm8Stereo", "pcm8_stereo.wav", 1, 1, 2, 8, 22050, 0, 20, 44, 1, 10},
    {"Pcm16Mono", "pcm16_mono.wav", 1, 1, 1, 16, 22050, 0, 20, 44, 1, 10},
    {"Pcm16Stereo", "pcm16_stereo.wav", 1, 1, 2, 16, 44100, 0, 40, 44, 1, 10},
    {"DataBeforeFmt", "data_first.wav", 1, 1, 1, 16, 22050, 0, 12, 20, 1, 6},
    {"OtherChunksBetween", "chunks_between.wav", 1, 1, 1, 16, 22050, 0, 12, 80, 1, 6},
    {"PartialFrameTrimmed", "partial_frame.wav", 1, 1, 2, 16, 22050, 0, 9, 44, 1, 2},
    {"LessThanOneFrame", "less_than_frame.wav", 1, 1, 2, 16, 22050, 0, 3, 44, 0, 0},
    {"EmptyData", "empty_data.wav", 1, 1, 1, 16, 22050, 0, 0, 44, 0, 0},
    {"AdpcmWithExtraBytes", "adpcm_extra.wav", 1, 0x11, 1, 4, 22050, 2, 16, 48, 0, 0},
    {"ExtensiblePcm", "extensible_pcm.wav", 1, 0xFFFE, 2, 16, 22050, 22, 32, 68, 1, 8},
    {"ExtensibleFloat", "extensible_float.wav", 1, 0xFFFE, 2, 32, 22050, 22, 32, 68, 0, 0},
    {"FmtShorterThan16", "fmt_short.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"ExtraSizePastFmt", "extra_past_fmt.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"NonPcmWithoutExtraSize", "non_pcm_no_extra.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"MissingData", "missing_data.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"MissingFmt", "missing_fmt.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"TruncatedData", "truncated_data.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"FmtSizePastEnd", "fmt_past_end.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"DataSizePastEnd", "data_huge.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"NotRiff", "not_riff.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"NotWave", "not_wave.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"ShorterThanTheRiffHeader", "tiny.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"NoSuchFile", "no_such_file.wav", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Named in test output by the case's name, not its bytes.
void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.name; }

class WaveFileTest : public ::testing::TestWithParam<WaveCase> {};

std::vector<unsigned char> fileBytes(const std::string& path) {
  std::vector<unsigned char> b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return b;
}

TEST_P(WaveFileTest, ReaderTakesOrRefusesIt) {
  const WaveCase& c = GetParam();
  WaveFile w;
  std::memset(&w, 0xAB, sizeof w);
  ASSERT_EQ(readWaveFile(fixture(c.file).c_str(), &w), c.reads);
  if (!c.reads) {
    EXPECT_EQ(w.samples, nullptr);
    EXPECT_EQ(w.extra, nullptr);
    EXPECT_EQ(w.sampleBytes, 0u);
    return;
  }
  EXPECT_EQ(w.format.formatTag, c.tag);
  EXPECT_EQ(w.format.channels, c.channels);
  EXPECT_EQ(w.format.bitsPerSample, c.bits);
  EXPECT_EQ(w.format.samplesPerSec, c.rate);
  EXPECT_EQ(w.format.extraSize, c.extraSize);
  EXPECT_EQ(w.extra != nullptr, c.extraSize > 0);
  ASSERT_EQ(w.sampleBytes, c.sampleBytes);
  // The samples are the data chunk's bytes as stored.
  std::vector<unsigned char> bytes = fileBytes(fixture(c.file));
  ASSERT_GE(bytes.size(), c.dataAt + c.sampleBytes);
  if (c.sampleBytes) {
    EXPECT_EQ(std::memcmp(w.samples, bytes.data() + c.dataAt, c.sampleBytes), 0);
  }

  WaveLayout layout;
  ASSERT_EQ(waveLayout(w, &layout), c.loads);
  if (c.loads) {
    EXPECT_EQ(layout.channels, c.channels);
    EXPECT_EQ(layout.bytesPerSample, c.bits / 8);
    EXPECT_EQ(layout.frames, c.frames);
  }
  freeWave(&w);
  EXPECT_EQ(w.samples, nullptr);
}

class WaveLoadTest : public OpenLibraryTest, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(WaveLoadTest, LoadsIntoASlotOrLeavesItEmpty) {
  const WaveCase& c = GetParam();
  int before = freeSources();
  ASSERT_GT(before, 8);
  ASSERT_EQ(DSload(fixture(c.file).c_str(), 7, 4), c.loads);
  if (!c.loads) {
    EXPECT_TRUE(slotEmpty(7));
    EXPECT_EQ(freeSources(), before);
    DSplay(7, 100, 0);  // nothing to play, nothing to break
    return;
  }
  // Both sides as stereo buffers of the file's own sample type and rate, whole frames only.
  const SlotBuffers& b = soundState.slotBuffers[7];
  ASSERT_TRUE(b.made);
  for (ALuint id : {b.left, b.right}) {
    ALint channels = 0, bits = 0, size = 0, rate = 0;
    alGetBufferi(id, AL_CHANNELS, &channels);
    alGetBufferi(id, AL_BITS, &bits);
    alGetBufferi(id, AL_SIZE, &size);
    alGetBufferi(id, AL_FREQUENCY, &rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(size, static_cast<ALint>(c.frames * 2 * c.bits / 8));
    EXPECT_EQ(rate, static_cast<ALint>(c.rate));
  }
  EXPECT_EQ(freeSources(), before - 8);
  DSrelease(7);
  EXPECT_EQ(freeSources(), before);
}

std::string caseName(const ::testing::TestParamInfo<WaveCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Fixtures, WaveFileTest, ::testing::ValuesIn(WAVE_CASES), caseName);
INSTANTIATE_TEST_SUITE_P(Fixtures, WaveLoadTest, ::testing::ValuesIn(WAVE_CASES), caseName);

// The reader works on any stream, here one over memory: a file whose RIFF
// size claims more than it holds still yields the chunks that are there.
TEST(WaveStreamTest, RiffSizePastTheEndStillFindsTheChunksThatAreThere) {
  std::vector<unsigned char> b = fileBytes(fixture("pcm16_mono.wav"));
  ASSERT_EQ(b.size(), 64u);
  b[4] = 0xF0, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0x7F;
  FILE* f = fmemopen(b.data(), b.size(), "rb");
  ASSERT_NE(f, nullptr);
  WaveFile w;
  EXPECT_EQ(readWave(f, &w), 1);
  EXPECT_EQ(w.sampleBytes, 20u);
  freeWave(&w);
  std::fclose(f);
}

// Whatever stands in a sound's place that is not a regular file is refused
// at once: a named pipe is not waited on, a folder is not read as empty.
TEST(WaveFileTest, APipeOrAFolderInASoundsPlaceIsRefusedAtOnce) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("km_wave_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.wav");
  ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  for (const char* name : {"pipe.wav", "folder.wav"}) {
    SCOPED_TRACE(name);
    WaveFile w;
    EXPECT_EQ(readWaveFile((dir / name).c_str(), &w), 0);
    EXPECT_EQ(w.samples, nullptr);
  }
  fs::remove_all(dir);
}

// A sound file above the cap is refused before its samples are allocated or
// read, whatever its header claims; one of exactly the cap still reads. The
// files are sparse: a header, then zeros (silence) to the size.
TEST(WaveFileTest, AFileAboveTheCapIsRefusedBeforeItsSamplesAreRead) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("km_wave_cap_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Case {
    const char* name;
    uint64_t fileBytes;
    int reads;
  };
  const Case cases[] = {
      {"exactly the cap", MAX_WAVE_FILE_BYTES, 1},
      {"one byte above", MAX_WAVE_FILE_BYTES + 1, 0},
      {"2 GB claimed and there", 2000000044ull, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "big.wav").string();
    std::vector<unsigned char> head = fileBytes(fixture("pcm16_mono.wav"));
    ASSERT_EQ(head.size(), 64u);
    head.resize(44);  // RIFF, fmt and the data chunk's header, 44 bytes in all
    const uint32_t dataBytes = static_cast<uint32_t>(c.fileBytes - 44);
    const uint32_t riffBytes = static_cast<uint32_t>(c.fileBytes - 8);
    std::memcpy(head.data() + 4, &riffBytes, 4);
    std::memcpy(head.data() + 40, &dataBytes, 4);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(head.data(), 1, head.size(), out), head.size());
    std::fclose(out);
    fs::resize_file(path, c.fileBytes);
    WaveFile w;
    ASSERT_EQ(readWaveFile(path.c_str(), &w), c.reads);
    EXPECT_EQ(w.sampleBytes, c.reads ? dataBytes : 0u);
    EXPECT_EQ(w.samples != nullptr, c.reads == 1);
    freeWave(&w);
  }
  fs::remove_all(dir);
}

}  // namespace
