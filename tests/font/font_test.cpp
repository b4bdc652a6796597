// The head-up font: face lookup and fallback, the atlas, Shift-JIS decoding and
// text layout. No display is needed: fontconfig, SDL2_ttf and iconv only.
#include "gfx/font.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tests/skip.h"

// Counts every operator new while `countNew` is set, to show layout never allocates.
// gcc takes the malloc/free pairs below for mismatched new/delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
static std::atomic<bool> countNew{false};
static std::atomic<int> newCount{0};

void* operator new(std::size_t size) {
  if (countNew) ++newCount;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const char MS_GOTHIC[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

// The texts the game draws, in Shift-JIS, as the title screen and the head-up
// display format them.
const char* const DRAWN_TEXTS[] = {
    "HIT ENTER KEY",
    "Version 0.5 (c) 2026",
    "100%",
    "\x8e\x80\x96\x53\x8e\xd2\x90\x94 1234567890 +89",  // 死亡者数 1234567890 +89
    "\x8e\xe5,\x96\xb3",                                // 主,無
    "\x8f\xe3,\x95\x81",                                // 上,普
    "\x89\xa1,\x95\x71",                                // 横,敏
    "\x8c\xc5,\x93\xdd",                                // 固,鈍
    "\x8e\xe5,\x8b\x74",                                // 主,逆
    "\x83\x7d\x83\x56\x83\x93\x83\x4b\x83\x93",         // マシンガン
    "\x94\x9a\x92\x65",                                 // 爆弾
    "\x83\x76\x83\x8c\x83\x5b\x83\x93\x83\x67",         // プレゼント
};

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    atlas = new FontAtlas;
    built = buildFontAtlas(MS_GOTHIC, 20, *atlas);
  }
  static void TearDownTestSuite() { delete atlas; }
  void SetUp() override { ASSERT_TRUE(built) << "no Japanese face found through fontconfig"; }

  static const FontGlyph& glyph(uint32_t c) {
    const FontGlyph* g = findFontGlyph(*atlas, c);
    EXPECT_NE(g, nullptr) << "U+" << std::hex << c;
    static const FontGlyph none{};
    return g ? *g : none;
  }
  static uint8_t alphaAt(int x, int y) {
    const ImageLevel& l = atlas->image.levels[0];
    return static_cast<uint8_t>(l.argb[static_cast<size_t>(y) * l.width + x] >> 24);
  }

  static FontAtlas* atlas;
  static int built;
};
FontAtlas* FontTest::atlas = nullptr;
int FontTest::built = 0;

std::vector<uint32_t> decode(const char* sjis) {
  uint32_t out[FONT_MAX_TEXT];
  int n = decodeShiftJis(sjis, out, FONT_MAX_TEXT);
  return std::vector<uint32_t>(out, out + n);
}

