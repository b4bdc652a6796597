// Slots and voices on the library's own tables, on the null output: voice
// counts, the rotation, release, the slot range, the version text, opening and
// closing, and the scales from volume and pan to each side's gain.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/voxlet/voxlet_fixture.h"

namespace {

// A second of quiet tone: long enough to be still playing while a test looks.
class VoiceTest : public OpenLibraryTest {
 protected:
  void SetUp() override {
    OpenLibraryTest::SetUp();
    tone = scratch.file("tone.wav");
    ASSERT_TRUE(writeBytes(tone, toneWave(1.0, 440, 0.1)));
  }
  ALint state(ALuint source) {
    ALint s = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &s);
    return s;
  }
  float gain(ALuint source) {
    float g = -1;
    alGetSourcef(source, AL_GAIN, &g);
    return g;
  }
  ScratchDir scratch;
  std::string tone;
};

struct VoiceCountCase {
  const char* name;
  int asked, made;
};
const VoiceCountCase VOICE_COUNTS[] = {
    {"Zero", 0, 1},
    {"Negative", -3, 1},
    {"One", 1, 1},
    {"Four", 4, 4},
    {"Nine", 9, 4},
    {"LowByteFour", 260, 4},      // 260 & 0xFF = 4
    {"LowByteNegative", 200, 1},  // 200 reads as -56
};

TEST_F(VoiceTest, VoiceCountsAreClampedToOneToFour) {
  for (const VoiceCountCase& c : VOICE_COUNTS) {
    SCOPED_TRACE(c.name);
    int before = freeSources();
    ASSERT_EQ(DSload(tone.c_str(), 3, c.asked), 1);
    EXPECT_EQ(soundState.voiceCount[3], c.made);
    EXPECT_EQ(soundState.nextVoice[3], 0);
    for (int v = 0; v < MAX_VOICES; ++v) EXPECT_EQ(soundState.voiceBuffers[3][v].made, v < c.made) << v;
    EXPECT_EQ(freeSources(), before - 2 * c.made);
    DSrelease(3);
  }
}

// Plays 1 to 4 use voices 0 to 3, the fifth restarts voice 0; each play's
// volume shows in the gains of the voice it used, so the voice is known.
TEST_F(VoiceTest, FourVoicesRotateAndTheFifthPlayRestartsTheFirst) {
  ASSERT_EQ(DSload(tone.c_str(), 0, 4), 1);
  const int volumes[] = {100, 90, 80, 70, 60};
  const int expectedVoice[] = {0, 1, 2, 3, 0};
  for (int play = 0; play < 5; ++play) {
    SCOPED_TRACE(play);
    DSplay(0, volumes[play], 0);
    const Voice& v = soundState.voiceBuffers[0][expectedVoice[play]];
    float expected = std::pow(10.0f, (volumes[play] - 100) * 50 / 2000.0f);
    EXPECT_NEAR(gain(v.left), expected, 1e-5);
    EXPECT_NEAR(gain(v.right), expected, 1e-5);
    EXPECT_EQ(state(v.left), AL_PLAYING);
    EXPECT_EQ(state(v.right), AL_PLAYING);
    EXPECT_EQ(soundState.nextVoice[0], (expectedVoice[play] + 1) % 4);
  }
  // Voices 1 to 3 kept the gains of plays 2 to 4.
  EXPECT_NEAR(gain(soundState.voiceBuffers[0][3].left), std::pow(10.0f, -1500 / 2000.0f), 1e-5);
}

TEST_F(VoiceTest, OneVoiceRestartsFromTheBeginningOnEveryPlay) {
  ASSERT_EQ(DSload(tone.c_str(), 5, 1), 1);
  const Voice& v = soundState.voiceBuffers[5][0];
  DSplay(5, 100, 0);
  // Let the output mix a while, so the play position has moved on.
  ALint offset = 0;
  for (int i = 0; i < 100 && offset < 2000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    alGetSourcei(v.left, AL_SAMPLE_OFFSET, &offset);
  }
  ASSERT_GE(offset, 2000);
  DSplay(5, 50, 0);
  ALint after = -1;
  alGetSourcei(v.left, AL_SAMPLE_OFFSET, &after);
  EXPECT_LT(after, offset);
  EXPECT_EQ(state(v.left), AL_PLAYING);
  EXPECT_EQ(soundState.nextVoice[5], 0);
  EXPECT_NEAR(gain(v.right), std::pow(10.0f, -2500 / 2000.0f), 1e-5);
}

