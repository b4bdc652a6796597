// The built shared object, opened by its path in a program of its own (the
// audio backend reads its settings once per process): it resolves its six
// exports and plays; with no device it opens nothing; and through the
// backend's wave writer, what it plays comes out at the levels of the
// volume and pan scales, side by side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/voxlet/voxlet_fixture.h"
#include "voxlet/wave.h"

extern char** environ;

namespace {

struct RunResult {
  int status = -1;
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs voxlet_run with the library and the arguments, ALSOFT_DRIVERS set to
// `driver` and ALSOFT_CONF to `conf` (when not empty).
RunResult runLibrary(const ScratchDir& dir, const std::string& driver, const std::string& conf, const std::string& wave,
                     int volume, int pan, int holdMs) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ALSOFT_", 7) != 0) env.push_back(*e);
  env.push_back("ALSOFT_DRIVERS=" + driver);
  if (!conf.empty()) env.push_back("ALSOFT_CONF=" + conf);
  std::vector<std::string> args = {VOXLET_RUN,          VOXLET_LIBRARY,        wave, std::to_string(volume),
                                   std::to_string(pan), std::to_string(holdMs)};
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string outPath = dir.file("run.out"), errPath = dir.file("run.err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  RunResult r;
  pid_t pid;
  if (posix_spawn(&pid, VOXLET_RUN, &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  return r;
}

TEST(SharedLibraryTest, OpensByPathResolvesTheSixExportsAndPlays) {
  ScratchDir dir;
  std::string tone = dir.file("tone.wav");
  ASSERT_TRUE(writeBytes(tone, toneWave(0.1, 1000, 0.5)));
  RunResult r = runLibrary(dir, "null", "", tone, 100, 0, 50);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "version VOXLET / ver 0.5\ninit 1\nload 1\nclosed\n");
  EXPECT_EQ(r.err, "");
}

TEST(SharedLibraryTest, WithoutAnyDeviceInitReturnsZeroQuietly) {
  ScratchDir dir;
  RunResult r = runLibrary(dir, "no-such-backend", "", dir.file("none.wav"), 100, 0, 0);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "version VOXLET / ver 0.5\ninit 0\nclosed\n");
  EXPECT_EQ(r.err, "");
}

// One side of a stereo float recording.
struct Side {
  std::vector<float> samples;
  float peak() const {
    float m = 0;
    for (float s : samples) m = std::fmax(m, std::fabs(s));
    return m;
  }
};

// The wave writer's file, read by the library's own reader: 32-bit float stereo.
bool readRecording(const std::string& path, Side& left, Side& right) {
  WaveFile w;
  if (!readWaveFile(path.c_str(), &w)) return false;
  bool isFloat = w.format.formatTag == 3 ||
                 (w.format.formatTag == WAVE_TAG_EXTENSIBLE && w.format.extraSize >= 22 && w.extra[6] == 3);
  bool ok = isFloat && w.format.channels == 2 && w.format.bitsPerSample == 32;
  for (uint32_t at = 0; ok && at + 8 <= w.sampleBytes; at += 8) {
    float l, r;
    std::memcpy(&l, w.samples + at, 4);
    std::memcpy(&r, w.samples + at + 4, 4);
    left.samples.push_back(l);
    right.samples.push_back(r);
  }
  freeWave(&w);
  return ok;
}

// RMS of the middle half of where either side sounds.
double middleRms(const Side& side, size_t first, size_t last) {
  size_t a = first + (last - first) / 4, b = last - (last - first) / 4;
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += static_cast<double>(side.samples[i]) * side.samples[i];
  return std::sqrt(sum / static_cast<double>(b - a));
}

// RMS of one channel of a PCM file, on the full scale of -1..1.
double toneRms(const std::vector<unsigned char>& bytes, int channel) {
  WaveFile w;
  FILE* f = fmemopen(const_cast<unsigned char*>(bytes.data()), bytes.size(), "rb");
  if (!f || !readWave(f, &w)) return 0;
  std::fclose(f);
  int b = w.format.bitsPerSample / 8, frame = w.format.channels * b;
  uint32_t frames = w.sampleBytes / static_cast<uint32_t>(frame);
  double sum = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const unsigned char* p = w.samples + i * frame + channel * b;
    double v = b == 1 ? (p[0] - 128) / 128.0 : static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0;
    sum += v * v;
  }
  freeWave(&w);
  return std::sqrt(sum / frames);
}

enum Source { MONO16, MONO8, STEREO16_LEFT, STEREO16_RIGHT };

struct OutputCase {
  const char* name;
  Source source;
  int volume, pan;
  double leftDb, rightDb;  // level against the tone's own; NAN: exactly silent
  double tolerance;
};
const double SILENT = NAN;
const OutputCase OUTPUT_CASES[] = {
    {"FullVolumeAtOwnLevel", MONO16, 100, 0, 0.0, 0.0, 0.1},
    {"HalfVolume25dBDown", MONO16, 50, 0, -25.0, -25.0, 1.0},
    {"ZeroVolume50dBDownNotSilent", MONO16, 0, 0, -50.0, -50.0, 1.0},
    {"PanFullLeftSilencesTheRight", MONO16, 100, -100, 0.0, SILENT, 0.1},
    {"PanFullRightSilencesTheLeft", MONO16, 100, 100, SILENT, 0.0, 0.1},
    {"EightBitMono", MONO8, 100, 0, 0.0, 0.0, 0.1},
    {"StereoLeftChannelStaysLeft", STEREO16_LEFT, 100, 0, 0.0, SILENT, 0.1},
    {"StereoRightChannelStaysRight", STEREO16_RIGHT, 100, 0, SILENT, 0.0, 0.1},
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class WaveWriterTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(WaveWriterTest, PlaysAtTheLevelsOfTheScales) {
  const OutputCase& c = GetParam();
  ScratchDir dir;
  const double amplitude = 0.5;
  std::vector<unsigned char> tone;
  switch (c.source) {
    case MONO16:
      tone = toneWave(0.3, 1000, amplitude);
      break;
    case MONO8:
      tone = toneWave(0.3, 1000, amplitude, 44100, 8);
      break;
    case STEREO16_LEFT:
      tone = toneWave(0.3, 1000, amplitude, 44100, 16, {1, 0});
      break;
    case STEREO16_RIGHT:
      tone = toneWave(0.3, 1000, amplitude, 44100, 16, {0, 1});
      break;
  }
  std::string tonePath = dir.file("tone.wav"), recording = dir.file("out.wav"), conf = dir.file("alsoft.conf");
  ASSERT_TRUE(writeBytes(tonePath, tone));
  std::ofstream(conf) << "[wave]\nfile = " << recording << "\n";

  RunResult r = runLibrary(dir, "wave", conf, tonePath, c.volume, c.pan, 700);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.out, "version VOXLET / ver 0.5\ninit 1\nload 1\nclosed\n");
  EXPECT_EQ(r.err, "");

  Side left, right;
  ASSERT_TRUE(readRecording(recording, left, right));
  size_t first = left.samples.size(), last = 0;
  for (size_t i = 0; i < left.samples.size(); ++i)
    if (left.samples[i] != 0.0f || right.samples[i] != 0.0f) first = std::min(first, i), last = i + 1;
  ASSERT_LT(first, last);
  // At least most of the 0.3 s clip came out.
  EXPECT_GT(last - first, static_cast<size_t>(0.25 * 44100));

  // The tone's own level: the RMS of its stored samples on the channel that carries it.
  double full = toneRms(tone, c.source == STEREO16_RIGHT ? 1 : 0);
  double measured[2];
  const Side* sides[2] = {&left, &right};
  const double expected[2] = {c.leftDb, c.rightDb};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s == 0 ? "left" : "right");
    if (std::isnan(expected[s])) {
      EXPECT_EQ(sides[s]->peak(), 0.0f);
      measured[s] = -INFINITY;
      continue;
    }
    double rms = middleRms(*sides[s], first, last);
    ASSERT_GT(rms, 0.0);
    measured[s] = 20.0 * std::log10(rms / full);
    EXPECT_NEAR(measured[s], expected[s], c.tolerance);
  }
  std::printf("level %-30s volume %4d pan %4d: left %8.3f dB, right %8.3f dB (%zu frames sounding)\n", c.name, c.volume,
              c.pan, measured[0], measured[1], last - first);
}

INSTANTIATE_TEST_SUITE_P(Tones, WaveWriterTest, ::testing::ValuesIn(OUTPUT_CASES),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

}  // namespace