// A family fontconfig lists that is not the fallback family and needs no more
// than ASCII to name, so it can be asked for as it stands: the proportional
// face of the package the fallback comes from where it is installed (the same
// on every machine scripts/deps sets up), else the first such family.
std::string otherInstalledFamily(const char* notThis) {
  std::string found;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  for (int i = 0; set && i < set->nfont && found != "IPAPGothic"; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch) continue;
    std::string family(reinterpret_cast<const char*>(name));
    bool ascii = true;
    for (unsigned char c : family) ascii = ascii && c >= 0x20 && c < 0x7F;
    if (ascii && family != notThis && (found.empty() || family == "IPAPGothic")) found = family;
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// ---------------------------------------------------------------- face lookup

TEST_F(FontTest, MissingFacesFallBackToTheSameJapaneseMonospaceFace) {
  // The machine has no face of the requested name, so both fall back.
  FontAtlas other;
  ASSERT_TRUE(buildFontAtlas("Kestrelmoor No Such Face", 20, other));
  EXPECT_STRNE(atlas->familyName, "");
  EXPECT_STREQ(other.familyName, atlas->familyName);
  EXPECT_STRNE(atlas->familyName, "\xef\xbc\xad\xef\xbc\xb3 \xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf");
  // A Japanese face: the kanji and kana of the game are there, full width,
  // beside half-width ASCII.
  for (uint32_t c : {0x6B7Bu, 0x30DEu, 0x7206u}) EXPECT_EQ(glyph(c).advance, 20) << std::hex << c;
  for (uint32_t c : {'A' + 0u, '0' + 0u, '%' + 0u, ' ' + 0u}) EXPECT_EQ(glyph(c).advance, 10) << char(c);
}

TEST_F(FontTest, AnInstalledFamilyIsUsedAsAsked) {
  std::string family = otherInstalledFamily(atlas->familyName);
  if (family.empty()) KM_SKIP("only one family installed");
  FontAtlas other;
  ASSERT_TRUE(buildFontAtlas(family.c_str(), 20, other));
  EXPECT_EQ(std::string(other.familyName), family);
}

TEST_F(FontTest, TheFallbackFamilyNamedInShiftJisIsFound) {
  // Ask for the fallback face by its Japanese name: found as itself.
  FontAtlas other;
  ASSERT_TRUE(buildFontAtlas("IPA\x83\x53\x83\x56\x83\x62\x83\x4e", 20, other));  // IPAゴシック
  if (std::string(atlas->familyName) != "IPAGothic") KM_SKIP("fallback is " << atlas->familyName);
  EXPECT_STREQ(other.familyName, "IPAGothic");
}

TEST(FontBuild, RejectsAZeroHeight) {
  FontAtlas atlas;
  EXPECT_FALSE(buildFontAtlas(MS_GOTHIC, 0, atlas));
  EXPECT_TRUE(atlas.image.levels.empty());
  EXPECT_EQ(atlas.glyphCount, 0);
}

// ---------------------------------------------------------------- the atlas

TEST_F(FontTest, LinesAreTwentyPixelsAndTheInkFillsThem) {
  EXPECT_EQ(atlas->cellHeight, 20);
  EXPECT_GT(atlas->pointSize, 0);
  int top = 99, bottom = -1;
  for (int i = 0; i < atlas->glyphCount; ++i) {
    const FontGlyph& g = atlas->glyphs[i];
    if (g.h == 0) continue;
    EXPECT_GE(g.offsetY, 0) << std::hex << g.codepoint;
    EXPECT_LE(g.offsetY + g.h, 20) << std::hex << g.codepoint;
    top = std::min<int>(top, g.offsetY);
    bottom = std::max<int>(bottom, g.offsetY + g.h);
  }
  // A face rendered too small for its line would leave rows unused.
  EXPECT_LE(top, 1);
  EXPECT_GE(bottom, 19);
  EXPECT_GE(glyph(0x4E3B).h, 15);  // 主 nearly fills the line
}

TEST_F(FontTest, EveryCharacterOfTheDrawnTextsIsInTheAtlas) {
  for (const char* text : DRAWN_TEXTS)
    for (uint32_t c : decode(text)) EXPECT_NE(findFontGlyph(*atlas, c), nullptr) << text << " U+" << std::hex << c;
  for (uint32_t c = 0x20; c <= 0x7E; ++c) EXPECT_NE(findFontGlyph(*atlas, c), nullptr) << char(c);
  EXPECT_EQ(findFontGlyph(*atlas, 0x2605), nullptr);  // ★ is not drawn by the game
}

TEST_F(FontTest, AtlasIsWhiteCoverageWithClearBordersAndSortedCells) {
  const ImageLevel& level = atlas->image.levels.at(0);
  ASSERT_EQ(atlas->image.levels.size(), 1u);
  ASSERT_EQ(level.argb.size(), size_t(level.width) * level.height);
  int opaque = 0;
  for (uint32_t p : level.argb) {
    ASSERT_EQ(p & 0x00FFFFFFu, 0x00FFFFFFu);
    opaque += (p >> 24) == 0xFF;
  }
  EXPECT_GT(opaque, 500);
  for (int i = 0; i < atlas->glyphCount; ++i) {
    const FontGlyph& g = atlas->glyphs[i];
    if (i > 0) {
      ASSERT_LT(atlas->glyphs[i - 1].codepoint, g.codepoint);
    }
    if (g.w == 0) continue;
    ASSERT_GE(g.x, 1);
    ASSERT_GE(g.y, 1);
    ASSERT_LT(g.x + g.w, int(level.width));
    ASSERT_LT(g.y + g.h, int(level.height));
    // Linear filtering at a cell's edge must read nothing of its neighbours.
    int ink = 0;
    for (int x = g.x - 1; x <= g.x + g.w; ++x) ink += alphaAt(x, g.y - 1) + alphaAt(x, g.y + g.h);
    for (int y = g.y; y < g.y + g.h; ++y) ink += alphaAt(g.x - 1, y) + alphaAt(g.x + g.w, y);
    EXPECT_EQ(ink, 0) << std::hex << g.codepoint;
    // The cropped cell holds ink on each of its four edges.
    int edges[4] = {};
    for (int x = g.x; x < g.x + g.w; ++x) edges[0] += alphaAt(x, g.y), edges[1] += alphaAt(x, g.y + g.h - 1);
    for (int y = g.y; y < g.y + g.h; ++y) edges[2] += alphaAt(g.x, y), edges[3] += alphaAt(g.x + g.w - 1, y);
    for (int e : edges) EXPECT_GT(e, 0) << std::hex << g.codepoint;
  }
  EXPECT_EQ(glyph(' ').w, 0);  // a blank advances without a quad
}

// ---------------------------------------------------------------- Shift-JIS

struct DecodeCase {
  const char* name;
  const char* sjis;
  std::vector<uint32_t> expected;
};

TEST(ShiftJis, DecodesTheGameTexts) {
  const DecodeCase cases[] = {
      {"ascii", "HIT ENTER KEY", {'H', 'I', 'T', ' ', 'E', 'N', 'T', 'E', 'R', ' ', 'K', 'E', 'Y'}},
      {"percent", "100%", {'1', '0', '0', '%'}},
      {"deaths",
       "\x8e\x80\x96\x53\x8e\xd2\x90\x94 12 +3",
       {0x6B7B, 0x4EA1, 0x8005, 0x6570, ' ', '1', '2', ' ', '+', '3'}},
      {"machine gun", "\x83\x7d\x83\x56\x83\x93\x83\x4b\x83\x93", {0x30DE, 0x30B7, 0x30F3, 0x30AC, 0x30F3}},
      {"bomb", "\x94\x9a\x92\x65", {0x7206, 0x5F3E}},
      {"present", "\x83\x76\x83\x8c\x83\x5b\x83\x93\x83\x67", {0x30D7, 0x30EC, 0x30BC, 0x30F3, 0x30C8}},
      {"view labels", "\x8e\xe5\x8f\xe3\x89\xa1\x8c\xc5", {0x4E3B, 0x4E0A, 0x6A2A, 0x56FA}},
      {"mouse labels",
       "\x96\xb3,\x95\x81,\x95\x71,\x93\xdd,\x8b\x74",
       {0x7121, ',', 0x666E, ',', 0x654F, ',', 0x920D, ',', 0x9006}},
      {"face name", MS_GOTHIC, {0xFF2D, 0xFF33, ' ', 0x30B4, 0x30B7, 0x30C3, 0x30AF}},
      // Code page 932 keeps 0x5C and 0x7E as the ASCII backslash and tilde.
      {"backslash and tilde", "a\\b~", {'a', '\\', 'b', '~'}},
      {"half-width kana", "\xb1", {0xFF71}},
      {"empty", "", {}},
      // Bytes no character starts with are dropped; the rest decodes.
      {"stray byte",
       "A\x80"
       "B",
       {'A', 'B'}},
      {"lead byte before a blank", "A\x81 B", {'A', ' ', 'B'}},
      {"text ends inside a character", "AB\x8e", {'A', 'B'}},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(decode(c.sjis), c.expected) << c.name;
}

TEST(ShiftJis, StopsAtTheOutputSize) {
  uint32_t out[4] = {0, 0, 0, 0xDEADBEEF};
  EXPECT_EQ(decodeShiftJis("\x8e\x80\x96\x53\x8e\xd2\x90\x94", out, 3), 3);  // 死亡者数
  EXPECT_EQ(out[0], 0x6B7Bu);
  EXPECT_EQ(out[2], 0x8005u);
  EXPECT_EQ(out[3], 0xDEADBEEFu);
  EXPECT_EQ(decodeShiftJis(nullptr, out, 4), 0);
  EXPECT_EQ(decodeShiftJis("A", out, 0), 0);
  // A fresh text after a cut-off one decodes from its own start.
  EXPECT_EQ(decodeShiftJis("AB", out, 4), 2);
  EXPECT_EQ(out[0], uint32_t('A'));
}

// ---------------------------------------------------------------- layout

struct Quad {
  float l, t, r, b, u0, v0, u1, v1;
  uint32_t color;
};

std::vector<Quad> layout(const FontAtlas& atlas, const char* text, TextRect rect, uint32_t format,
                         uint32_t argb = 0xDCFFFFFF) {
  VertexScreen v[FONT_MAX_QUADS * 4];
  int n = layoutText(atlas, text, rect, format, argb, v, FONT_MAX_QUADS);
  std::vector<Quad> quads;
  for (int i = 0; i < n; ++i) {
    const VertexScreen* q = v + i * 4;
    // Corner order: right top, right bottom, left bottom, left top.
    EXPECT_EQ(q[0].x, q[1].x);
    EXPECT_EQ(q[2].x, q[3].x);
    EXPECT_EQ(q[0].y, q[3].y);
    EXPECT_EQ(q[1].y, q[2].y);
    EXPECT_LT(q[3].x, q[0].x);
    EXPECT_LT(q[0].y, q[1].y);
    EXPECT_EQ(q[0].u, q[1].u);
    EXPECT_EQ(q[3].v, q[0].v);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(q[k].z, 0.0f);
      EXPECT_EQ(q[k].rhw, 1.0f);
      EXPECT_EQ(q[k].color, q[0].color);
    }
    quads.push_back({q[3].x, q[3].y, q[1].x, q[1].y, q[3].u, q[3].v, q[1].u, q[1].v, q[0].color});
  }
  return quads;
}

// The pen position of the first character of a one-line text.
float penOf(const Quad& first, const FontGlyph& g) { return first.l - g.offsetX; }

TEST_F(FontTest, LeftRightAndCentredAlignment) {
  const char* deaths = "\x8e\x80\x96\x53\x8e\xd2\x90\x94 12 +3";  // 死亡者数 12 +3: 4 full, 6 half width
  const FontGlyph& first = glyph(0x6B7B);
  const FontGlyph& last = glyph('3');
  const float width = 4 * 20 + 6 * 10;
  struct Case {
    const char* name;
    TextRect rect;
    uint32_t format;
    float pen;
  } cases[] = {
      {"left at x", {10, 570, 800, 600}, TEXT_LEFT, 10},
      {"right edge at x", {0, 570, 790, 600}, TEXT_RIGHT, 790 - width},
      {"centred across the window", {0, 570, 800, 600}, TEXT_CENTER, (800 - width) / 2},
      {"centred in an odd span", {100, 570, 301, 600}, TEXT_CENTER, 100 + 30},  // (201 - 140) / 2 rounded down
  };
  for (const Case& c : cases) {
    std::vector<Quad> q = layout(*atlas, deaths, c.rect, c.format);
    ASSERT_EQ(q.size(), 8u) << c.name;  // ten characters, the two blanks draw nothing
    EXPECT_EQ(penOf(q[0], first), c.pen) << c.name;
    EXPECT_EQ(q.back().r, c.pen + width - last.advance + last.offsetX + last.w) << c.name;
    for (const Quad& k : q) {
      EXPECT_GE(k.t, 570.0f) << c.name;  // top-aligned
      EXPECT_LE(k.b, 590.0f) << c.name;
      EXPECT_EQ(k.color, 0xDCFFFFFFu);
    }
  }
}

TEST_F(FontTest, QuadsSampleTheirOwnCells) {
  std::vector<Quad> q = layout(*atlas, "\x94\x9a", {0, 0, 800, 600}, TEXT_LEFT, 0x8CFFFFFF);  // 爆
  ASSERT_EQ(q.size(), 1u);
  const FontGlyph& g = glyph(0x7206);
  const float w = float(atlas->image.width()), h = float(atlas->image.height());
  EXPECT_FLOAT_EQ(q[0].u0 * w, g.x);
  EXPECT_FLOAT_EQ(q[0].v0 * h, g.y);
  EXPECT_FLOAT_EQ(q[0].u1 * w, g.x + g.w);
  EXPECT_FLOAT_EQ(q[0].v1 * h, g.y + g.h);
  EXPECT_EQ(q[0].r - q[0].l, g.w);  // one texel to one pixel
  EXPECT_EQ(q[0].b - q[0].t, g.h);
  EXPECT_EQ(q[0].t, g.offsetY);
  EXPECT_EQ(q[0].color, 0x8CFFFFFFu);
}

TEST_F(FontTest, UnknownCharactersAreSkippedWithoutAGap) {
  std::vector<Quad> plain = layout(*atlas, "AB", {10, 10, 800, 600}, TEXT_LEFT);
  const char* withUnknown[] = {
      "A\x81\x9a"
      "B",  // ★ is not in the atlas
      "A\x80"
      "B",  // nor is a stray byte
      "A\t\x81\x9a"
      "B"};
  for (const char* text : withUnknown) {
    std::vector<Quad> q = layout(*atlas, text, {10, 10, 800, 600}, TEXT_LEFT);
    ASSERT_EQ(q.size(), 2u) << text;
    EXPECT_EQ(q[1].l, plain[1].l) << text;
  }
  // Unknown characters take no width from a right-aligned text either.
  std::vector<Quad> right = layout(*atlas,
                                   "A\x81\x9a"
                                   "B",
                                   {0, 10, 790, 600}, TEXT_RIGHT);
  std::vector<Quad> rightPlain = layout(*atlas, "AB", {0, 10, 790, 600}, TEXT_RIGHT);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[0].l, rightPlain[0].l);
}

