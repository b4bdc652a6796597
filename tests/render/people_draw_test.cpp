// The crowd's cut-out figures through the recording device: the corners and
// texture coordinates of one figure, and the draws and texture changes of
// the three sheets; the part of a picture that can show, measured from its
// pixels at every level, and the trimmed figures built from it.
#include "render/people_draw.h"

#include <cmath>

#include "gfx/matrix.h"
#include "render_fixture.h"

namespace {

using PeopleDraw = RenderTest;

struct Corner {
  float x, y, z, u, v;
};

void expectFigure(const VertexPosTex* got, const Corner (&expected)[FIGURE_VERTICES]) {
  for (int i = 0; i < FIGURE_VERTICES; ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, 1e-5f) << "vertex " << i + 1;
    EXPECT_NEAR(got[i].y, expected[i].y, 1e-5f) << "vertex " << i + 1;
    EXPECT_NEAR(got[i].z, expected[i].z, 1e-5f) << "vertex " << i + 1;
    EXPECT_EQ(got[i].u, expected[i].u) << "vertex " << i + 1;
    EXPECT_EQ(got[i].v, expected[i].v) << "vertex " << i + 1;
  }
}

// Heading 0 faces +z: the right side is +x. The front (left half of the
// sheet) and the back (right half), top row for a kind of sprite half 0.
TEST_F(PeopleDraw, AFigureAtHeadingZeroSpansTwoAcrossAndTwoUp) {
  Actor& a = actorTable.slots[0];
  a.kind = 1;
  a.pos = {3, 1, -2};
  a.yaw = 0;
  VertexPosTex v[FIGURE_VERTICES];
  buildFigure(0, v);
  const Corner expected[FIGURE_VERTICES] = {
      {4, 3, -2, 0.5f, 0}, {2, 3, -2, 0, 0},    {2, 1, -2, 0, 0.5f},    {4, 1, -2, 0.5f, 0.5f},
      {4, 3, -2, 0.5f, 0}, {2, 1, -2, 0, 0.5f}, {4, 1, -2, 0.5f, 0.5f}, {2, 1, -2, 1, 0.5f},
      {2, 3, -2, 1, 0},    {4, 3, -2, 0.5f, 0}, {4, 1, -2, 0.5f, 0.5f}, {2, 3, -2, 1, 0},
  };
  expectFigure(v, expected);
}

// Kind 2 uses the bottom row of its sheet; facing +x its right side is -z.
TEST_F(PeopleDraw, ABottomRowKindTurnedAQuarterFacingX) {
  Actor& a = actorTable.slots[7];
  a.kind = 2;
  a.pos = {-5, 0.5f, 10};
  a.yaw = 1.5707963f;
  VertexPosTex v[FIGURE_VERTICES];
  buildFigure(7, v);
  const Corner expected[FIGURE_VERTICES] = {
      {-5, 2.5f, 9, 0.5f, 0.5f}, {-5, 2.5f, 11, 0, 0.5f},   {-5, 0.5f, 11, 0, 1},   {-5, 0.5f, 9, 0.5f, 1},
      {-5, 2.5f, 9, 0.5f, 0.5f}, {-5, 0.5f, 11, 0, 1},      {-5, 0.5f, 9, 0.5f, 1}, {-5, 0.5f, 11, 1, 1},
      {-5, 2.5f, 11, 1, 0.5f},   {-5, 2.5f, 9, 0.5f, 0.5f}, {-5, 0.5f, 9, 0.5f, 1}, {-5, 2.5f, 11, 1, 0.5f},
  };
  expectFigure(v, expected);
}

struct SheetCase {
  const char* name;
  int32_t kinds[8];                // slots 0 to 7; 0 free (with a stale record)
  TextureId sheets[3];             // textureTable slots 1 to 3
  std::vector<std::string> calls;  // after the world transform and the format
  std::vector<std::vector<int>> slotsPerDraw;
};
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

