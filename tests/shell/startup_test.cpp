#include "shell/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_files.h"
#include "effects/sound.h"
#include "render/level_draw.h"
#include "render/resources.h"
#include "shell/frame.h"
#include "shell_fixture.h"
#include "tests/shell/stand_in/stand_in_voxlet.h"
#include "world/level.h"

namespace fs = std::filesystem;

namespace {

// One trace of what start-up and shutdown did: the device's resource and
// state calls and the platform's lifecycle calls, in the order they happened.
std::vector<std::string> trace;
size_t deviceCallsSeen = 0;
MeshId levelMesh = 0;

const char* deviceCallName(const GfxCall& c) {
  switch (c.kind) {
    case CALL_INIT:
      return "init";
    case CALL_SHUTDOWN:
      return "shutdown";
    case CALL_SET_MATERIAL:
      return "setMaterial";
    case CALL_CREATE_TEXTURE:
      return "createTexture";
    case CALL_RELEASE_TEXTURE:
      return "releaseTexture";
    case CALL_CREATE_MESH:
      return "createMesh";
    case CALL_RELEASE_MESH:
      return "releaseMesh";
    case CALL_CREATE_FONT:
      return "createFont";
    case CALL_RELEASE_FONT:
      return "releaseFont";
    default:
      return nullptr;
  }
}

void takeDeviceCalls() {
  const std::vector<GfxCall>& calls = recordingLog().calls();
  for (; deviceCallsSeen < calls.size(); deviceCallsSeen++) {
    const GfxCall& c = calls[deviceCallsSeen];
    if (const char* name = deviceCallName(c)) {
      std::string entry = name;
      if (c.kind == CALL_CREATE_MESH) entry += ":" + std::to_string(c.c);  // vertex count tells meshes apart
      if (c.kind == CALL_RELEASE_MESH) entry += c.a == levelMesh ? ":level" : ":weapon";
      trace.push_back(entry);
    }
  }
}

void onPlatformCall(const char* name) {
  takeDeviceCalls();
  // The missing-data report has tests of its own; the fixtures here leave most files out.
  if (std::strcmp(name, "reportProblem") == 0) return;
  trace.push_back(name);
}

std::vector<std::string> takeTrace() {
  takeDeviceCalls();
  std::vector<std::string> t;
  t.swap(trace);
  return t;
}

class StartUp : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    trace.clear();
    deviceCallsSeen = 0;
    script().onCall = onPlatformCall;
    std::memset(&textureTable, 0, sizeof textureTable);
    std::memset(&meshTable, 0, sizeof meshTable);
    hudFont = 0;
    oldDir = fs::current_path();
    dataDir = fs::temp_directory_path() / ("km_shell_" + std::to_string(getpid()));
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    fs::current_path(dataDir);
  }
  void TearDown() override {
    fs::current_path(oldDir);
    fs::remove_all(dataDir);
  }
  // Puts a fixture at a path below the data folder.
  void place(const char* fixture, const char* path) {
    fs::path to = dataDir / path;
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(KM_TEST_DATA) / "shell" / fixture, to);
  }
  void pressAndRun(uint8_t vk, int frames) {
    for (int i = 0; i < frames; i++) {
      scriptedSetKey(vk, i == 0);
      runFrame();
    }
  }
  fs::path oldDir, dataDir;
};