// With the backend out of sources after two voices, the slot rotates over the
// two it has: every play plays, none lands on an empty voice.
TEST_F(VoiceTest, ADuplicateThatFailsDoesNotBreakTheRotation) {
  std::vector<ALuint> hog;
  alGetError();
  for (int i = 0; i < 4096; ++i) {
    ALuint id;
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) break;
    hog.push_back(id);
  }
  ASSERT_GE(hog.size(), 5u);
  alDeleteSources(5, hog.data() + hog.size() - 5);  // room for two voices and a half
  hog.resize(hog.size() - 5);

  ASSERT_EQ(DSload(tone.c_str(), 9, 4), 1);
  EXPECT_EQ(soundState.voiceCount[9], 2);
  EXPECT_TRUE(soundState.voiceBuffers[9][0].made && soundState.voiceBuffers[9][1].made);
  EXPECT_FALSE(soundState.voiceBuffers[9][2].made || soundState.voiceBuffers[9][3].made);
  const int expectedVoice[] = {0, 1, 0, 1, 0, 1};
  for (int play = 0; play < 6; ++play) {
    SCOPED_TRACE(play);
    const Voice& v = soundState.voiceBuffers[9][expectedVoice[play]];
    alSourceStop(v.left);
    DSplay(9, 100, 0);
    EXPECT_EQ(state(v.left), AL_PLAYING);
  }
  alDeleteSources(static_cast<ALsizei>(hog.size()), hog.data());
}

TEST_F(VoiceTest, WithoutAnySourceTheLoadFailsAndHoldsNothing) {
  std::vector<ALuint> hog;
  alGetError();
  for (int i = 0; i < 4096; ++i) {
    ALuint id;
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) break;
    hog.push_back(id);
  }
  alDeleteSources(1, &hog.back());  // one source: not enough for a voice
  hog.pop_back();
  EXPECT_EQ(DSload(tone.c_str(), 2, 4), 0);
  EXPECT_TRUE(slotEmpty(2));
  EXPECT_EQ(freeSources(), 1);
  alDeleteSources(static_cast<ALsizei>(hog.size()), hog.data());
}

TEST_F(VoiceTest, ReleaseLeavesLaterPlaysSilent) {
  ASSERT_EQ(DSload(tone.c_str(), 4, 3), 1);
  int loaded = freeSources();
  DSplay(4, 100, 0);
  DSrelease(4);
  EXPECT_TRUE(slotEmpty(4));
  EXPECT_EQ(freeSources(), loaded + 6);
  // The counters stay as they were; plays find an empty voice and do nothing.
  EXPECT_EQ(soundState.voiceCount[4], 3);
  EXPECT_EQ(soundState.nextVoice[4], 1);
  DSplay(4, 100, 0);
  EXPECT_EQ(soundState.nextVoice[4], 1);
  DSrelease(4);  // twice is harmless
  EXPECT_EQ(freeSources(), loaded + 6);
}

// Loading over a loaded slot gives its earlier voices back first.
TEST_F(VoiceTest, ReloadingASlotReleasesItsEarlierVoices) {
  int before = freeSources();
  ASSERT_EQ(DSload(tone.c_str(), 6, 4), 1);
  ASSERT_EQ(DSload(tone.c_str(), 6, 2), 1);
  EXPECT_EQ(freeSources(), before - 4);
  EXPECT_EQ(soundState.voiceCount[6], 2);
  // A failed reload leaves the slot empty.
  EXPECT_EQ(DSload(fixture("not_wave.wav").c_str(), 6, 4), 0);
  EXPECT_TRUE(slotEmpty(6));
  EXPECT_EQ(freeSources(), before);
  DSplay(6, 100, 0);
}

struct SlotCase {
  const char* name;
  int slot;
  int used;  // the table slot it reaches, -1 when refused
};
const SlotCase SLOT_CASES[] = {
    {"First", 0, 0},
    {"Last", 31, 31},
    {"PastTheEnd", 32, -1},
    {"Negative", -1, -1},
    {"LowByteThree", 259, 3},      // 259 & 0xFF = 3
    {"LowByteNegative", 200, -1},  // -56
    {"LowByte127", 127, -1},
};

TEST_F(VoiceTest, SlotsOutsideZeroToThirtyOneAreRefused) {
  for (const SlotCase& c : SLOT_CASES) {
    SCOPED_TRACE(c.name);
    int before = freeSources();
    ASSERT_EQ(DSload(tone.c_str(), c.slot, 1), c.used >= 0);
    if (c.used < 0) {
      EXPECT_EQ(freeSources(), before);
      DSplay(c.slot, 100, 0);
      DSrelease(c.slot);
      continue;
    }
    const Voice& v = soundState.voiceBuffers[c.used][0];
    ASSERT_TRUE(v.made);
    DSplay(c.slot, 100, 0);
    EXPECT_EQ(state(v.left), AL_PLAYING);
    DSrelease(c.slot);
    EXPECT_TRUE(slotEmpty(c.used));
  }
}

TEST(VoxletVersionTest, NamesTheLibraryAndItsVersion) { EXPECT_STREQ(DSver(), "VOXLET / ver 0.5"); }

TEST(VoxletLifecycleTest, LoadAndPlayBeforeInitDoNothing) {
  ScratchDir scratch;
  std::string tone = scratch.file("tone.wav");
  ASSERT_TRUE(writeBytes(tone, toneWave(0.1, 440, 0.1)));
  EXPECT_EQ(DSload(tone.c_str(), 0, 4), 0);
  EXPECT_TRUE(slotEmpty(0));
  DSplay(0, 100, 0);
  DSrelease(0);
  DSend();
  EXPECT_EQ(soundState.soundDevice, nullptr);
}