TEST_F(FontTest, NewlineStartsALineBelowAlignedOnItsOwn) {
  std::vector<Quad> q = layout(*atlas, "AB\nC", {0, 100, 790, 600}, TEXT_RIGHT);
  ASSERT_EQ(q.size(), 3u);
  const FontGlyph& c = glyph('C');
  EXPECT_EQ(q[2].t, 100 + 20 + c.offsetY);
  EXPECT_EQ(penOf(q[2], c), 790 - 10);
  EXPECT_EQ(penOf(q[0], glyph('A')), 790 - 20);
}

TEST_F(FontTest, QuadsAreClippedToTheRectangle) {
  // Two glyph cells from x 785: the first is cut at 790 with its texture cut
  // alike; the second lies wholly outside and is dropped.
  std::vector<Quad> whole = layout(*atlas, "MM", {785, 0, 800, 600}, TEXT_LEFT);
  std::vector<Quad> q = layout(*atlas, "MM", {785, 0, 790, 600}, TEXT_LEFT);
  ASSERT_EQ(whole.size(), 2u);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].l, whole[0].l);
  EXPECT_EQ(q[0].r, 790.0f);
  float texelsPerPixel = (whole[0].u1 - whole[0].u0) / (whole[0].r - whole[0].l);
  EXPECT_FLOAT_EQ(q[0].u1, whole[0].u0 + (790.0f - whole[0].l) * texelsPerPixel);
  EXPECT_EQ(q[0].v1, whole[0].v1);
  EXPECT_TRUE(layout(*atlas, "MM", {785, 0, 800, 5}, TEXT_LEFT).size() <= 2u);
  EXPECT_TRUE(layout(*atlas, "MM", {785, 0, 800, 0}, TEXT_LEFT).empty());
}

