// Demos on the scripted platform and the recording device: a key script
// played through the message loop reaches the game frame for frame as the
// headless runner gives it (whatever the focus, with live Escape still
// heard), a recording holds what the game read and plays back to the same
// tables (also when cut off), pictures are taken after their frames, and the
// command line and what it names are refused as they should be.
#include "shell/demo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/data_files.h"
#include "base/digest.h"
#include "readers/mesh_data.h"
#include "shell/command_line.h"
#include "shell/frame.h"
#include "shell/key_script.h"
#include "shell_fixture.h"
#include "world/level.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace fs = std::filesystem;

namespace {

// A game on the generated town: walking, mouse look with motion, fire, a
// held set of keys from a KEYS item, and Escape-free end by frames=.
const char GAME_SCRIPT[] =
    "seed=9 frames=90\n"
    "5:RETURN\n"
    "10-40:W 20:F2\n"
    "25-30:MOUSE:-7:3 33:MOUSE:4:-2\n"
    "35-45:CONTROL\n"
    "50:KEYS:W+LEFT 56:KEYS:NONE 60:SHIFT 62-70:CONTROL\n";

// Writes the text byte for byte. The stream is a temporary that closes at the end of its
// statement, so the file is complete on return and can be opened at once.
std::string writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// A file that cannot be opened reads as an empty string, so a test that expects "" should also
// check that the file exists.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every table the game writes back to its state at program start (the level
// and the constant kind tables stay; the generator is seeded by each run).
void zeroTables() {
  for (const char* name :
       {"gameState", "camera", "actorTable", "particleTable", "decalTable", "bulletTable", "thrownItemTable"}) {
    // On failure ASSERT_NE returns from this function only, which is why it returns void; the
    // calling test runs on with the failure recorded.
    const DigestedTable* t = findDigestedTable(name);
    ASSERT_NE(t, nullptr) << name;
    std::memset(const_cast<void*>(t->data), 0, t->size);
  }
  // The frame clock is not a digested table, so findDigestedTable cannot reach it and it is
  // cleared by name.
  std::memset(&frameClock, 0, sizeof frameClock);
}

// Builds the line in the form finishDemo prints it, so a headless run can be compared with
// captured output as a whole string, newline included.
std::string digestLine() {
  char line[64];
  std::snprintf(line, sizeof line, "digest %016" PRIx64 "\n", digestAllTables());
  return line;
}

// An onPoll hook for runs through the message loop. It empties the recording device's log on each
// pass, as playHeadless does before each frame, so the log does not grow over the whole run.
void clearLogEachPass(int) { recordingLog().clearCalls(); }

// Fixture with the generated town loaded and a scratch folder, and with two ways to play a script:
// playHeadless steps the frames itself, playThroughLoop goes through prepareDemo, the message loop
// and finishDemo. Both begin with zeroTables and return digest text, so their results can be
// compared directly.
class Demo : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MeshData mesh;
    const std::string level = std::string(KM_RUN_DIR) + "/" + LEVEL_FILE;
    ASSERT_TRUE(loadXFile(level.c_str(), mesh) && scaleLevelMesh(mesh, LEVEL_SCALE) && buildLevel(mesh, 0)) << level;
    // The process id keeps test processes that run side by side out of each other's folder;
    // remove_all then clears what an earlier process with the same id may have left.
    dir = fs::temp_directory_path() / ("km_demo_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The hook, the pacing and the scene reader are global and would carry over into the next
    // test, for example the unpaced mode of a timed playback.
    afterFrame = nullptr;
    setFramePacing(1);
    setDemoSceneReader(nullptr);
    CommandLine none = {};
    char error[256];
    // Preparing with an empty command line puts the demo back to live play, with no script,
    // recording or pictures from the test just ended.
    prepareDemo(none, error, sizeof error);
    clearLevel(0);
    fs::remove_all(dir);
  }

