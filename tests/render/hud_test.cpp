// The screen quad, the title screen and the head-up display as drawn through
// the recording device.
#include "render/hud.h"

#include "render/screen_text.h"
#include "render/title_screen.h"
#include "render_fixture.h"

namespace {

// Compares what the 2D drawing code sends to the device with exact expectations. A test fills the
// global tables and state it needs, runs a draw function, then reads the logged calls back as
// text, vertices and rectangles. Whole logs are compared and indexed by position, so the fixture
// must leave the log empty before each test body starts. The title prompt and the HUD lines run as
// parameterized cases, each with its input and the output expected from it.
class HudTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    createHudFont(20);
    ASSERT_NE(hudFont, 0);
    // Creating the font may leave calls in the log; clearing it last makes index 0 the first call
    // of the test body.
    log().clearCalls();
  }
  std::vector<const GfxCall*> texts() { return callsOfKind(calls(), CALL_DRAW_TEXT); }
};

// The expected list has no format call: the quad leaves the vertex format to its caller, hence fvf
// 0x0 here, while the title screen sets 0x144 before drawing.
TEST_F(HudTest, ScreenQuadCornersRunClockwiseFromTheTopRight) {
  textureTable.slots[TEX_SMOKE] = 7;
  drawScreenQuad(10, 20, 110, 70, 0x80, TEX_SMOKE, 0.125f, 0.25f, 0.75f, 0.875f);
  ASSERT_EQ(describeCalls(calls()), (std::vector<std::string>{"texture 7", "draw 6 x2 fvf 0x0"}));
  const GfxCall& draw = calls()[1];
  EXPECT_EQ(draw.c, 28u);
  ASSERT_EQ(draw.vertexSize, 4u * 28u);
  const VertexScreen* v = log().vertices<VertexScreen>(draw);
  // Rows are x, y, u, v in fan order: top right, bottom right, bottom left, top left. All four
  // texture coordinates differ, so a swapped pair shows up.
  const float expected[4][4] = {
      {110, 20, 0.75f, 0.25f},
      {110, 70, 0.75f, 0.875f},
      {10, 70, 0.125f, 0.875f},
      {10, 20, 0.125f, 0.25f},
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_EQ(v[i].u, expected[i][2]) << i;
    EXPECT_EQ(v[i].v, expected[i][3]) << i;
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    // The alpha argument 0x80 lands in the top byte over white.
    EXPECT_EQ(v[i].color, 0x80FFFFFFu);
  }
}

// -1 and TEXTURE_SLOTS are the nearest indices on either side of the table. Both must set texture
// 0 explicitly, or the quad would keep whatever texture was set before.
TEST_F(HudTest, ScreenQuadOutsideTheTextureTableDrawsUntextured) {
  textureTable.slots[TEX_TITLE] = 5;
  drawScreenQuad(0, 0, 1, 1, 255, -1, 0, 0, 1, 1);
  drawScreenQuad(0, 0, 1, 1, 255, TEXTURE_SLOTS, 0, 0, 1, 1);
  EXPECT_EQ(describeCalls(calls()),
            (std::vector<std::string>{"texture 0", "draw 6 x2 fvf 0x0", "texture 0", "draw 6 x2 fvf 0x0"}));
}

struct PromptCase {
  uint32_t frame;
  // Shown while the remainder is below 6. Taken as signed, 2^31 would leave -8, which is also
  // below 6, and the prompt would wrongly appear.
  bool shown;  // the frame counter is unsigned: 2^31 is 8 modulo 12
};
void PrintTo(const PromptCase& c, std::ostream* os) { *os << "Frame" << c.frame; }

class TitlePromptTest : public HudTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(TitlePromptTest, PictureBlinkingPromptAndBanner) {
  textureTable.slots[TEX_TITLE] = 3;
  gameState.frameCounter = GetParam().frame;
  drawTitleScreen();
  std::vector<std::string> expected = {"format 0x144", "texture 3", "draw 6 x2 fvf 0x144"};
  // The prompt comes between the picture and the banner, so when shown it is the first text, while
  // the banner is the last text either way.
  if (GetParam().shown) expected.push_back("text HIT ENTER KEY");
  expected.push_back("text Version 0.5  (c) kestrelmoor");
  EXPECT_EQ(describeCalls(calls()), expected);