TEST_F(StartUp, CreatesEverythingInOrderAndShutDownReleasesInReverse) {
  place("tiny.bmp", "datlib/kmr_vob_title.bmp");
  place("tiny.x", "datlib/model/w_mg.x");
  place("tiny.x", "datlib/model/shot.x");
  place("tri.x", "datlib/map/kmr_vob_map0.x");
  gameState.screen = SCREEN_PLAYING;

  ASSERT_EQ(startUp(), 1);
  EXPECT_EQ(takeTrace(), (std::vector<std::string>{"loadGlDriver", "createGlContext", "init", "createTexture",
                                                   "setMaterial", "createFont", "beginTimerPeriod", "loadLibrary",
                                                   "createMesh:4", "createMesh:4", "createMesh:3"}));
  EXPECT_EQ(gameState.screen, SCREEN_TITLE);
  EXPECT_EQ(script().timerPeriod, 1);
  EXPECT_EQ(script().messageCount, 0);
  EXPECT_NEAR(static_cast<double>(randomState()), static_cast<double>(std::time(nullptr)), 5.0);

  // What is there fills its slot; the rest stays empty.
  EXPECT_NE(textureTable.slots[TEX_TITLE], 0);
  for (int slot = TEX_TITLE + 1; slot < TEXTURE_SLOTS; slot++) EXPECT_EQ(textureTable.slots[slot], 0) << slot;
  EXPECT_NE(meshTable.meshes[MESH_W_MG], 0);
  EXPECT_EQ(meshTable.meshes[MESH_W_C4], 0);
  EXPECT_NE(meshTable.meshes[MESH_SHOT], 0);
  EXPECT_EQ(meshTable.meshes[MESH_W_PRE], 0);
  EXPECT_NE(hudFont, 0);
  // The level is scaled by 7 as it is loaded.
  const Level& level = levelTable.slots[0];
  ASSERT_EQ(level.loaded, 1);
  EXPECT_FLOAT_EQ(level.triangles[0].p1.y, 7.0f);
  levelMesh = levelDrawTable.slots[0].mesh;

  shutDown();
  EXPECT_EQ(takeTrace(),
            (std::vector<std::string>{"releaseMesh:level", "releaseMesh:weapon", "releaseMesh:weapon", "endTimerPeriod",
                                      "releaseFont", "releaseTexture", "shutdown", "destroyGlContext"}));
  EXPECT_EQ(level.loaded, 0);
  EXPECT_EQ(script().timerPeriod, 0);
  EXPECT_EQ(recordingLog().textureCount + recordingLog().meshCount + recordingLog().fontCount, 0u);
}

// With the sound library there, start-up binds it after the timer step and
// loads the six sounds in slot order with four voices each before the meshes;
// a missing sound file is only a failed load. Shutdown unbinds it after the
// meshes are released.
TEST_F(StartUp, BindsTheSoundLibraryAndLoadsTheSixSoundsInSlotOrder) {
  fs::create_directories(dataDir / "datlib" / "sound");
  fs::copy_file(KM_STAND_IN_VOXLET, dataDir / "datlib" / "voxlet.so");
  void* handle = nullptr;
  StandInLog* log = openStandIn((dataDir / "datlib" / "voxlet.so").string(), &handle);
  ASSERT_NE(log, nullptr);
  log->onCall = onPlatformCall;
  for (int slot = 0; slot < SOUND_SLOTS; slot++)
    if (slot != SND_HHIT) std::fclose(std::fopen(SOUND_FILES[slot], "wb"));
  place("tiny.x", "datlib/model/w_mg.x");
  script().libraryPassThrough = 1;
  gameState.mainWindow = 1;

  ASSERT_EQ(startUp(), 1);
  EXPECT_EQ(takeTrace(), (std::vector<std::string>{"loadGlDriver", "createGlContext", "init", "setMaterial",
                                                   "createFont", "beginTimerPeriod", "loadLibrary", "DSinit", "DSload",
                                                   "DSload", "DSload", "DSload", "DSload", "DSload", "createMesh:4"}));
  ASSERT_EQ(log->count, 7);
  EXPECT_EQ(log->calls[0].window, reinterpret_cast<void*>(1));
  const char* files[] = {"./datlib/sound/bangexp.wav", "./datlib/sound/hbreak.wav", "./datlib/sound/hhit.wav",
                         "./datlib/sound/mg_bang.wav", "./datlib/sound/whit1.wav",  "./datlib/sound/whit2.wav"};
  for (int slot = 0; slot < SOUND_SLOTS; slot++) {
    const StandInCall& load = log->calls[1 + slot];
    EXPECT_STREQ(load.path, files[slot]);
    EXPECT_EQ(load.slot, slot);
    EXPECT_EQ(load.volume, 4) << "voices";
  }
  EXPECT_EQ(soundExports.bound, 1);

  shutDown();
  EXPECT_EQ(takeTrace(), (std::vector<std::string>{"releaseMesh:weapon", "DSend", "freeLibrary", "endTimerPeriod",
                                                   "releaseFont", "shutdown", "destroyGlContext"}));
  EXPECT_EQ(soundExports.bound, 0);
  EXPECT_EQ(soundExports.DSplay, nullptr);
  dlclose(handle);
}

