// Binding the sound library and playing cues through it, with stand-in
// libraries in place of the real one (tests/shell/stand_in): what is looked
// up, what is called, what is unloaded, and what each cue plays.
#include "shell/sound_binding.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/camera.h"
#include "base/data_files.h"
#include "effects/sound.h"
#include "shell_fixture.h"
#include "tests/shell/stand_in/stand_in_voxlet.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> trace;
void onCall(const char* name) { trace.push_back(name); }

class SoundBinding : public ShellTest {
 protected:
  // The game looks for ./datlib relative to the working directory, so each test moves into a
  // scratch folder; the process id in its name keeps test processes running side by side apart. A
  // mainWindow of 1 is no real window, just a value to recognise when it reaches DSinit.
  void SetUp() override {
    ShellTest::SetUp();
    trace.clear();
    script().onCall = onCall;
    script().libraryPassThrough = 1;
    gameState.mainWindow = 1;
    camera = Camera{};
    oldDir = fs::current_path();
    dataDir = fs::temp_directory_path() / ("km_sound_" + std::to_string(getpid()));
    fs::remove_all(dataDir);
    fs::create_directories(dataDir / "datlib");
    fs::current_path(dataDir);
  }
  // The game lets go of the library before the test closes its own handle, and the working
  // directory is restored before the scratch folder is deleted.
  void TearDown() override {
    unbindSoundLibrary();
    if (handle) dlclose(handle);
    fs::current_path(oldDir);
    fs::remove_all(dataDir);
  }
  // Puts a stand-in where the game looks for the library and opens it to reach its log.
  StandInLog* placeStandIn(const char* built) {
    fs::copy_file(built, dataDir / "datlib" / "voxlet.so");
    // Loading the same file twice in one process yields one module, so this log is the one the
    // game's calls write to. The handle also keeps it mapped after the game unloads the library.
    // Call this before bindSoundLibrary, or the first calls are missed.
    StandInLog* log = openStandIn((dataDir / "datlib" / "voxlet.so").string(), &handle);
    if (log) log->onCall = onCall;
    return log;
  }
  // True only when the flag and all six pointers are cleared, so a binding that was half undone
  // does not pass.
  static int unbound() {
    const SoundExports& e = soundExports;
    return !e.bound && !e.DSinit && !e.DSend && !e.DSload && !e.DSrelease && !e.DSplay && !e.DSver;
  }
  fs::path oldDir, dataDir;
  void* handle = nullptr;
};

using Trace = std::vector<std::string>;

TEST_F(SoundBinding, BindsTheSixExportsAndOpensTheDeviceOnTheGameWindow) {
  StandInLog* log = placeStandIn(KM_STAND_IN_VOXLET);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(bindSoundLibrary(), 1);
  EXPECT_EQ(trace, (Trace{"loadLibrary", "DSinit"}));
  EXPECT_EQ(log->calls[0].window, reinterpret_cast<void*>(1));
  EXPECT_EQ(soundExports.bound, 1);
  // DSver leaves no record in the log, so it can be called without disturbing the traces.
  EXPECT_STREQ(soundExports.DSver(), "STAND-IN / ver 0.5");
  EXPECT_NE(soundExports.DSrelease, nullptr);

  trace.clear();
  unbindSoundLibrary();
  EXPECT_EQ(trace, (Trace{"DSend", "freeLibrary"}));
  EXPECT_TRUE(unbound());
  // Once unbound, a second unbinding finds nothing and cues play nothing.
  trace.clear();
  unbindSoundLibrary();
  playSoundAt(Vec3{0, 0, 0}, 10.0f, 100, SND_HHIT);
  EXPECT_EQ(trace, Trace{});
}

// The cue and the unbinding must add nothing to the trace, which stays at the one loadLibrary
// call, and no message box appears.
TEST_F(SoundBinding, WithoutTheLibraryFileTheGameStaysSilent) {
  EXPECT_EQ(bindSoundLibrary(), 0);
  EXPECT_EQ(trace, Trace{"loadLibrary"});
  EXPECT_TRUE(unbound());
  playSoundAt(Vec3{0, 0, 0}, 10.0f, 100, SND_HHIT);
  unbindSoundLibrary();
  EXPECT_EQ(trace, Trace{"loadLibrary"});
  EXPECT_EQ(script().messageCount, 0);
}

TEST_F(SoundBinding, AMissingExportUnloadsTheLibraryWithoutDSend) {
  StandInLog* log = placeStandIn(KM_STAND_IN_VOXLET_NO_VERSION);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(bindSoundLibrary(), 0);
  EXPECT_EQ(trace, (Trace{"loadLibrary", "freeLibrary", "reportProblem"}));
  ASSERT_EQ(script().problemCount, 1);
  EXPECT_STREQ(script().problems[0],
               "cannot use data file ./datlib/voxlet.so: the sound library lacks DSver, one of the six functions the "
               "game calls");
  // The exports are checked before DSinit is called, so the library never sees a call. The log can
  // still be read after freeLibrary because the test holds its own handle.
  EXPECT_EQ(log->count, 0);
  EXPECT_TRUE(unbound());
  unbindSoundLibrary();
  EXPECT_EQ(trace.size(), 3u);
}