TEST_F(FontTest, NeverWritesMoreQuadsThanAllowed) {
  VertexScreen v[3 * 4 + 1];
  v[12].x = -12345.0f;
  EXPECT_EQ(layoutText(*atlas, "HIT ENTER KEY", {10, 540, 800, 600}, TEXT_LEFT, ~0u, v, 3), 3);
  EXPECT_EQ(v[12].x, -12345.0f);
  EXPECT_EQ(layoutText(*atlas, "HIT", {10, 540, 800, 600}, TEXT_LEFT, ~0u, nullptr, 3), 0);
  FontAtlas empty;
  EXPECT_EQ(layoutText(empty, "HIT", {10, 540, 800, 600}, TEXT_LEFT, ~0u, v, 3), 0);
}

TEST_F(FontTest, LayoutDoesNotAllocate) {
  VertexScreen v[FONT_MAX_QUADS * 4];
  int quads = 0;
  newCount = 0;
  countNew = true;
  int* probe = new int(1);  // shows the counter counts
  int counted = newCount;
  delete probe;
  newCount = 0;
  for (int frame = 0; frame < 20; ++frame)
    for (const char* text : DRAWN_TEXTS) {
      quads += layoutText(*atlas, text, {0, 570, 790, 600}, uint32_t(frame % 3), 0xDCFFFFFF, v, FONT_MAX_QUADS);
      uint32_t cps[64];
      decodeShiftJis(text, cps, 64);
    }
  countNew = false;
  EXPECT_EQ(counted, 1);
  EXPECT_EQ(newCount, 0);
  EXPECT_GT(quads, 0);
}