TEST(VoxletLifecycleTest, ASecondInitKeepsTheOpenDeviceAndItsSlots) {
  ScratchDir scratch;
  std::string tone = scratch.file("tone.wav");
  ASSERT_TRUE(writeBytes(tone, toneWave(0.5, 440, 0.1)));
  ASSERT_EQ(DSinit(nullptr), 1);
  void* device = soundState.soundDevice;
  void* context = soundState.primaryBuffer;
  ASSERT_EQ(DSload(tone.c_str(), 1, 2), 1);
  EXPECT_EQ(DSinit(nullptr), 1);
  EXPECT_EQ(soundState.soundDevice, device);
  EXPECT_EQ(soundState.primaryBuffer, context);
  DSplay(1, 100, 0);
  ALint s = 0;
  alGetSourcei(soundState.voiceBuffers[1][0].left, AL_SOURCE_STATE, &s);
  EXPECT_EQ(s, AL_PLAYING);
  DSend();
}

TEST(VoxletLifecycleTest, EndReleasesEverythingAndASecondEndFindsNothing) {
  ScratchDir scratch;
  std::string tone = scratch.file("tone.wav");
  ASSERT_TRUE(writeBytes(tone, toneWave(0.2, 440, 0.1)));
  ASSERT_EQ(DSinit(nullptr), 1);
  for (int s = 0; s < MAX_SOUND_SLOTS; s += 5) ASSERT_EQ(DSload(tone.c_str(), s, 4), 1);
  DSplay(0, 100, 0);
  DSend();
  EXPECT_EQ(soundState.soundDevice, nullptr);
  EXPECT_EQ(soundState.primaryBuffer, nullptr);
  for (int s = 0; s < MAX_SOUND_SLOTS; ++s) EXPECT_TRUE(slotEmpty(s)) << s;
  DSend();
  DSplay(0, 100, 0);
  EXPECT_EQ(soundState.soundDevice, nullptr);
  // And the library opens again afterwards.
  ASSERT_EQ(DSinit(nullptr), 1);
  EXPECT_EQ(DSload(tone.c_str(), 0, 1), 1);
  DSend();
}

struct LevelCase {
  const char* name;
  int volume, pan;          // as passed, before the low byte is taken
  int attenuation, panned;  // hundredths of a decibel
  float left, right;        // gains
};
// 10^(h / 2000) for the hundredths h of each side.
const LevelCase LEVEL_CASES[] = {
    {"FullCentred", 100, 0, 0, 0, 1.0f, 1.0f},
    {"HalfVolume", 50, 0, -2500, 0, 0.0562341f, 0.0562341f},
    {"ZeroVolumeIsQuietNotSilent", 0, 0, -5000, 0, 0.00316228f, 0.00316228f},
    {"PanFullLeft", 100, -100, 0, -10000, 1.0f, 0.0f},
    {"PanFullRight", 100, 100, 0, 10000, 0.0f, 1.0f},
    {"PanHalfRight", 100, 50, 0, 5000, 0.00316228f, 1.0f},
    {"PanAndVolumeAdd", 50, -20, -2500, -2000, 0.0562341f, 0.00562341f},
    {"PanPastSilenceIsSilent", 0, 60, -5000, 6000, 0.0f, 0.00316228f},
    {"VolumeWraps200", 200, 0, -7800, 0, 0.000125893f, 0.000125893f},  // 200 reads as -56
    {"Volume127ClampsToFull", 127, 0, 0, 0, 1.0f, 1.0f},               // +1350 clamped to 0
    {"VolumeMinus128IsSilent", -128, 0, -10000, 0, 0.0f, 0.0f},
    {"Pan127ClampsToFullRight", 100, 127, 0, 10000, 0.0f, 1.0f},
    {"PanWraps200", 100, 200, 0, -5600, 1.0f, 0.00158489f},
};

TEST(VoxletLevelsTest, VolumeAndPanBecomeTheGainsOfEachSide) {
  for (const LevelCase& c : LEVEL_CASES) {
    SCOPED_TRACE(c.name);
    int volume = lowByte(c.volume), pan = lowByte(c.pan);
    EXPECT_EQ(volumeHundredths(volume), c.attenuation);
    EXPECT_EQ(panHundredths(pan), c.panned);
    SideGains g = sideGains(volume, pan);
    EXPECT_NEAR(g.left, c.left, c.left * 1e-4f);
    EXPECT_NEAR(g.right, c.right, c.right * 1e-4f);
    // Silence is exactly 0, not merely small.
    if (c.left == 0.0f) {
      EXPECT_EQ(g.left, 0.0f);
    }
    if (c.right == 0.0f) {
      EXPECT_EQ(g.right, 0.0f);
    }
  }
}

}  // namespace