const SheetCase SHEET_CASES[] = {
    {"ThreeSheetsInOrderFiguresInSlotOrder",
     {6, 1, 3, 2, 0, 5, 4, 1},
     {11, 12, 13},
     {"texture 11", "draw 4 x12 fvf 0x102", "texture 12", "draw 4 x8 fvf 0x102", "texture 13", "draw 4 x8 fvf 0x102"},
     {{1, 3, 7}, {2, 6}, {0, 5}}},
    {"ASheetWithoutFiguresHasNoDrawAndNoTextureChange",
     {6, 1, 0, 2, 0, 0, 0, 0},
     {11, 12, 13},
     {"texture 11", "draw 4 x8 fvf 0x102", "texture 13", "draw 4 x4 fvf 0x102"},
     {{1, 3}, {0}}},
    {"AnEmptySheetSlotDrawsUntextured",
     {0, 0, 4, 0, 0, 0, 0, 3},
     {11, 0, 13},
     {"texture 0", "draw 4 x8 fvf 0x102"},
     {{2, 7}}},
    {"NobodyNoDraws", {0, 0, 0, 0, 0, 0, 0, 0}, {11, 12, 13}, {}, {}},
};

class PeopleSheets : public PeopleDraw, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(PeopleSheets, Case) {
  const SheetCase& c = GetParam();
  for (int slot = 0; slot < 8; ++slot) {
    Actor& a = actorTable.slots[slot];
    a.kind = c.kinds[slot];
    a.pos = {static_cast<float>(slot) * 10, 0, 0};
    a.yaw = 0;
  }
  for (int t = 0; t < 3; ++t) textureTable.slots[TEX_PASSERBY1 + t] = c.sheets[t];
  drawPeople();

  std::vector<std::string> lines = describeCalls(calls());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "transform 256");
  EXPECT_EQ(lines[1], "format 0x102");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.calls);
  const Mat4 identity = matrixIdentity();
  EXPECT_EQ(std::memcmp(&calls()[0].matrix, &identity, sizeof identity), 0);

  // Each draw holds its sheet's figures in slot order: a figure's first
  // corner is 1 to the right of its feet.
  const std::vector<const GfxCall*> draws = callsOfKind(calls(), CALL_DRAW_PRIMITIVE_UP);
  ASSERT_EQ(draws.size(), c.slotsPerDraw.size());
  for (size_t d = 0; d < draws.size(); ++d) {
    EXPECT_EQ(draws[d]->c, sizeof(VertexPosTex));
    const VertexPosTex* v = log().vertices<VertexPosTex>(*draws[d]);
    for (size_t k = 0; k < c.slotsPerDraw[d].size(); ++k)
      EXPECT_NEAR(v[k * FIGURE_VERTICES].x, c.slotsPerDraw[d][k] * 10 + 1, 1e-5f) << "draw " << d << " figure " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Render, PeopleSheets, ::testing::ValuesIn(SHEET_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A full table of one sheet: 500 figures in one draw of 2000 triangles from
// the fixed storage.
TEST_F(PeopleDraw, AFullTableOfOneSheetIsOneDraw) {
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
    actorTable.slots[slot].kind = 3;
    actorTable.slots[slot].pos = {0, static_cast<float>(slot), 0};
  }
  textureTable.slots[TEX_PASSERBY2] = 12;
  drawPeople();
  const std::vector<const GfxCall*> draws = callsOfKind(calls(), CALL_DRAW_PRIMITIVE_UP);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->b, 2000u);
  ASSERT_EQ(draws[0]->vertexSize, 6000u * sizeof(VertexPosTex));
  const VertexPosTex* v = log().vertices<VertexPosTex>(*draws[0]);
  EXPECT_EQ(v[499 * FIGURE_VERTICES + 3].y, 499.0f);  // the last figure's bottom corner
}

// A 16 by 16 sheet, transparent but for the texels given, with `levels`
// levels box-filtered down as the loader makes them.
struct Texel {
  int x, y;
  uint32_t argb;
};
Image sheetWith(const std::vector<Texel>& texels, uint32_t levels) {
  Image img;
  img.levels.resize(1);
  img.levels[0].width = img.levels[0].height = 16;
  img.levels[0].argb.assign(256, 0x00FFFFFFu);
  for (const Texel& t : texels) img.levels[0].argb[static_cast<size_t>(t.y) * 16 + t.x] = t.argb;
  buildMipChain(img, levels);
  return img;
}