struct FailureCase {
  const char* name;
  int driverFails;
  int rungsFail;  // every context rung fails
  int initFails;  // the device does not come up on any context
  const char* text;
  std::vector<std::string> trace;
};
// gtest shows the case by its name.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase FAILURE_CASES[] = {
    {"NoGlDriver", 1, 0, 0, "create D3D failed", {"loadGlDriver", "reportFailureCause", "messageBox"}},
    {"NoContextRung",
     0,
     1,
     0,
     "create device failed",
     {"loadGlDriver", "createGlContext", "createGlContext", "createGlContext", "reportFailureCause", "messageBox"}},
    {"DeviceDoesNotComeUp",
     0,
     0,
     1,
     "create device failed",
     {"loadGlDriver", "createGlContext", "init", "destroyGlContext", "createGlContext", "init", "destroyGlContext",
      "createGlContext", "init", "destroyGlContext", "reportFailureCause", "messageBox"}},
};

class StartUpFailure : public StartUp, public ::testing::WithParamInterface<FailureCase> {};

// A failed device stops start-up with its message; nothing after the device
// was made, and only the device release ran.
TEST_P(StartUpFailure, ShowsWhyAndReleasesOnlyTheDevice) {
  const FailureCase& c = GetParam();
  place("tiny.bmp", "datlib/kmr_vob_title.bmp");
  place("tiny.x", "datlib/model/w_mg.x");
  script().glDriverFails = c.driverFails;
  for (int& fails : script().glRungFails) fails = c.rungsFail;
  recordingLog().failInit = c.initFails;

  EXPECT_EQ(startUp(), 0);
  EXPECT_EQ(takeTrace(), c.trace);
  ASSERT_EQ(script().messageCount, 1);
  EXPECT_STREQ(script().messages[0].caption, "D3D ERROR");
  EXPECT_STREQ(script().messages[0].text, c.text);
  EXPECT_EQ(script().timerPeriod, 0);
  EXPECT_EQ(script().glContextRung, -1);
  EXPECT_EQ(textureTable.slots[TEX_TITLE], 0);
  EXPECT_EQ(meshTable.meshes[MESH_W_MG], 0);
  EXPECT_EQ(hudFont, 0);
}

INSTANTIATE_TEST_SUITE_P(Shell, StartUpFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUp, SoftwareRasterizerShowsTheNoticeAndGoesOn) {
  recordingLog().software = 1;
  ASSERT_EQ(startUp(), 1);
  ASSERT_EQ(script().messageCount, 1);
  EXPECT_STREQ(script().messages[0].caption, "D3D");
  EXPECT_STREQ(script().messages[0].text, "REF MODE");
  shutDown();
}

// No data at all and no font: every slot is empty and both screens still run.
TEST_F(StartUp, EmptyDataFolderAndNoFontStillPlay) {
  recordingLog().failCreateFont = 1;
  ASSERT_EQ(startUp(), 1);
  for (TextureId t : textureTable.slots) EXPECT_EQ(t, 0);
  for (MeshId m : meshTable.meshes) EXPECT_EQ(m, 0);
  EXPECT_EQ(hudFont, 0);

  gameState.running = 1;
  pressAndRun(0, 10);
  pressAndRun(VK_RETURN, 30);
  EXPECT_EQ(gameState.screen, SCREEN_PLAYING);
  EXPECT_EQ(gameState.running, 1);
  EXPECT_EQ(gameState.frameCounter, 40u);
  int presents = 0;
  for (const GfxCall& c : recordingLog().calls()) presents += c.kind == CALL_PRESENT;
  EXPECT_EQ(presents, 40);
  shutDown();
  EXPECT_EQ(script().timerPeriod, 0);
}

}  // namespace

