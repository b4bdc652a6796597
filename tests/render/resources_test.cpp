// The device ladder with its messages, the fixed state, the texture, font and
// mesh slots, release, and presenting with a lost device.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "render/hud.h"
#include "render/mesh_draw.h"
#include "render/title_screen.h"
#include "render_fixture.h"

namespace {

namespace fs = std::filesystem;

// The recorded gfx calls and the platform's lifecycle calls merged in the order
// they happened.
std::vector<std::string> timeline;
// Index of the first recorded gfx call not yet copied into timeline. It must go back to 0 whenever
// the timeline starts afresh on an empty log, as SetUp does.
size_t gfxSeen = 0;

// The index outlives the call, so each recorded call is copied once however often this runs.
// Clearing the gfx log without resetting gfxSeen would break that: with gfxSeen at 30, the next 30
// new calls would be passed over. Tests that go on using the timeline therefore clear the timeline
// alone, not the log.
void flushGfx() {
  const std::vector<GfxCall>& calls = recordingLog().calls();
  for (; gfxSeen < calls.size(); ++gfxSeen) timeline.push_back(describeCall(calls[gfxSeen]));
}
// The flush comes first so that gfx calls made before this platform call stand ahead of it.
// Without it they would all land behind it and the merged order would be lost.
void onPlatformCall(const char* name) {
  flushGfx();
  timeline.push_back(name);
}

// A device whose init fails on chosen attempts; all else is the recording one.
const GfxDevice* recording;
// A copy of the recording device's function table with init swapped for ladderInit. The original
// stays reachable through recording, which ladderInit needs to forward to.
GfxDevice ladderDevice;
// Indexed by init attempt, not by rung. When rung 0 gets no context, rung 1 makes the first
// attempt and so reads entry 0.
int initFails[3];
int initAttempt;
// Attempts beyond the third succeed. The recording device's own return value is ignored, so
// initFails alone decides the outcome, and a failed attempt still shows up in the timeline as
// "init".
int ladderInit() {
  recording->init();  // logs the attempt
  const int fails = initAttempt < 3 ? initFails[initAttempt] : 0;
  ++initAttempt;
  return fails ? 0 : 1;
}

// Writes a 24-bit BMP of w by 2 pixels.
void writeBmp(const fs::path& path, int w) {
  // BMP rows are padded to a multiple of 4 bytes: w = 1 needs 3 bytes and gets (3 + 3) & ~3 = 4, w
  // = 5 needs 15 and gets 16.
  const int rowBytes = (w * 3 + 3) & ~3;
  const int pixelBytes = rowBytes * 2;
  // 54 bytes are the 14-byte file header plus the 40-byte info header. Fields not written below
  // stay 0, which for the compression field means uncompressed.
  std::vector<uint8_t> b(54 + pixelBytes, 0);
  // Writes the value byte by byte, lowest first, as the format demands whatever the host's byte
  // order.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  // The pixels start right behind both headers; the next field is the size of the info header
  // itself.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, 2);
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<uint32_t>(pixelBytes));
  for (int i = 54; i < static_cast<int>(b.size()); ++i) b[i] = 0x80;
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// Writes an uncompressed 32-bit DDS of w by 2 pixels.
void writeDds(const fs::path& path, int w) {
  // 128 bytes are the 4-byte magic plus the 124-byte header; each pixel takes 4 bytes, and no row
  // padding is needed.
  std::vector<uint8_t> b(128 + w * 2 * 4, 0);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(b.data(), "DDS ", 4);
  put32(4, 124);
  put32(8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
  put32(12, 2);
  put32(16, static_cast<uint32_t>(w));
  put32(20, static_cast<uint32_t>(w * 4));
  put32(76, 32);
  put32(80, 0x40 | 0x1);  // RGB with alpha
  put32(88, 32);
  // The channel masks for red, green, blue and alpha. Stored little-endian, a pixel's bytes lie in
  // the order blue, green, red, alpha.
  put32(92, 0x00FF0000);
  put32(96, 0x0000FF00);
  put32(100, 0x000000FF);
  put32(104, 0xFF000000);
  put32(108, 0x1000);
  for (size_t i = 128; i < b.size(); ++i) b[i] = 0x80;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// Indexed by texture slot, so the order must follow the TEX_ constants: tests look files up here
// with TEX_TITLE and its like. The paths are relative to the working directory.
const char* const TEXTURE_FILES[TEXTURE_SLOTS] = {
    "datlib/kmr_vob_title.bmp", "datlib/passerby1.dds",   "datlib/passerby2.dds",  "datlib/passerby3.dds",
    "datlib/bb/blood1.dds",     "datlib/bb/blood2.dds",   "datlib/bb/mflash.dds",  "datlib/bb/shellcase.dds",
    "datlib/bb/redlight.dds",   "datlib/model/w_mg.bmp",  "datlib/model/w_c4.bmp", "datlib/model/shot.bmp",
    "datlib/bb/smoke.dds",      "datlib/model/w_pre.bmp",
};

// Runs the render code on ladderDevice in a temporary folder, and collects gfx and platform calls
// into one timeline.
class ResourcesTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    recording = recordingDevice();
    // The table is copied before init is replaced and before gfx is pointed at the copy, so all
    // other entries still record.
    ladderDevice = *recording;
    ladderDevice.init = ladderInit;
    gfx = &ladderDevice;
    std::memset(initFails, 0, sizeof initFails);
    initAttempt = 0;
    timeline.clear();
    gfxSeen = 0;
    scriptedState().onCall = onPlatformCall;
    // Each test runs in its own empty folder, the game's working directory.
    char pattern[] = "/tmp/km_render_XXXXXX";
    // mkdtemp overwrites the X characters in place, which is why pattern is a writable array and
    // not a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    runDir = pattern;
    previousDir = fs::current_path();
    fs::current_path(runDir);
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it is put back before the folder is
    // deleted; later tests would otherwise start in a folder that no longer exists.
    fs::current_path(previousDir);
    fs::remove_all(runDir);
    scriptedState().onCall = nullptr;
    RenderTest::TearDown();
  }
  // Every texture file, slot s with width s + 1 so the recorded creations tell
  // which file each came from.
  void writeAllTextures() {
    for (int s = 0; s < TEXTURE_SLOTS; ++s) {
      const fs::path p = runDir / TEXTURE_FILES[s];
      if (p.extension() == ".bmp")
        writeBmp(p, s + 1);
      else
        writeDds(p, s + 1);
    }
  }
  // Gfx calls made after the last platform call are not in the timeline yet; this flush picks them
  // up.
  std::vector<std::string> timelineNow() {
    flushGfx();
    return timeline;
  }
  // The timeline up to the first line equal to stop (inclusive), or all of it.
  std::vector<std::string> timelineUntil(const std::string& stop) {
    // When stop never occurs the whole timeline comes back, which is what the failing ladder cases
    // compare.
    std::vector<std::string> all = timelineNow(), out;
    for (const std::string& line : all) {
      out.push_back(line);
      if (line == stop) break;
    }
    return out;
  }

  fs::path runDir, previousDir;
};

}  // namespace