  // With the corners in quad order, the right edge at 800, the bottom at 600 and the lower left
  // texture corner (0, 1) show the picture filling the screen.
  const VertexScreen* v = log().vertices<VertexScreen>(calls()[2]);
  EXPECT_EQ(v[0].x, 800.0f);
  EXPECT_EQ(v[1].y, 600.0f);
  EXPECT_EQ(v[2].u, 0.0f);
  EXPECT_EQ(v[2].v, 1.0f);
  EXPECT_EQ(v[0].color, 0xFFFFFFFFu);

  std::vector<const GfxCall*> t = texts();
  if (GetParam().shown) {
    const GfxCall* prompt = t.front();
    EXPECT_EQ(prompt->b, TEXT_LEFT);
    EXPECT_EQ(prompt->c, 0xFFFFFFFFu);
    EXPECT_EQ((std::vector<int>{prompt->rect.left, prompt->rect.top, prompt->rect.right, prompt->rect.bottom}),
              (std::vector<int>{10, 540, 800, 600}));
  }
  const GfxCall* banner = t.back();
  EXPECT_EQ(banner->b, TEXT_CENTER);
  EXPECT_EQ(banner->c, 0xFFFFFFFFu);
  EXPECT_EQ((std::vector<int>{banner->rect.left, banner->rect.top, banner->rect.right, banner->rect.bottom}),
            (std::vector<int>{0, 570, 800, 600}));
}

// The frames sit on both sides of each change: 5 to 6 hides the prompt, 11 to 12 brings it back.
INSTANTIATE_TEST_SUITE_P(Frames, TitlePromptTest,
                         ::testing::Values(PromptCase{0, true}, PromptCase{5, true}, PromptCase{6, false},
                                           PromptCase{11, false}, PromptCase{12, true}, PromptCase{0x80000000u, false}),
                         [](const auto& info) { return "Frame" + std::to_string(info.param.frame); });

struct HudCase {
  const char* name;
  int fps;
  int deathTotal, deathPending;
  int viewMode, mouseMode;
  int weapon;
  // Indexed by weapon; only the entry of the weapon in hand affects the colour.
  int cooldown[3];
  int playerKind;  // 0: the player's slot is free
  // Expected lines.
  const char* rate;
  const char* deaths;
  const char* modes;
  const char* weaponName;
  // White, with the alpha lowered from 0xFF to 0x8C while the current weapon's cooldown is not
  // zero.
  uint32_t weaponColor;
};
// gtest shows the case by its name.
void PrintTo(const HudCase& c, std::ostream* os) { *os << c.name; }

// The rate is fps against 20, so 10 gives 50% and 1 gives 5%. Between them the cases use view
// modes 0 to 3 and mouse modes 0 to 4, the view's character coming before the comma. With weapon 2
// and cooldowns {9, 9, 0} the name stays bright. A free player slot still gets its weapon line,
// dimmed by its cooldown of 4.
const HudCase HUD_CASES[] = {
    {"FullRate",
     20,
     0,
     0,
     2,
     0,
     0,
     {0, 0, 0},
     6,
     "100%",
     "\x8e\x80\x96\x53\x8e\xd2\x90\x94 0 +0",  // 死亡者数 0 +0
     "\x89\xa1,\x96\xb3",                      // 横,無
     "\x83\x7d\x83\x56\x83\x93\x83\x4b\x83\x93",
     0xFFFFFFFF},  // マシンガン
    {"HalfRateBombCooling",
     10,
     7,
     1,
     0,
     4,
     1,
     {0, 35, 0},
     6,
     "50%",
     "\x8e\x80\x96\x53\x8e\xd2\x90\x94 7 +1",
     "\x8e\xe5,\x8b\x74",  // 主,逆
     "\x94\x9a\x92\x65",
     0x8CFFFFFF},  // 爆弾 dimmed
    {"FirstSecondOtherWeaponCooling",
     1,
     120,
     3,
     3,
     1,
     2,
     {9, 9, 0},
     6,
     "5%",
     "\x8e\x80\x96\x53\x8e\xd2\x90\x94 120 +3",
     "\x8c\xc5,\x95\x81",  // 固,普
     "\x83\x76\x83\x8c\x83\x5b\x83\x93\x83\x67",
     0xFFFFFFFF},  // プレゼント
    {"PlayerSlotFree",
     20,
     1,
     0,
     1,
     2,
     2,
     {0, 0, 4},
     0,
     "100%",
     "\x8e\x80\x96\x53\x8e\xd2\x90\x94 1 +0",
     "\x8f\xe3,\x95\x71",  // 上,敏
     "\x83\x76\x83\x8c\x83\x5b\x83\x93\x83\x67",
     0x8CFFFFFF},
    {"MouseDull",
     0,
     0,
     12,
     2,
     3,
     0,
     {1, 0, 0},
     6,
     "0%",
     "\x8e\x80\x96\x53\x8e\xd2\x90\x94 0 +12",
     "\x89\xa1,\x93\xdd",  // 横,鈍
     "\x83\x7d\x83\x56\x83\x93\x83\x4b\x83\x93",
     0x8CFFFFFF},
};