namespace {

// Damage done to a copy of the built data folder, and the lines start-up
// reports for it ("<cwd>" stands for the working directory; a line ending in
// "..." stands for every line that begins with the rest). With `sound` the
// sound library of the folder is really loaded, on the null output.
struct ReportCase {
  const char* name;
  void (*damage)(const fs::path& datlib);
  std::vector<std::string> lines;
  bool early = true;  // named before anything is loaded (the files start-up knows by name)
  bool sound = false;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

void replaceWithPipe(const fs::path& file) {
  fs::remove(file);
  mkfifo(file.c_str(), 0600);
}

// The copy's files are hard links to the build's: a file is damaged by
// writing a new one in its place, never by writing through the link.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void replaceWith(const fs::path& file, const std::string& bytes) {
  fs::remove(file);
  std::ofstream(file, std::ios::binary) << bytes;
}
void cutToHalf(const fs::path& file) {
  const std::string bytes = contents(file);
  replaceWith(file, bytes.substr(0, bytes.size() / 2));
}
void zeroOut(const fs::path& file) { replaceWith(file, std::string(fs::file_size(file), '\0')); }
void putLe32(const fs::path& file, size_t at, uint32_t value) {
  std::string bytes = contents(file);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  replaceWith(file, bytes);
}

const ReportCase REPORT_CASES[] = {
    {"EverythingThere", [](const fs::path&) {}, {}},
    {"NoDataFolder",
     [](const fs::path& d) { fs::remove_all(d); },
     {"no datlib folder in <cwd>: start the game from the folder that holds it (build/release/run after a build, as "
      "scripts/play does)"}},
    {"DataFolderIsAFile",
     [](const fs::path& d) {
       fs::remove_all(d);
       std::FILE* f = std::fopen(d.c_str(), "w");
       if (f) std::fclose(f);
     },
     {"no datlib folder in <cwd>: start the game from the folder that holds it (build/release/run after a build, as "
      "scripts/play does)"}},
    {"WeaponMeshMissing",
     [](const fs::path& d) { fs::remove(d / "model/w_c4.x"); },
     {"missing data file ./datlib/model/w_c4.x"}},
    {"TwoFilesMissing",
     [](const fs::path& d) {
       fs::remove(d / "kmr_vob_title.bmp");
       fs::remove(d / "sound/whit1.wav");
     },
     {"missing data file ./datlib/kmr_vob_title.bmp", "missing data file ./datlib/sound/whit1.wav"}},
    {"LevelTextureMissing",
     [](const fs::path& d) { fs::remove(d / "map/deck.bmp"); },
     {"missing data file ./datlib/map/deck.bmp"},
     false},
    {"PipeInAPicturesPlace",
     [](const fs::path& d) { replaceWithPipe(d / "bb/smoke.dds"); },
     {"data file ./datlib/bb/smoke.dds is not a regular file"}},
    {"PipeInTheLevelsPlace",
     [](const fs::path& d) { replaceWithPipe(d / "map/kmr_vob_map0.x"); },
     {"data file ./datlib/map/kmr_vob_map0.x is not a regular file"}},
    {"FolderInAMeshsPlace",
     [](const fs::path& d) {
       fs::remove(d / "model/shot.x");
       fs::create_directories(d / "model/shot.x");
     },
     {"data file ./datlib/model/shot.x is not a regular file"}},
    {"LoopOfLinks",
     [](const fs::path& d) {
       fs::remove(d / "passerby2.dds");
       fs::create_symlink(d / "passerby2.dds", d / "passerby2.dds");
     },
     {"cannot read data file ./datlib/passerby2.dds: Too many levels of symbolic links"}},
    {"NameInOtherLetterCase", [](const fs::path& d) { fs::rename(d / "model/w_mg.x", d / "model/W_MG.X"); }, {}},
    // Files that are there and readable but do not decode, named once the loads have met them.
    {"PictureEmpty",
     [](const fs::path& d) { replaceWith(d / "bb/smoke.dds", ""); },
     {"cannot use data file ./datlib/bb/smoke.dds: empty"},
     false},
    {"PeopleSheetCutInHalf",
     [](const fs::path& d) { cutToHalf(d / "passerby1.dds"); },
     {"cannot use data file ./datlib/passerby1.dds: cut short: ..."},
     false},
    {"TitleZeroed",
     [](const fs::path& d) { zeroOut(d / "kmr_vob_title.bmp"); },
     {"cannot use data file ./datlib/kmr_vob_title.bmp: all zero bytes"},
     false},
    {"DdsClaimingAHugeSide",
     [](const fs::path& d) { putLe32(d / "bb/blood1.dds", 16, 100000); },
     {"cannot use data file ./datlib/bb/blood1.dds: a DDS of 100000 x ..."},
     false},
    {"LevelSwappedWithAPicture",
     [](const fs::path& d) { replaceWith(d / "map/kmr_vob_map0.x", contents(d / "passerby2.dds")); },
     {"cannot use data file ./datlib/map/kmr_vob_map0.x: not a DirectX .x file"},
     false},
    {"LevelTextureZeroed",
     [](const fs::path& d) { zeroOut(d / "map/deck.bmp"); },
     {"cannot use data file ./datlib/map/deck.bmp: all zero bytes"},
     false},
    {"MeshClaimingTwoBillionVertices",
     [](const fs::path& d) {
       std::string x = contents(d / "model/w_pre.x");
       const size_t at = x.find("Mesh ");
       const size_t count = x.find('{', at) + 1;
       x.replace(count, x.find(';', count) - count, "\n 2000000000");
       replaceWith(d / "model/w_pre.x", x);
     },
     {"cannot use data file ./datlib/model/w_pre.x: a mesh claiming 2000000000 vertices (at most 65535)"},
     false},
    {"SoundHeaderOnly",
     [](const fs::path& d) { replaceWith(d / "sound/whit1.wav", contents(d / "sound/whit1.wav").substr(0, 44)); },
     {"cannot use data file ./datlib/sound/whit1.wav: its data chunk of ..."},
     false,
     true},
    {"SoundSwappedWithAMesh",
     [](const fs::path& d) { replaceWith(d / "sound/hhit.wav", contents(d / "model/shot.x")); },
     {"cannot use data file ./datlib/sound/hhit.wav: not a RIFF WAVE file"},
     false,
     true},
    {"SoundLibraryAsText",
     [](const fs::path& d) { replaceWith(d / "voxlet.so", "not a library\n"); },
     {"cannot use data file ./datlib/voxlet.so: the sound library does not load: ..."},
     false,
     true},
    {"SoundLibraryWithoutAnExport",
     [](const fs::path& d) {
       fs::remove(d / "voxlet.so");
       fs::copy_file(KM_STAND_IN_VOXLET_NO_VERSION, d / "voxlet.so");
     },
     {"cannot use data file ./datlib/voxlet.so: the sound library lacks DSver, one of the six functions the game "
      "calls"},
     false,
     true},
    {"SoundLibraryThere", [](const fs::path&) {}, {}, true, true},
};

class StartUpReport : public StartUp, public ::testing::WithParamInterface<ReportCase> {};

// Start-up says once what it cannot use and goes on either way: a file it
// will not find before anything else, a pipe where a file should be refused,
// not waited on; a file that is there but does not decode, and a sound
// library that does not load, once the loads have met them, with the reason.
TEST_P(StartUpReport, SaysOnceWhatDataItCannotRead) {
  const ReportCase& c = GetParam();
  const fs::path built = fs::path(KM_RUN_DIR) / "datlib";
  ASSERT_TRUE(fs::is_directory(built)) << "the build lays out " << built;
  fs::copy(built, dataDir / "datlib", fs::copy_options::recursive | fs::copy_options::create_hard_links);
  c.damage(dataDir / "datlib");
  if (c.sound) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    script().libraryPassThrough = 1;
  }