struct LadderCase {
  const char* name;
  int driverFails;
  // Indexed by rung; a nonzero entry makes creating that rung's context fail.
  int contextFails[3];
  int initFails[3];
  // Handed to the gfx log as its software flag. Set, it brings up the REF MODE message on
  // whichever rung succeeds.
  int software;
  int result;
  int rung;                           // current context afterwards, -1 none
  std::vector<std::string> timeline;  // up to the first fixed state, or all on failure
  std::vector<std::pair<std::string, std::string>> messages;
};
// gtest shows the case by its name.
void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.name; }

// Empty braces zero an array, so {} means that nothing fails. In EveryRungFails, rung 0 gets no
// context, rung 1 gets one but init attempt 0 fails and the context is destroyed, and rung 2 gets
// no context: three createGlContext lines but only one init.
const LadderCase LADDER_CASES[] = {
    {"NoGlDriver",
     1,
     {},
     {},
     0,
     0,
     -1,
     {"loadGlDriver", "reportFailureCause", "messageBox"},
     {{"D3D ERROR", "create D3D failed"}}},
    {"Accelerated", 0, {}, {}, 0, 1, 0, {"loadGlDriver", "createGlContext", "init", "material"}, {}},
    {"AcceleratedContextFails",
     0,
     {1, 0, 0},
     {},
     0,
     1,
     1,
     {"loadGlDriver", "createGlContext", "createGlContext", "init", "material"},
     {}},
    {"AcceleratedInitFails",
     0,
     {},
     {1, 0, 0},
     0,
     1,
     1,
     {"loadGlDriver", "createGlContext", "init", "destroyGlContext", "createGlContext", "init", "material"},
     {}},
    {"OnlySoftware",
     0,
     {1, 1, 0},
     {},
     1,
     1,
     2,
     {"loadGlDriver", "createGlContext", "createGlContext", "createGlContext", "init", "messageBox", "material"},
     {{"D3D", "REF MODE"}}},
    {"SoftwareOnFirstRung",
     0,
     {},
     {},
     1,
     1,
     0,
     {"loadGlDriver", "createGlContext", "init", "messageBox", "material"},
     {{"D3D", "REF MODE"}}},
    {"EveryRungFails",
     0,
     {1, 0, 1},
     {1, 1, 0},
     0,
     0,
     -1,
     {"loadGlDriver", "createGlContext", "createGlContext", "init", "destroyGlContext", "createGlContext",
      "reportFailureCause", "messageBox"},
     {{"D3D ERROR", "create device failed"}}},
};