  // The headless runner's loop: the script's frame, then runFrame.
  std::string playHeadless(const KeyScript& script) {
    zeroTables();
    platform = scriptedPlatform();
    seedRandom(script.seed);
    // Set after zeroTables, which clears gameState and this flag with it; otherwise the loop below
    // would end before its first frame.
    gameState.running = 1;
    const uint32_t frames = keyScriptLength(script);
    // Stops early when the game quits by itself, as it does in a recording that ends with Escape.
    for (uint32_t frame = 0; frame < frames && gameState.running; frame++) {
      // The input has to be in place before runFrame, which reads the keyboard and mouse from the
      // platform.
      applyKeyScript(script, frame);
      recordingLog().clearCalls();
      runFrame();
    }
    return digestLine();
  }

  // The program's way: the demo's platform through the message loop; the digest line it prints.
  std::string playThroughLoop(CommandLine& command, int focused) {
    zeroTables();
    // Has finishDemo print the digest line this method returns, so callers need not ask for it.
    command.digest = 1;
    char error[512];
    EXPECT_TRUE(prepareDemo(command, error, sizeof error)) << error;
    // Comes after prepareDemo, because the prepared command decides whether demoPlatform puts the
    // demo in between or hands the platform straight back.
    platform = demoPlatform(scriptedPlatform());
    scriptedState().focused = focused;
    scriptedState().onPoll = clearLogEachPass;
    startDemo();
    testing::internal::CaptureStdout();
    // A script without frames must not enter the loop, which would run a frame before it could be
    // told to stop.
    if (demoHasFrames()) runMessageLoop();
    // Kept in a member because the return value is already taken by the printed text; it is read
    // before the capture ends since finishDemo does the printing.
    finished = finishDemo();
    return testing::internal::GetCapturedStdout();
  }

  fs::path dir;
  int finished = 0;
};

TEST_F(Demo, PlaybackThroughTheLoopGivesTheHeadlessRunnersTablesWithOrWithoutFocus) {
  const std::string path = writeFile(dir / "game.keys", GAME_SCRIPT);
  KeyScript script;
  ASSERT_TRUE(parseKeyScript(GAME_SCRIPT, script));
  // The random generator is among the digested tables, so equal lines also show that the script's
  // seed=9 reached the playback, which is not seeded by the test.
  const std::string headless = playHeadless(script);
  for (int focused : {1, 0}) {
    CommandLine command = {};
    command.playPath = path.c_str();
    EXPECT_EQ(playThroughLoop(command, focused), headless) << "focused " << focused;
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(gameState.frameCounter, 90u) << "the script's frames and no more";
    EXPECT_EQ(gameState.running, 1) << "the end of the script is not a quit";
    EXPECT_EQ(scriptedState().mouseLookCalls, 0) << "the mouse is neither hidden nor held";
  }
}