// The laid-out quads, drawn by sampling the atlas, give the same picture as
// SDL2_ttf rendering the whole line at the same size.
TEST_F(FontTest, LaidOutLineMatchesTheFaceRenderingTheLine) {
  const char* sjis = "\x8e\x80\x96\x53\x8e\xd2\x90\x94 12 +3";
  const char* utf8 = "\xe6\xad\xbb\xe4\xba\xa1\xe8\x80\x85\xe6\x95\xb0 12 +3";  // 死亡者数 12 +3
  std::vector<Quad> q = layout(*atlas, sjis, {0, 0, 400, 20}, TEXT_LEFT);
  std::vector<uint8_t> ours(400 * 20, 0);
  const float w = float(atlas->image.width()), h = float(atlas->image.height());
  for (const Quad& k : q)
    for (int y = int(k.t); y < int(k.b); ++y)
      for (int x = int(k.l); x < int(k.r); ++x)
        ours[y * 400 + x] = alphaAt(int(k.u0 * w) + x - int(k.l), int(k.v0 * h) + y - int(k.t));

  // Reference: the same face file rendered whole.
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(atlas->familyName));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* m = FcFontMatch(nullptr, p, &result);
  FcChar8* file = nullptr;
  ASSERT_EQ(FcPatternGetString(m, FC_FILE, 0, &file), FcResultMatch);
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* font = TTF_OpenFont(reinterpret_cast<const char*>(file), atlas->pointSize);
  ASSERT_NE(font, nullptr);
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, utf8, SDL_Color{255, 255, 255, 255});
  ASSERT_NE(s, nullptr);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  ASSERT_EQ(argb->h, 20);
  int differing = 0, inked = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 400; ++x) {
      uint8_t ref = 0;
      if (x < argb->w)
        ref = uint8_t(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch)[x] >> 24);
      inked += ref > 0;
      differing += std::abs(int(ref) - int(ours[y * 400 + x])) > 2;
    }
  SDL_FreeSurface(argb);
  SDL_FreeSurface(s);
  TTF_CloseFont(font);
  TTF_Quit();
  FcPatternDestroy(m);
  FcPatternDestroy(p);
  EXPECT_GT(inked, 300);
  EXPECT_EQ(differing, 0);
}

}  // namespace