class DeviceLadderTest : public ResourcesTest, public ::testing::WithParamInterface<LadderCase> {};

TEST_P(DeviceLadderTest, TriesTheRungsInOrderAndReports) {
  const LadderCase& c = GetParam();
  ScriptedPlatformState& st = scriptedState();
  st.glDriverFails = c.driverFails;
  for (int i = 0; i < 3; ++i) {
    st.glRungFails[i] = c.contextFails[i];
    initFails[i] = c.initFails[i];
  }
  log().software = c.software;

  EXPECT_EQ(createDevice(), c.result);
  // The run folder holds no texture files here, so nothing is recorded between init, or the
  // software message, and the first fixed state.
  EXPECT_EQ(timelineUntil("material"), c.timeline);
  EXPECT_EQ(st.glContextRung, c.rung);
  // Fatal on a mismatch, because the loop below indexes the expected messages by the recorded
  // count.
  ASSERT_EQ(st.messageCount, static_cast<int>(c.messages.size()));
  for (int i = 0; i < st.messageCount; ++i) {
    EXPECT_STREQ(st.messages[i].caption, c.messages[i].first.c_str());
    EXPECT_STREQ(st.messages[i].text, c.messages[i].second.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Ladder, DeviceLadderTest, ::testing::ValuesIn(LADDER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourcesTest, FixedStateIsSetInItsOrderAfterTheTextures) {
  writeAllTextures();
  ASSERT_EQ(createDevice(), 1);
  std::vector<std::string> all = timelineNow();
  // Drop the ladder and the texture creations, keep the state.
  auto first = std::find(all.begin(), all.end(), "material");
  ASSERT_NE(first, all.end());
  // Counting only up to "material" proves that all textures exist before the first state is set.
  EXPECT_EQ(std::count_if(all.begin(), first, [](const std::string& l) { return l.rfind("create texture", 0) == 0; }),
            TEXTURE_SLOTS);
  // Runs to the end of the timeline, so an extra call after the last expected state fails the
  // comparison too.
  const std::vector<std::string> state(first, all.end());
  const std::vector<std::string> expected = {
      "material",
      "light",
      "state 139=4288716960",  // ambient 0xFFA0A0A0
      "light 0 on=1",
      "state 7=1",   // depth test on
      "state 22=3",  // cull counter-clockwise
      "stage0 18=2",
      "stage0 16=2",
      "stage0 17=2",  // mip, mag, min filters linear
      "stage0 1=4",
      "stage0 2=2",
      "stage0 3=0",  // colour: texture times diffuse
      "stage0 4=4",
      "stage0 5=2",
      "stage0 6=0",  // alpha: texture times diffuse
      "state 19=5",
      "state 20=6",
      "state 27=1",  // source alpha blending on
      "state 15=1",
      "state 25=5",
      "state 24=1",  // alpha test: greater than 1
      "state 23=4",  // depth test less or equal
  };
  EXPECT_EQ(state, expected);

  // at(0) throws if no such call was recorded, which fails the test instead of reading a bad
  // pointer.
  const GfxCall* material = callsOfKind(calls(), CALL_SET_MATERIAL).at(0);
  const float one[4] = {1, 1, 1, 1};
  EXPECT_EQ(std::memcmp(&material->material.diffuse, one, sizeof one), 0);
  EXPECT_EQ(std::memcmp(&material->material.ambient, one, sizeof one), 0);
  EXPECT_EQ(std::memcmp(&material->material.specular, one, sizeof one), 0);
  const float zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&material->material.emissive, zero, sizeof zero), 0);
  EXPECT_EQ(material->material.power, 0.0f);

  const GfxCall* light = callsOfKind(calls(), CALL_SET_LIGHT).at(0);
  EXPECT_EQ(light->a, 0);
  // The light's diffuse colour has alpha 0, unlike the material's four ones.
  const float white[4] = {1, 1, 1, 0};
  EXPECT_EQ(std::memcmp(&light->light.diffuse, white, sizeof white), 0);
  EXPECT_EQ(std::memcmp(&light->light.specular, zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&light->light.ambient, zero, sizeof zero), 0);
  // Passed as given; the device normalises.
  EXPECT_EQ(light->light.dirX, 6.0f);
  // The direction (6, -10, 2) is about 11.8 long, so a normalised vector would fail these exact
  // comparisons.
  EXPECT_EQ(light->light.dirY, -10.0f);
  EXPECT_EQ(light->light.dirZ, 2.0f);
}

TEST_F(ResourcesTest, TexturesLoadInSlotOrderWithThePeopleSheetsLast) {
  writeAllTextures();
  ASSERT_EQ(createDevice(), 1);
  std::vector<uint32_t> widths, mips;
  for (const GfxCall* c : callsOfKind(calls(), CALL_CREATE_TEXTURE)) {
    // In a creation record, a is the texture id, b the mip argument and c the width. Width 5 thus
    // means the file of slot 4.
    widths.push_back(c->c);
    mips.push_back(c->b);
    // The slot holds the texture made from its own file.
    EXPECT_EQ(textureTable.slots[c->c - 1], c->a) << "width " << c->c;
  }
  // The people sheets sit in slots 1 to 3, so their widths 2, 3 and 4 close the list; they are
  // also the ones created with a mip argument of 3 instead of 0.
  EXPECT_EQ(widths, (std::vector<uint32_t>{1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 2, 3, 4}));
  EXPECT_EQ(mips, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3}));
}