class HudLinesTest : public HudTest, public ::testing::WithParamInterface<HudCase> {};

TEST_P(HudLinesTest, FourCornerLines) {
  const HudCase& c = GetParam();
  frameClock.fps = c.fps;
  gameState.deathTotal = c.deathTotal;
  gameState.deathPending = c.deathPending;
  gameState.viewMode = c.viewMode;
  gameState.mouseMode = c.mouseMode;
  // A slot other than 0, so the weapon and cooldown must be looked up through playerActor.
  gameState.playerActor = 17;
  Actor& p = actorTable.slots[17];
  p.kind = c.playerKind;
  p.weapon = c.weapon;
  for (int i = 0; i < 3; ++i) p.cooldown[i] = c.cooldown[i];

  drawHud();
  std::vector<const GfxCall*> t = texts();
  // Stops here on a wrong count, since the loop below indexes four texts.
  ASSERT_EQ(t.size(), 4u);
  ASSERT_EQ(calls().size(), 4u);  // texts only
  struct Line {
    const char* text;
    TextRect rect;
    uint32_t format, color;
  };
  // In drawing order: top left, bottom left, top right, bottom right. Right-aligned lines end at
  // 790, the same 10 pixel margin as on the left.
  const Line lines[4] = {
      {c.rate, {10, 10, 800, 600}, TEXT_LEFT, HUD_TEXT_COLOR},
      {c.deaths, {10, 570, 800, 600}, TEXT_LEFT, HUD_TEXT_COLOR},
      {c.modes, {0, 10, 790, 600}, TEXT_RIGHT, HUD_TEXT_COLOR},
      {c.weaponName, {0, 570, 790, 600}, TEXT_RIGHT, c.weaponColor},
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(t[i]->text, lines[i].text) << i;
    EXPECT_EQ(t[i]->a, hudFont);
    EXPECT_EQ(t[i]->b, lines[i].format) << i;
    EXPECT_EQ(t[i]->c, lines[i].color) << i;
    EXPECT_EQ(t[i]->rect.left, lines[i].rect.left) << i;
    EXPECT_EQ(t[i]->rect.top, lines[i].rect.top) << i;
    EXPECT_EQ(t[i]->rect.right, lines[i].rect.right) << i;
    EXPECT_EQ(t[i]->rect.bottom, lines[i].rect.bottom) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(States, HudLinesTest, ::testing::ValuesIn(HUD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HudTest, CentredTextSpansItsLeftAndRightWithItsColour) {
  // Left, right and top are all different, so exchanged arguments would show in the rectangle.
  drawTextCentred("c", 100, 300, 40, 0x12345678);
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_EQ(texts()[0]->rect.left, 100);
  EXPECT_EQ(texts()[0]->rect.right, 300);
  EXPECT_EQ(texts()[0]->rect.top, 40);
  EXPECT_EQ(texts()[0]->c, 0x12345678u);
}

}  // namespace