TEST_F(Demo, PlaybackGivesEachFrameItsScriptedInputAndOnlyLiveEscape) {
  // The KEYS hold has no end of its own, so A and CONTROL stay down from frame 6 through frame 8,
  // the last of frames=9.
  const std::string path = writeFile(dir / "input.keys", "3:W 4-5:MOUSE:-6:2 6:KEYS:A+CONTROL frames=9\n");
  CommandLine command = {};
  command.playPath = path.c_str();
  char error[256];
  ASSERT_TRUE(prepareDemo(command, error, sizeof error)) << error;
  platform = demoPlatform(scriptedPlatform());
  startDemo();
  struct Expected {
    uint32_t frame;
    uint8_t vk;  // the one key down, 0 for none
    int dx, dy;
  };
  // The frames must rise from row to row, since the loop below only steps forward. Frames without
  // a row are passed over without reading any input.
  const Expected FRAMES[] = {{0, 0, 0, 0},  {3, 'W', 0, 0},        {4, 0, -6, 2},
                             {5, 0, -6, 2}, {6, VK_CONTROL, 0, 0}, {8, VK_CONTROL, 0, 0}};
  uint32_t frame = 0;
  for (const Expected& e : FRAMES) {
    // No game frame runs here: afterFrame alone moves the demo on by one frame. From frame 0 to
    // the row for frame 3 it is called three times, and each call must answer 1, go on.
    for (; frame < e.frame; frame++) ASSERT_EQ(afterFrame(), 1);
    // Live keys other than Escape go nowhere.
    scriptedSetKey('S', 1);
    // Live motion that must not leak into the scripted frames: frame 0 still has to read 0, and
    // frame 4 has to read -6 and not 44.
    scriptedState().mouseDx = 50;
    uint8_t keys[256];
    platform->readKeyboard(keys);
    int down = 0;
    // Counts the whole keyboard and not just the expected key, so the live S would show up as one
    // too many. The CONTROL rows expect 2 because A is held with it.
    for (int vk = 0; vk < 256; vk++) down += keys[vk] != 0;
    EXPECT_EQ(down, e.vk == 0 ? 0 : (e.vk == VK_CONTROL ? 2 : 1)) << "frame " << e.frame;
    if (e.vk) {
      EXPECT_EQ(keys[e.vk], 0x80) << "frame " << e.frame;
    }
    // Start at 1 so that a read which leaves them untouched fails in the frames where 0 is
    // expected.
    int dx = 1, dy = 1;
    platform->readMouseDelta(&dx, &dy);
    EXPECT_EQ(dx, e.dx) << "frame " << e.frame;
    EXPECT_EQ(dy, e.dy) << "frame " << e.frame;
    // The first read takes the frame's motion, so a game that reads twice in one frame does not
    // turn twice.
    platform->readMouseDelta(&dx, &dy);
    EXPECT_EQ(dx, 0) << "a second read in frame " << e.frame;
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(platform->hasFocus(), 1);
  }
  scriptedSetKey(VK_ESCAPE, 1);
  uint8_t keys[256];
  platform->readKeyboard(keys);
  EXPECT_EQ(keys[VK_ESCAPE], 0x80) << "live Escape still quits";
  // Frame 8 is the last of frames=9: the loop is told to end after it.
  EXPECT_EQ(afterFrame(), 0);
}

TEST_F(Demo, LivePlayKeepsItsFocusPause) {
  CommandLine command = {};
  char error[256];
  ASSERT_TRUE(prepareDemo(command, error, sizeof error));
  // With neither a play nor a record path the same pointer must come back, so what the platform
  // says about focus reaches the game unchanged.
  const Platform* scripted = scriptedPlatform();
  EXPECT_EQ(demoPlatform(scripted), scripted) << "live play reads the platform itself";
}

// A live game as the scripted platform delivers it, recorded, then read back.
struct LiveGame {
  // Static because the hook is set without an object and has no other way to find its script.
  static KeyScript input;
  static void feed(int) {
    recordingLog().clearCalls();
    applyKeyScript(input, gameState.frameCounter);
    // GAME_SCRIPT covers frames 0 to 89, so frame 90 is the first one past it. Escape is pressed
    // after applyKeyScript, which would release it again.
    if (gameState.frameCounter == 90) scriptedSetKey(VK_ESCAPE, 1);
  }
};
KeyScript LiveGame::input;