TEST_F(ResourcesTest, AMissingTextureLeavesItsSlotEmptyAndDrawingGoesOn) {
  writeAllTextures();
  for (int s : {TEX_TITLE, TEX_PASSERBY2, TEX_SHELLCASE}) fs::remove(runDir / TEXTURE_FILES[s]);
  ASSERT_EQ(createDevice(), 1);
  for (int s = 0; s < TEXTURE_SLOTS; ++s) {
    // Checked both ways: the three removed files leave 0 in their slots, and the gaps must not
    // stop or shift the loading of the others.
    const bool missing = s == TEX_TITLE || s == TEX_PASSERBY2 || s == TEX_SHELLCASE;
    EXPECT_EQ(textureTable.slots[s] == 0, missing) << "slot " << s;
  }
  // The title picture is then drawn untextured.
  log().clearCalls();
  // The log was just cleared, so gfxSeen no longer fits it. From here the test reads calls()
  // directly and leaves the timeline alone.
  drawTitleScreen();
  const std::vector<std::string> lines = describeCalls(calls());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "texture 0");
  EXPECT_EQ(lines[2], "draw 6 x2 fvf 0x144");
}

TEST_F(ResourcesTest, ReleaseDeviceFreesTexturesInSlotOrderThenTheDeviceAndIsSafeTwice) {
  writeAllTextures();
  ASSERT_EQ(createDevice(), 1);
  // Copied because releasing zeroes the slots, while the expected lines need the old ids.
  TextureTable before = textureTable;
  // Flush first, then clear: otherwise the creation calls would still be pending and turn up in
  // the release timeline.
  flushGfx();
  timeline.clear();
  releaseDevice();
  std::vector<std::string> expected;
  for (int s = 0; s < TEXTURE_SLOTS; ++s) expected.push_back("release texture " + std::to_string(before.slots[s]));
  // The device shuts down while its context still exists; only then is the context destroyed.
  expected.push_back("shutdown");
  expected.push_back("destroyGlContext");
  EXPECT_EQ(timelineNow(), expected);
  for (TextureId t : textureTable.slots) EXPECT_EQ(t, 0);
  EXPECT_EQ(log().textureCount, 0u);

  timeline.clear();
  // With the slots at 0 and the device gone, a second release makes no gfx or platform call.
  releaseDevice();
  EXPECT_TRUE(timelineNow().empty());
}