// A library cut inside its loadable segments is refused before the loader
// maps it (which killed start-up with a bus error) and named with the
// reason; a pipe in its place is refused at once (start-up names it).
TEST_F(SoundBinding, ACutLibraryIsNamedAndAPipeNotWaitedOn) {
  const fs::path target = dataDir / "datlib" / "voxlet.so";
  // Copied directly and not through placeStandIn, which would open the library in the test itself.
  // The cut is made to the copy, so the built module stays whole.
  fs::copy_file(KM_STAND_IN_VOXLET, target);
  fs::resize_file(target, 4096);
  EXPECT_EQ(bindSoundLibrary(), 0);
  EXPECT_EQ(trace, (Trace{"loadLibrary", "reportProblem"}));
  ASSERT_EQ(script().problemCount, 1);
  EXPECT_STREQ(script().problems[0],
               "cannot use data file ./datlib/voxlet.so: the sound library does not load: cut short: a loadable "
               "segment reaches past the end of the file");
  EXPECT_TRUE(unbound());

  fs::remove(target);
  ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
  trace.clear();
  script().problemCount = 0;
  EXPECT_EQ(bindSoundLibrary(), 0);
  // No reportProblem this time: for a pipe the binding only fails, and the reason is left in
  // libraryError.
  EXPECT_EQ(trace, Trace{"loadLibrary"});
  EXPECT_STREQ(platform->libraryError(), "not a regular file");
  EXPECT_TRUE(unbound());
}

TEST_F(SoundBinding, AFailedDSinitGoesThroughTheUnbinding) {
  StandInLog* log = placeStandIn(KM_STAND_IN_VOXLET);
  ASSERT_NE(log, nullptr);
  // Takes effect because the game binds the same loaded module. DSend is still called after the
  // failed DSinit, which makes the two log entries expected below; the cue adds no third.
  log->initResult = 0;
  EXPECT_EQ(bindSoundLibrary(), 0);
  EXPECT_EQ(trace, (Trace{"loadLibrary", "DSinit", "DSend", "freeLibrary"}));
  EXPECT_TRUE(unbound());
  playSoundAt(Vec3{0, 0, 0}, 10.0f, 100, SND_HHIT);
  EXPECT_EQ(log->count, 2);
  EXPECT_EQ(script().messageCount, 0);
}

struct CueCase {
  const char* name;
  Vec3 eye, pos;
  float range;
  int volume, slot;
  int plays, played;  // whether DSplay is called, and the volume it gets
};
// The volume is volume * (1 - distance / range), cut to a whole number. In DistanceInThreeAxes the
// offset (3, 4, 0) gives a distance of 5, half of 10, so 98 becomes 49. Just inside the range, 80
// * (1 - 49.5 / 50) = 0.8 becomes 0 and DSplay is still called; at the range or beyond it is not.
const CueCase CUE_CASES[] = {
    {"AtTheEyeFullVolume", {3, 4, 5}, {3, 4, 5}, 24, 100, SND_HHIT, 1, 100},
    {"HalfTheRangeHalfTheVolume", {0, 0, 0}, {0, 12, 0}, 24, 100, SND_HHIT, 1, 50},
    {"DistanceInThreeAxes", {1, 1, 1}, {4, 5, 1}, 10, 98, SND_WHIT1, 1, 49},  // d = 5
    {"AtTheRangeNothing", {0, 0, 0}, {28, 0, 0}, 28, 100, SND_HBREAK, 0, 0},
    {"BeyondTheRangeNothing", {0, 0, 0}, {0, 0, -101}, 100, 100, SND_BANGEXP, 0, 0},
    {"JustInsideTheRangeVolumeZero", {0, 0, 0}, {49.5f, 0, 0}, 50, 80, SND_MG_BANG, 1, 0},
    {"TruncatedTowardZero", {0, 0, 0}, {0, 0, 10}, 30, 98, SND_WHIT2, 1, 65},  // 2/3 of 98 = 65.3
};

TEST_F(SoundBinding, CuesPlayCentredAtAVolumeFallingLinearlyToTheRange) {
  StandInLog* log = placeStandIn(KM_STAND_IN_VOXLET);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(bindSoundLibrary(), 1);
  for (const CueCase& c : CUE_CASES) {
    SCOPED_TRACE(c.name);
    // Drops the DSinit entry and those of earlier cases, so this case's call lands in calls[0].
    log->count = 0;
    camera.eye = c.eye;
    playSoundAt(c.pos, c.range, c.volume, c.slot);
    ASSERT_EQ(log->count, c.plays);
    // Resetting the count does not erase the entries, so calls[0] would still describe an earlier
    // case here.
    if (!c.plays) continue;
    EXPECT_STREQ(log->calls[0].name, "DSplay");
    EXPECT_EQ(log->calls[0].slot, c.slot);
    EXPECT_EQ(log->calls[0].volume, c.played);
    EXPECT_EQ(log->calls[0].pan, 0);
  }
}

}  // namespace
