// The crowd's cut-out figures through the recording device: the corners and
// texture coordinates of one figure, and the draws and texture changes of
// the three sheets.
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

}  // namespace