constexpr float S = 1.0f / 16;  // one texel of level 0
constexpr UvRect FRONT_TOP = {0, 0, 0.5f, 0.5f}, BACK_TOP = {0.5f, 0, 1, 0.5f};
constexpr UvRect FRONT_BOTTOM = {0, 0.5f, 0.5f, 1};

struct PartCase {
  const char* name;
  std::vector<Texel> texels;
  uint32_t levels;
  UvRect region;
  std::vector<UvRect> expected;
};
void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }

// Texel i of a level w wide is read by samples at u in [(i - 1/2) / w, (i + 3/2) / w);
// half a texel of level 0 is added on each side and the region bounds it.
const PartCase PART_CASES[] = {
    {"OneTexelOneLevelIsItsReachAndAHalfTexel", {{5, 3, 0xFF102030u}}, 1, FRONT_TOP, {{4 * S, 2 * S, 7 * S, 5 * S}}},
    {"AnAlphaOfOneCountsAsShowing", {{5, 3, 0x01102030u}}, 1, FRONT_TOP, {{4 * S, 2 * S, 7 * S, 5 * S}}},
    // Level 1 (8 wide) holds it in texel (2, 1), level 2 (4 wide) in texel
    // (1, 0), whose reach is u 0.5/4 to 2.5/4 and v up to 1.5/4: the coarse
    // levels reach furthest.
    {"TheCoarserLevelsReachFurther", {{5, 3, 0xFF102030u}}, 3, FRONT_TOP, {{1.5f * S, 0, 8 * S, 6.5f * S}}},
    // An opaque texel at the front's right edge is read by samples just
    // inside the back picture.
    {"AnEdgeTexelBleedsIntoTheNeighbour", {{7, 3, 0xFF102030u}}, 1, BACK_TOP, {{8 * S, 2 * S, 9 * S, 5 * S}}},
    // The sampler repeats: the back's right edge is read at the front's left.
    {"TheSheetWrapsRound", {{15, 3, 0xFF102030u}}, 1, FRONT_TOP, {{0, 2 * S, 1 * S, 5 * S}}},
    {"ABottomRowTexelIsNotInTheTopRow", {{5, 12, 0xFF102030u}}, 1, FRONT_TOP, {}},
    {"ItShowsInItsOwnRow", {{5, 12, 0xFF102030u}}, 1, FRONT_BOTTOM, {{4 * S, 11 * S, 7 * S, 14 * S}}},
    // Reaches that meet once widened are one rectangle over both.
    {"RowsThatMeetAreOneBox", {{2, 2, 0xFF102030u}, {6, 5, 0x80102030u}}, 1, FRONT_TOP, {{1 * S, 1 * S, 8 * S, 7 * S}}},
    {"RowsApartAreTwoBoxesEachAsWideAsItsRows",
     {{2, 1, 0xFF102030u}, {6, 6, 0xFF102030u}},
     1,
     FRONT_TOP,
     {{1 * S, 0, 4 * S, 3 * S}, {5 * S, 5 * S, 8 * S, 8 * S}}},
    // Over the whole left column: runs at rows 0, 4, 8 and 13, the last
    // joined by the top row read again past the bottom edge; the closest two
    // (the first pair, of the gaps 1, 1 and 2) are joined.
    {"TheClosestRunsAreJoinedToThree",
     {{1, 0, 0xFF102030u}, {3, 4, 0xFF102030u}, {5, 8, 0xFF102030u}, {2, 13, 0xFF102030u}},
     1,
     {0, 0, 0.5f, 1},
     {{0, 0, 5 * S, 6 * S}, {4 * S, 7 * S, 7 * S, 10 * S}, {0, 12 * S, 4 * S, 1}}},
    {"NothingShowingHasNoBox", {}, 3, BACK_TOP, {}},
};

class ShowingPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(ShowingPart, Case) {
  const PartCase& c = GetParam();
  const PicturePart got = showingPart(sheetWith(c.texels, c.levels), c.region);
  ASSERT_EQ(got.count, static_cast<int>(c.expected.size()));
  for (int b = 0; b < got.count; ++b) {
    EXPECT_FLOAT_EQ(got.boxes[b].u0, c.expected[b].u0) << "box " << b;
    EXPECT_FLOAT_EQ(got.boxes[b].v0, c.expected[b].v0) << "box " << b;
    EXPECT_FLOAT_EQ(got.boxes[b].u1, c.expected[b].u1) << "box " << b;
    EXPECT_FLOAT_EQ(got.boxes[b].v1, c.expected[b].v1) << "box " << b;
  }
}