TEST_F(Demo, ARecordingPlaysBackToTheTablesOfTheLiveGame) {
  ASSERT_TRUE(parseKeyScript(GAME_SCRIPT, LiveGame::input));
  const fs::path path = dir / "live.keys";
  // The command line holds bare pointers, so the string behind each path needs a variable that
  // lives as long as the command is in use.
  const std::string recordPath = path.string();
  CommandLine command = {};
  command.recordPath = recordPath.c_str();
  command.digest = 1;
  char error[512];
  // The live game must start from the same cleared tables as playHeadless does later, or the two
  // digests would differ from the first frame on.
  zeroTables();
  ASSERT_TRUE(prepareDemo(command, error, sizeof error)) << error;
  platform = demoPlatform(scriptedPlatform());
  scriptedState().onPoll = LiveGame::feed;
  seedRandom(0x5eed1234u);  // what start-up would have chosen
  // Starts after the seeding, because the seed written to the recording has to be the one the game
  // begins with.
  startDemo();
  testing::internal::CaptureStdout();
  runMessageLoop();
  // Called while the output is still captured, since it prints the digest line that is compared
  // below.
  ASSERT_TRUE(finishDemo());
  const std::string live = testing::internal::GetCapturedStdout();
  EXPECT_EQ(gameState.frameCounter, 91u) << "Escape at frame 90 ends the game after it";

  const std::string text = readFile(path);
  // 0x5eed1234 in decimal. The frame count below is padded to ten digits, the width of the largest
  // 32-bit number; it is 91 for frames 0 to 90.
  EXPECT_NE(text.find("seed=1592594996\n"), std::string::npos) << text;
  EXPECT_NE(text.find("frames=0000000091\n"), std::string::npos) << text;
  // The script's W+LEFT comes back as LEFT+W: the recording notes the set of keys that were down,
  // not the text of the item. In the same way the motion of 25-30 comes back with an item for
  // frame 25 alone.
  EXPECT_NE(text.find("50:KEYS:LEFT+W\n"), std::string::npos) << text;
  EXPECT_NE(text.find("25:MOUSE:-7:3\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("24:MOUSE"), std::string::npos) << "no item for a frame without motion";
  EXPECT_EQ(text.find("12:KEYS"), std::string::npos) << "no item for a frame like the one before";

  KeyScript recorded;
  ASSERT_TRUE(readKeyScript(recordPath.c_str(), recorded, error, sizeof error)) << error;
  // playHeadless clears the tables and seeds from the recording itself, so nothing of the live
  // game is left to help the two digests agree.
  EXPECT_EQ(playHeadless(recorded), live);
  EXPECT_EQ(gameState.running, 0) << "the recording ends with the Escape that ended the game";
}

TEST_F(Demo, ARecordingCutOffKeepsItsWholeFramesAndTheKeysStillHeld) {
  const fs::path path = dir / "cut.keys";
  const std::string recordPath = path.string();
  CommandLine command = {};
  command.recordPath = recordPath.c_str();
  char error[512];
  ASSERT_TRUE(prepareDemo(command, error, sizeof error)) << error;
  platform = demoPlatform(scriptedPlatform());
  seedRandom(77);
  startDemo();
  // Frames 0..5 with W going down at 2 and never coming up; nothing finishes the file.
  for (uint32_t frame = 0; frame < 6; frame++) {
    // Each round makes the calls of a game frame in order: keyboard, mouse, then afterFrame, which
    // closes the frame.
    scriptedSetKey('W', frame >= 2);
    uint8_t keys[256];
    platform->readKeyboard(keys);
    if (frame == 4) scriptedState().mouseDx = -3;
    int dx = 0, dy = 0;
    platform->readMouseDelta(&dx, &dy);
    afterFrame();
  }
  KeyScript cut;
  // Read while the recording is still open, so it finds just what reached the file frame by frame,
  // without anything finishDemo would add.
  ASSERT_TRUE(readKeyScript(recordPath.c_str(), cut, error, sizeof error)) << error;
  EXPECT_EQ(cut.seed, 77u);
  // The items alone would give less: the hold from frame 2 makes a length of 3 and the motion in
  // frame 4 makes 5. A length of 6 shows that frame 5, where nothing changed, was kept too.
  EXPECT_EQ(keyScriptLength(cut), 6u);
  for (uint32_t frame = 0; frame < 6; frame++) {
    uint8_t keys[256];
    int dx = 0, dy = 0;
    // Asks the script directly for the frame's input, without a platform in between.
    keyScriptFrame(cut, frame, keys, &dx, &dy);
    EXPECT_EQ(keys[static_cast<uint8_t>('W')], frame >= 2 ? 0x80 : 0) << frame;
    EXPECT_EQ(dx, frame == 4 ? -3 : 0) << frame;
  }
  // Ends the recording without finishing it, so that it is not still open when TearDown prepares
  // the next demo and removes the folder.
  abandonDemo();
}

TEST_F(Demo, ARecordingDoesNotReplaceAFileUnlessTold) {
  const fs::path path = dir / "old.keys";
  writeFile(path, "old\n");
  const std::string recordPath = path.string();
  CommandLine command = {};
  command.recordPath = recordPath.c_str();
  char error[512];
  EXPECT_FALSE(prepareDemo(command, error, sizeof error));
  EXPECT_NE(std::strstr(error, "exists already: give --overwrite"), nullptr) << error;
  // The refusal has to come before the file is opened for writing, which would already have
  // emptied it.
  EXPECT_EQ(readFile(path), "old\n");
  command.overwrite = 1;
  ASSERT_TRUE(prepareDemo(command, error, sizeof error)) << error;
  // With --overwrite the old text is gone as soon as the demo is prepared, before any frame has
  // run.
  EXPECT_EQ(readFile(path), "");
  abandonDemo();
  EXPECT_TRUE(fs::exists(path)) << "a file that was there is not removed";

  const fs::path fresh = dir / "fresh.keys";
  const std::string freshPath = fresh.string();
  // Clears the overwrite flag as well, so this also shows that a new file needs no permission.
  command = {};
  command.recordPath = freshPath.c_str();
  ASSERT_TRUE(prepareDemo(command, error, sizeof error));
  abandonDemo();
  EXPECT_FALSE(fs::exists(fresh)) << "a failed start-up leaves no empty recording behind";
}

// The picture of each frame is marked with the frame counter as the frame left it.
int markedScene(uint32_t* argb) {
  // A counter of n gives red n, green 2n and blue 3n: 6 gives 0x060c12. Up to 85 no channel runs
  // over into the next, far beyond the frames pictured here.
  for (int i = 0; i < SHOT_WIDTH * SHOT_HEIGHT; i++) argb[i] = 0xff000000u | (gameState.frameCounter * 0x010203u);
  return 1;
}

TEST_F(Demo, PicturesAreTakenAfterTheirFramesAndWrittenAtTheEnd) {
  const std::string path = writeFile(dir / "short.keys", "frames=8\n");
  const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string(), c = (dir / "c.png").string();
  CommandLine command = {};
  command.playPath = path.c_str();
  // The first frame, one in the middle and the last of the eight, so a picture missed at either
  // end of the run would show.
  command.shots[0] = {0, a.c_str()};
  command.shots[1] = {5, b.c_str()};
  command.shots[2] = {7, c.c_str()};
  command.shotCount = 3;
  setDemoSceneReader(markedScene);
  playThroughLoop(command, 1);
  EXPECT_EQ(finished, 1);
  const struct {
    const std::string& path;
    uint32_t frame;
  } SHOTS[] = {{a, 0}, {b, 5}, {c, 7}};
  for (const auto& shot : SHOTS) {
    int w = 0, h = 0, n = 0;
    // Asks for three channels whatever the file holds, so px[0] to px[2] are red, green and blue
    // of the first pixel.
    unsigned char* px = stbi_load(shot.path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << shot.path;
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // After frame F is drawn the counter reads F + 1.
    const uint32_t mark = (shot.frame + 1) * 0x010203u;
    EXPECT_EQ(px[0], (mark >> 16) & 0xff) << shot.path;
    EXPECT_EQ(px[1], (mark >> 8) & 0xff) << shot.path;
    EXPECT_EQ(px[2], mark & 0xff) << shot.path;
    stbi_image_free(px);
  }
}

// An onPoll hook that sets Escape on each pass, down when the counter is 6 and up otherwise. Frame
// 6 still runs to its end, so the counter finishes at 7.
void escapeAtFrame6(int) {
  recordingLog().clearCalls();
  scriptedSetKey(VK_ESCAPE, gameState.frameCounter == 6);
}

TEST_F(Demo, LivePlayTakesItsPicturesToo) {
  const std::string live = (dir / "live.png").string();
  CommandLine command = {};
  command.shots[0] = {4, live.c_str()};
  command.shotCount = 1;
  char error[256];
  ASSERT_TRUE(prepareDemo(command, error, sizeof error)) << error;
  platform = demoPlatform(scriptedPlatform());
  scriptedState().onPoll = escapeAtFrame6;
  setDemoSceneReader(markedScene);
  startDemo();
  runMessageLoop();
  EXPECT_EQ(gameState.frameCounter, 7u);
  EXPECT_EQ(finishDemo(), 1);
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(live.c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  // Frame 4 leaves the counter at 5, so blue is 5 * 3 = 15.
  EXPECT_EQ(px[2], (5 * 0x010203u) & 0xff) << "taken after frame 4";
  stbi_image_free(px);
}

TEST_F(Demo, APictureOfAFrameNeverDrawnIsReportedAndFailsTheRun) {
  const std::string never = (dir / "never.png").string();
  CommandLine command = {};
  // Accepted at this point because live play has no known length; with a script, a frame past its
  // end is refused by prepareDemo.
  command.shots[0] = {500, never.c_str()};
  command.shotCount = 1;
  char error[256];
  ASSERT_TRUE(prepareDemo(command, error, sizeof error)) << error;
  platform = demoPlatform(scriptedPlatform());
  setDemoSceneReader(markedScene);
  startDemo();
  // Three frames pass as far as the demo can tell, although none is drawn, so frame 500 is still
  // open when finishDemo is called.
  for (int i = 0; i < 3; i++) afterFrame();
  testing::internal::CaptureStderr();
  EXPECT_EQ(finishDemo(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("frame 500 was never drawn"), std::string::npos);
  EXPECT_FALSE(fs::exists(never));
}

TEST_F(Demo, ATimedPlaybackRunsUnpacedAndPrintsItsFigures) {
  const std::string path = writeFile(dir / "timed.keys", "frames=30 5:RETURN\n");
  CommandLine command = {};
  command.playPath = path.c_str();
  command.fast = 1;
  const std::string out = playThroughLoop(command, 1);
  EXPECT_EQ(scriptedState().sleptMs, 0u) << "no frame waits";
  // rfind from position 0 can match only at the very start. playThroughLoop asks for the digest
  // too, so the timing line must be the first one printed.
  EXPECT_EQ(out.rfind("frames 30 wall ", 0), 0u) << out;
  EXPECT_NE(out.find(" frame ms: median "), std::string::npos) << out;
  EXPECT_NE(out.find(" p95 "), std::string::npos) << out;
  EXPECT_NE(out.find(" max "), std::string::npos) << out;
}

// One refusal by prepareDemo. No shot is marked by 0xffffffff and not by 0, because frame 0 is a
// frame a case can ask for.
struct PrepareCase {
  const char* name;
  const char* script;  // written to the play file; null: no such file
  int folder;          // the play path is a folder
  uint32_t shotFrame;  // with a shot; 0xffffffff: none
  const char* error;   // what the one line says
};

TEST_F(Demo, WhatTheCommandLineNamesIsRefusedBeforeAnyWindow) {
  const PrepareCase CASES[] = {
      {"a missing script", nullptr, 0, 0xffffffffu, "cannot read the key script"},
      {"a folder", nullptr, 1, 0xffffffffu, "is a folder, not a file"},
      {"a malformed item names its line", "seed=1\n\n5:RETURN 9-3:W\n", 0, 0xffffffffu, ":3: bad key item \"9-3:W\""},
      {"a shot past the script's end", "frames=10\n", 0, 10, "plays frames 0 to 9 only"},
      {"a shot of a script without frames", "# nothing\n", 0, 0, "plays no frame"},
  };
  for (const PrepareCase& c : CASES) {
    const fs::path path = dir / "case.keys";
    // The cases share one path, and the one before may have left a file or a folder there;
    // remove_all takes away either.
    fs::remove_all(path);
    if (c.script) writeFile(path, c.script);
    if (c.folder) fs::create_directory(path);
    const std::string play = path.string();
    const std::string shot = (dir / "x.png").string();
    CommandLine command = {};
    command.playPath = play.c_str();
    if (c.shotFrame != 0xffffffffu) {
      command.shots[0] = {c.shotFrame, shot.c_str()};
      command.shotCount = 1;
    }
    char error[512] = "";
    EXPECT_FALSE(prepareDemo(command, error, sizeof error)) << c.name;
    EXPECT_NE(std::strstr(error, c.error), nullptr) << c.name << ": " << error;
    EXPECT_NE(std::strstr(error, play.c_str()), nullptr) << c.name << " names the file: " << error;
    EXPECT_EQ(std::strchr(error, '\n'), nullptr) << c.name << ": one line";
  }
  const std::string pipe = (dir / "pipe").string();
  // Opening a pipe for reading blocks until something opens it for writing, and nothing here does.
  // The kind of file must be checked before it is opened, or the test would hang.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  CommandLine command = {};
  command.playPath = pipe.c_str();
  char error[512] = "";
  EXPECT_FALSE(prepareDemo(command, error, sizeof error)) << "a pipe is refused, not waited on";
  EXPECT_NE(std::strstr(error, "not a regular file"), nullptr) << error;

  // The folder "no" is never made. No script is named either, so the picture's path is the one
  // thing left to refuse.
  const std::string nowhere = (dir / "no" / "x.png").string();
  command = {};
  command.shots[0] = {3, nowhere.c_str()};
  command.shotCount = 1;
  EXPECT_FALSE(prepareDemo(command, error, sizeof error));
  EXPECT_NE(std::strstr(error, "cannot write into the folder"), nullptr) << error;
}

// Arguments without the program's name, which the test puts in front. The usage flag and the error
// text are compared for refusals alone; for other results just the returned value counts.
struct ArgumentCase {
  const char* name;
  std::vector<const char*> args;
  CommandLineResult result;
  int usage;
  const char* error;  // part of the line; "" for a run
};

TEST(CommandLineTest, EachArgumentIsTakenOrRefused) {
  // The limits are tried from both sides: width 160 passes and 159 does not, height 16384 passes
  // and 16385 does not, and frame 4294967295 passes where one more no longer fits 32 bits.
  const ArgumentCase CASES[] = {
      {"nothing: live play", {}, COMMAND_RUN, 0, ""},
      {"help", {"--help"}, COMMAND_HELP, 0, ""},
      {"short help", {"-h"}, COMMAND_HELP, 0, ""},
      {"version", {"--version"}, COMMAND_VERSION, 0, ""},
      {"version with more", {"--version", "--digest"}, COMMAND_REFUSED, 1, "--version takes no other arguments"},
      {"help with an unknown one", {"--help", "extra"}, COMMAND_REFUSED, 1, "unknown argument \"extra\""},
      {"unknown", {"--full"}, COMMAND_REFUSED, 1, "unknown argument \"--full\""},
      {"fullscreen and a window", {"--fullscreen", "--window", "1280x720"}, COMMAND_RUN, 0, ""},
      {"smallest and largest window", {"--window", "160x16384"}, COMMAND_RUN, 0, ""},
      {"window without a size", {"--window"}, COMMAND_REFUSED, 1, "--window needs WIDTHxHEIGHT"},
      {"window twice", {"--window", "800x600", "--window", "640x480"}, COMMAND_REFUSED, 1, "given twice"},
      {"window too narrow", {"--window", "159x600"}, COMMAND_REFUSED, 1, "--window takes WIDTHxHEIGHT"},
      {"window too tall", {"--window", "800x16385"}, COMMAND_REFUSED, 1, "--window takes"},
      {"window absurd", {"--window", "99999999999x1"}, COMMAND_REFUSED, 1, "--window takes"},
      {"window with a capital X", {"--window", "800X600"}, COMMAND_REFUSED, 1, "--window takes"},
      {"window with a sign", {"--window", "+800x600"}, COMMAND_REFUSED, 1, "--window takes"},
      {"window with a trailer", {"--window", "800x600px"}, COMMAND_REFUSED, 1, "not \"800x600px\""},
      {"window with one side", {"--window", "800"}, COMMAND_REFUSED, 1, "--window takes"},
      {"play and record", {"--play", "a", "--record", "b"}, COMMAND_REFUSED, 1, "do not go together"},
      {"play without a file", {"--play"}, COMMAND_REFUSED, 1, "--play needs a file"},
      {"play twice", {"--play", "a", "--play", "b"}, COMMAND_REFUSED, 1, "--play is given twice"},
      {"fast without play", {"--fast"}, COMMAND_REFUSED, 1, "goes with --play"},
      {"fast with record", {"--record", "r", "--fast"}, COMMAND_REFUSED, 1, "goes with --play"},
      {"overwrite without record", {"--play", "a", "--overwrite"}, COMMAND_REFUSED, 1, "goes with --record"},
      {"shot without a value", {"--shot"}, COMMAND_REFUSED, 1, "--shot needs"},
      {"shot without a frame", {"--shot", "x.png"}, COMMAND_REFUSED, 1, "--shot takes FRAME:FILE.png"},
      {"shot with a signed frame", {"--shot", "-3:x.png"}, COMMAND_REFUSED, 1, "--shot takes"},
      {"shot past 32 bits", {"--shot", "4294967296:x.png"}, COMMAND_REFUSED, 1, "--shot takes"},
      {"shot not a png", {"--shot", "5:x.jpg"}, COMMAND_REFUSED, 1, "--shot takes"},
      {"shot without a name", {"--shot", "5:.png"}, COMMAND_REFUSED, 1, "--shot takes"},
      {"play, fast, digest, shots",
       {"--play", "a", "--fast", "--digest", "--shot", "0:a.PNG", "--shot", "9:b.png"},
       COMMAND_RUN,
       0,
       ""},
      {"record, overwrite, shot", {"--record", "r", "--overwrite", "--shot", "4294967295:x.png"}, COMMAND_RUN, 0, ""},
  };
  for (const ArgumentCase& c : CASES) {
    std::vector<const char*> argv = {"kestrelmoor"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CommandLine out;
    char error[256] = "";
    int usage = 0;
    EXPECT_EQ(parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, error, sizeof error, &usage), c.result)
        << c.name << ": " << error;
    if (c.result == COMMAND_REFUSED) {
      EXPECT_EQ(usage, c.usage) << c.name;
      EXPECT_NE(std::strstr(error, c.error), nullptr) << c.name << ": " << error;
    }
  }
}

TEST(CommandLineTest, TheOptionsAreKept) {
  const char* argv[] = {"kestrelmoor", "--play",   "p.keys", "--fast", "--digest",
                        "--shot",      "12:a.png", "--shot", "0:b.png"};
  CommandLine out;
  char error[256];
  int usage = 0;
  ASSERT_EQ(parseCommandLine(9, argv, out, error, sizeof error, &usage), COMMAND_RUN);
  EXPECT_STREQ(out.playPath, "p.keys");
  EXPECT_EQ(out.recordPath, nullptr);
  EXPECT_EQ(out.fast, 1);
  EXPECT_EQ(out.digest, 1);
  // Shots stay in the order given, not sorted by frame: 12 comes before 0.
  ASSERT_EQ(out.shotCount, 2);
  EXPECT_EQ(out.shots[0].frame, 12u);
  EXPECT_STREQ(out.shots[0].path, "a.png");
  EXPECT_EQ(out.shots[1].frame, 0u);
  EXPECT_EQ(out.fullscreen, 0);
  EXPECT_EQ(out.windowWidth, 0);

  // The table above has --fullscreen before --window; here they are the other way round, and both
  // must be kept.
  const char* window[] = {"kestrelmoor", "--window", "1024x700", "--fullscreen"};
  ASSERT_EQ(parseCommandLine(4, window, out, error, sizeof error, &usage), COMMAND_RUN);
  EXPECT_EQ(out.fullscreen, 1);
  EXPECT_EQ(out.windowWidth, 1024);
  EXPECT_EQ(out.windowHeight, 700);
}

TEST(CommandLineTest, TheHelpNamesEveryOption) {
  // This list is kept by hand, so a new option is checked against the help text only after it has
  // been added here.
  for (const char* option : {"--play", "--fast", "--record", "--overwrite", "--digest", "--shot", "--fullscreen",
                             "--window", "--help", "--version"})
    EXPECT_NE(std::strstr(COMMAND_HELP_TEXT, option), nullptr) << option;
}

}  // namespace