TEST_F(ResourcesTest, ReleaseAfterAFailedLadderReleasesNothing) {
  // No rung gets a context, so neither shutdown nor destroyGlContext may appear afterwards.
  scriptedState().glRungFails[0] = scriptedState().glRungFails[1] = scriptedState().glRungFails[2] = 1;
  ASSERT_EQ(createDevice(), 0);
  flushGfx();
  timeline.clear();
  releaseDevice();
  EXPECT_TRUE(timelineNow().empty());
}

TEST_F(ResourcesTest, HudFontIsCreatedWithTheJapaneseFaceAndReleasedOnce) {
  createHudFont(20);
  ASSERT_NE(hudFont, 0);
  const GfxCall* c = callsOfKind(calls(), CALL_CREATE_FONT).at(0);
  // The face name is compared as escaped bytes, so the check does not depend on the encoding of
  // this source file.
  EXPECT_STREQ(c->text, "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");  // ＭＳ ゴシック
  EXPECT_EQ(c->b, 20u);
  releaseHudFont();
  EXPECT_EQ(hudFont, 0);
  EXPECT_EQ(log().fontCount, 0u);
  releaseHudFont();
  // Still one release after two calls: the emptied slot makes the second one do nothing.
  EXPECT_EQ(callsOfKind(calls(), CALL_RELEASE_FONT).size(), 1u);
}

TEST_F(ResourcesTest, AFontThatFailsLeavesTheSlotEmptyAndNoTextIsDrawn) {
  // Has to be set before createHudFont, which makes its only attempt right away.
  log().failCreateFont = 1;
  createHudFont(20);
  EXPECT_EQ(hudFont, 0);
  gameState.screen = SCREEN_PLAYING;
  renderFrame();
  gameState.screen = SCREEN_TITLE;
  renderFrame();
  EXPECT_TRUE(callsOfKind(calls(), CALL_DRAW_TEXT).empty());
  // The title picture is still drawn and both frames are presented.
  EXPECT_EQ(callsOfKind(calls(), CALL_DRAW_PRIMITIVE_UP).size(), 1u);
  EXPECT_EQ(callsOfKind(calls(), CALL_PRESENT).size(), 2u);
}