  ASSERT_EQ(startUp(), 1);
  std::vector<std::string> lines;
  for (int i = 0; i < script().problemCount; i++) lines.push_back(script().problems[i]);
  std::vector<std::string> expected;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    std::string line = c.lines[i];
    const size_t at = line.find("<cwd>");
    if (at != std::string::npos) line.replace(at, 5, fs::current_path().string());
    const size_t open = line.size() - 3;
    if (line.size() >= 3 && line.compare(open, 3, "...") == 0 && i < lines.size() &&
        lines[i].compare(0, open, line, 0, open) == 0)
      line = lines[i];
    expected.push_back(line);
  }
  EXPECT_EQ(lines, expected);
  if (c.sound) {
    bool libraryNamed = false;
    for (const std::string& line : c.lines) libraryNamed = libraryNamed || line.find("voxlet.so") != std::string::npos;
    EXPECT_EQ(soundExports.bound, libraryNamed ? 0 : 1);
  }
  if (!expected.empty() && c.early) {
    ASSERT_GE(script().callCount, 1);
    EXPECT_STREQ(script().calls[0], "reportProblem");
  }
  EXPECT_EQ(script().messageCount, 0);
  shutDown();
}

INSTANTIATE_TEST_SUITE_P(Shell, StartUpReport, ::testing::ValuesIn(REPORT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