INSTANTIATE_TEST_SUITE_P(Render, ShowingPart, ::testing::ValuesIn(PART_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Levels that do not halve in turn (as a damaged file may carry) are not
// measured: the whole region may show.
TEST(ShowingPartOfAnOddImage, LevelsThatDoNotHalveGiveTheWholeRegion) {
  Image img = sheetWith({{5, 3, 0xFF102030u}}, 2);
  img.levels[1].width = 7;
  for (const Image& odd : {img, Image{}}) {
    const PicturePart got = showingPart(odd, FRONT_TOP);
    ASSERT_EQ(got.count, 1);
    EXPECT_EQ(got.boxes[0].u0, 0.0f);
    EXPECT_EQ(got.boxes[0].v0, 0.0f);
    EXPECT_EQ(got.boxes[0].u1, 0.5f);
    EXPECT_EQ(got.boxes[0].v1, 0.5f);
  }
}

// A measured sheet trims both sides of its figures to the parts that show,
// each corner where that texture coordinate lay on the whole quad; with
// trimming off, or once the sheet's slot holds another texture, the figures
// are whole again.
class TrimmedFigure : public PeopleDraw {
 protected:
  void TearDown() override {
    forgetSheetMeasures();
    setFigureTrimming(1);
    PeopleDraw::TearDown();
  }
};

TEST_F(TrimmedFigure, EachSideIsThePartsThatShowAtTheirPlaceOnTheQuad) {
  // Sheet 1's front top picture shows two runs of rows (texels 4, 2 and
  // 6, 7), its back top picture one (texels 9, 0 and 10, 1); 16 by 16, one level.
  const Image img = sheetWith({{4, 2, 0xFFFFFFFFu}, {6, 7, 0xFFFFFFFFu}, {9, 0, 0xFFFFFFFFu}, {10, 1, 0xFFFFFFFFu}}, 1);
  textureTable.slots[TEX_PASSERBY1] = 21;
  measureSheet(1, img, 21);
  Actor& a = actorTable.slots[0];
  a.kind = 1;
  a.pos = {3, 1, -2};
  a.yaw = 0;
  VertexPosTex v[FIGURE_MAX_VERTICES];
  ASSERT_EQ(buildFigure(0, v), 18);
  // The front's u runs from x 2 (u 0) to x 4 (u 0.5), x = 2 + 4u; its v from
  // y 3 (v 0) down to y 1 (v 0.5), y = 3 - 4v. Box one: u 3/16..6/16,
  // v 1/16..4/16; box two: u 5/16..8/16, v 6/16..8/16. The back's u runs from
  // x 4 (u 0.5) to x 2 (u 1): u 8/16..12/16 is x 4..3; v 0..3/16 is y 3..2.25.
  const Corner expected[18] = {
      {3.5f, 2.75f, -2, 6 * S, 1 * S}, {2.75f, 2.75f, -2, 3 * S, 1 * S},
      {2.75f, 2, -2, 3 * S, 4 * S},    {3.5f, 2, -2, 6 * S, 4 * S},
      {3.5f, 2.75f, -2, 6 * S, 1 * S}, {2.75f, 2, -2, 3 * S, 4 * S},
      {4, 1.5f, -2, 8 * S, 6 * S},     {3.25f, 1.5f, -2, 5 * S, 6 * S},
      {3.25f, 1, -2, 5 * S, 8 * S},    {4, 1, -2, 8 * S, 8 * S},
      {4, 1.5f, -2, 8 * S, 6 * S},     {3.25f, 1, -2, 5 * S, 8 * S},
      {4, 2.25f, -2, 8 * S, 3 * S},    {3, 2.25f, -2, 12 * S, 3 * S},
      {3, 3, -2, 12 * S, 0},           {4, 3, -2, 8 * S, 0},
      {4, 2.25f, -2, 8 * S, 3 * S},    {3, 3, -2, 12 * S, 0},
  };
  for (int i = 0; i < 18; ++i) {
    EXPECT_NEAR(v[i].x, expected[i].x, 1e-5f) << "vertex " << i + 1;
    EXPECT_NEAR(v[i].y, expected[i].y, 1e-5f) << "vertex " << i + 1;
    EXPECT_NEAR(v[i].z, expected[i].z, 1e-5f) << "vertex " << i + 1;
    EXPECT_FLOAT_EQ(v[i].u, expected[i].u) << "vertex " << i + 1;
    EXPECT_FLOAT_EQ(v[i].v, expected[i].v) << "vertex " << i + 1;
  }

  // Drawn, two figures of the sheet are one draw of their 12 triangles.
  actorTable.slots[3] = a;
  drawPeople();
  const std::vector<const GfxCall*> draws = callsOfKind(calls(), CALL_DRAW_PRIMITIVE_UP);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->b, 12u);
}

TEST_F(TrimmedFigure, WholeWhenOffOrWhenTheSlotHoldsAnotherTextureOrForAnotherSheet) {
  const Image img = sheetWith({{5, 3, 0xFFFFFFFFu}}, 1);
  const Corner whole[FIGURE_VERTICES] = {
      {4, 3, -2, 0.5f, 0}, {2, 3, -2, 0, 0},    {2, 1, -2, 0, 0.5f},    {4, 1, -2, 0.5f, 0.5f},
      {4, 3, -2, 0.5f, 0}, {2, 1, -2, 0, 0.5f}, {4, 1, -2, 0.5f, 0.5f}, {2, 1, -2, 1, 0.5f},
      {2, 3, -2, 1, 0},    {4, 3, -2, 0.5f, 0}, {4, 1, -2, 0.5f, 0.5f}, {2, 3, -2, 1, 0},
  };
  Actor& a = actorTable.slots[0];
  a.kind = 1;
  a.pos = {3, 1, -2};
  a.yaw = 0;
  textureTable.slots[TEX_PASSERBY1] = 21;
  measureSheet(1, img, 21);
  VertexPosTex v[FIGURE_MAX_VERTICES];
  buildFigure(0, v);
  EXPECT_NE(v[0].u, 0.5f);  // trimmed while measured and on

  setFigureTrimming(0);
  EXPECT_EQ(buildFigure(0, v), FIGURE_VERTICES);
  expectFigure(v, whole);
  setFigureTrimming(1);

  textureTable.slots[TEX_PASSERBY1] = 22;
  EXPECT_EQ(buildFigure(0, v), FIGURE_VERTICES);
  expectFigure(v, whole);

  // Forgotten, with another sheet measured instead.
  textureTable.slots[TEX_PASSERBY1] = 21;
  forgetSheetMeasures();
  measureSheet(2, img, 21);
  EXPECT_EQ(buildFigure(0, v), FIGURE_VERTICES);
  expectFigure(v, whole);
}

// A side whose picture has nothing that can show has no triangles; a sheet
// whose figures show nothing at all has no draw and no texture change.
TEST_F(TrimmedFigure, APictureWithNothingShowingHasNoTriangles) {
  textureTable.slots[TEX_PASSERBY1] = 21;
  measureSheet(1, sheetWith({{5, 3, 0xFFFFFFFFu}}, 1), 21);  // the front top only
  textureTable.slots[TEX_PASSERBY2] = 22;
  measureSheet(2, sheetWith({}, 3), 22);
  Actor& a = actorTable.slots[0];
  a.kind = 1;
  a.pos = {3, 1, -2};
  a.yaw = 0.7f;
  VertexPosTex v[FIGURE_MAX_VERTICES];
  ASSERT_EQ(buildFigure(0, v), 6);
  EXPECT_GT(std::hypot(v[0].x - v[1].x, v[0].z - v[1].z), 0.7f);  // 3/8 of the width of 2
  actorTable.slots[1] = a;
  actorTable.slots[1].kind = 3;  // sheet 2
  drawPeople();
  EXPECT_EQ(describeCalls(calls()),
            (std::vector<std::string>{"transform 256", "format 0x102", "texture 21", "draw 4 x2 fvf 0x102"}));
}

}  // namespace