TEST_F(ResourcesTest, LoadMeshKeepsOneSubsetPerMaterial) {
  ASSERT_EQ(loadMesh(KM_TEST_DATA "/render/two_materials.x", MESH_W_C4), 1);
  EXPECT_NE(meshTable.meshes[MESH_W_C4], 0);
  EXPECT_EQ(meshTable.materialCounts[MESH_W_C4], 2u);
  log().clearCalls();
  // The mesh is drawn subset by subset up to its material count, so two materials give two subset
  // draws, both with the one texture passed here.
  drawMesh(0, 0, 0, 0, 0, 0, 1, TEX_W_C4, MESH_W_C4);
  EXPECT_EQ(callsOfKind(calls(), CALL_DRAW_SUBSET).size(), 2u);

  releaseMeshes();
  EXPECT_EQ(meshTable.meshes[MESH_W_C4], 0);
  EXPECT_EQ(log().meshCount, 0u);
}

TEST_F(ResourcesTest, AMissingMeshLeavesAnEmptySlotThatDrawsNothing) {
  EXPECT_EQ(loadMesh("./datlib/model/none.x", MESH_W_MG), 0);
  EXPECT_EQ(meshTable.meshes[MESH_W_MG], 0);
  EXPECT_EQ(meshTable.materialCounts[MESH_W_MG], 0u);
  // MESH_SLOTS is one past the last slot. The file itself is good, so only the slot number can be
  // the reason for the refusal, and no mesh creation may be recorded below.
  EXPECT_EQ(loadMesh(KM_TEST_DATA "/render/two_materials.x", MESH_SLOTS), 0);
  drawMesh(0, 0, 0, 0, 0, 0, 1, TEX_W_MG, MESH_W_MG);
  EXPECT_TRUE(callsOfKind(calls(), CALL_DRAW_SUBSET).empty());
  EXPECT_TRUE(callsOfKind(calls(), CALL_CREATE_MESH).empty());
}

// lost and resetSucceeds script the device; resets, stillRunning and messages are the expected
// outcome.
struct PresentCase {
  const char* name;
  int lost;
  int resetSucceeds;
  int resets;
  int stillRunning;
  int messages;
};
// gtest shows the case by its name.
void PrintTo(const PresentCase& c, std::ostream* os) { *os << c.name; }

// A device that is not lost is never reset. A lost one is reset once, and only a failed reset
// gives return value 0 and a message.
const PresentCase PRESENT_CASES[] = {
    {"Presented", 0, 0, 0, 1, 0},
    {"LostAndReset", 1, 1, 1, 1, 0},
    {"LostAndResetFails", 1, 0, 1, 0, 1},
};

class PresentTest : public RenderTest, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(PresentTest, ALostDeviceIsResetOrTheGameEnds) {
  const PresentCase& c = GetParam();
  log().loseDeviceAtPresent = c.lost;
  log().resetSucceeds = c.resetSucceeds;
  gameState.running = 1;
  EXPECT_EQ(presentAndRecover(), c.stillRunning);
  // One present even after a successful reset: the lost frame is not presented a second time.
  EXPECT_EQ(callsOfKind(calls(), CALL_PRESENT).size(), 1u);
  EXPECT_EQ(callsOfKind(calls(), CALL_RESET).size(), static_cast<size_t>(c.resets));
  // The drawing only reports: ending the game is the frame loop's call.
  EXPECT_EQ(gameState.running, 1);
  ASSERT_EQ(scriptedState().messageCount, c.messages);
  if (c.messages) {
    EXPECT_STREQ(scriptedState().messages[0].caption, "D3D ERROR");
    EXPECT_STREQ(scriptedState().messages[0].text, "reset failed");
  }
}

INSTANTIATE_TEST_SUITE_P(Present, PresentTest, ::testing::ValuesIn(PRESENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });
