// The head-up font over fontconfig, SDL2_ttf and iconv: face lookup, the glyph
// atlas built once at start-up, Shift-JIS decoding and text layout.
#include "gfx/font.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Every Japanese text the game draws, in Shift-JIS as the game stores them.
// Their characters go into the atlas beside printable ASCII; the numbers,
// signs and Latin letters of the other texts are all ASCII.
const char* const GAME_TEXTS[] = {
    "\x8e\x80\x96\x53\x8e\xd2\x90\x94",          // 死亡者数
    "\x83\x7d\x83\x56\x83\x93\x83\x4b\x83\x93",  // マシンガン
    "\x94\x9a\x92\x65",                          // 爆弾
    "\x83\x76\x83\x8c\x83\x5b\x83\x93\x83\x67",  // プレゼント
    "\x8e\xe5\x8f\xe3\x89\xa1\x8c\xc5",          // 主上横固
    "\x96\xb3\x95\x81\x95\x71\x93\xdd\x8b\x74",  // 無普敏鈍逆
};

constexpr uint32_t FIRST_ASCII = 0x20, LAST_ASCII = 0x7E;
constexpr int ATLAS_WIDTH = 256;
constexpr int ATLAS_GAP = 1;  // transparent texels between cells so linear filtering never bleeds
constexpr char FALLBACK_PATTERN[] = "monospace:lang=ja";

// Shift-JIS (code page 932, where 0x5C is the backslash) to UTF-32. Opened on
// first use, which building the atlas makes happen at start-up, and kept.
iconv_t sjisDecoder = reinterpret_cast<iconv_t>(-1);

int openDecoder() {
  if (sjisDecoder != reinterpret_cast<iconv_t>(-1)) return 1;
  sjisDecoder = iconv_open("UTF-32LE", "CP932");
  if (sjisDecoder == reinterpret_cast<iconv_t>(-1)) sjisDecoder = iconv_open("UTF-32LE", "SHIFT_JIS");
  return sjisDecoder != reinterpret_cast<iconv_t>(-1);
}

// The face name as UTF-8 for fontconfig. 1 or 0.
int faceNameToUtf8(const char* sjis, char* out, size_t outSize) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "SHIFT_JIS");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char* in = const_cast<char*>(sjis);
  size_t inLeft = std::strlen(sjis);
  char* o = out;
  size_t oLeft = outSize - 1;
  size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return 0;
  *o = '\0';
  return 1;
}

// A matched font: its file, face index and first family name.
struct FaceFile {
  char file[512];
  int index;
  char family[128];
};

int readMatch(FcPattern* match, FaceFile& face) {
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return 0;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch) family = nullptr;
  std::snprintf(face.file, sizeof face.file, "%s", reinterpret_cast<const char*>(file));
  std::snprintf(face.family, sizeof face.family, "%s", family ? reinterpret_cast<const char*>(family) : "");
  face.index = index;
  return 1;
}

// Family names compare as fontconfig compares them: blanks and case ignored.
void dropBlanks(const char* in, char* out, size_t outSize) {
  size_t n = 0;
  for (; *in && n + 1 < outSize; ++in)
    if (*in != ' ') out[n++] = *in;
  out[n] = '\0';
}

// fontconfig always answers with some font; the requested family counts as
// found only when one of the match's family names is that family.
int hasFamily(FcPattern* match, const char* family) {
  char want[256], have[256];
  dropBlanks(family, want, sizeof want);
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    dropBlanks(reinterpret_cast<const char*>(name), have, sizeof have);
    if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(have), reinterpret_cast<const FcChar8*>(want)) == 0)
      return 1;
  }
  return 0;
}

FcPattern* matchPattern(FcPattern* pattern) {
  if (!pattern) return nullptr;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// The requested family when fontconfig has it, else the Japanese monospace face.
int findFace(const char* faceNameSjis, FaceFile& face) {
  if (!FcInit()) return 0;
  char family[256];
  if (faceNameSjis && faceNameSjis[0] && faceNameToUtf8(faceNameSjis, family, sizeof family)) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPattern* match = matchPattern(pattern);
    int found = match && hasFamily(match, family) && readMatch(match, face);
    if (match) FcPatternDestroy(match);
    if (found) return 1;
  }
  FcPattern* match = matchPattern(FcNameParse(reinterpret_cast<const FcChar8*>(FALLBACK_PATTERN)));
  int found = match && readMatch(match, face);
  if (match) FcPatternDestroy(match);
  return found;
}

// The largest point size whose line height (ascent + descent) is at most the
// wanted height; for the usual faces that height is met exactly.
int fitPointSize(TTF_Font* font, int height) {
  int best = 0;
  for (int pt = 1; pt <= height * 3; ++pt) {
    if (TTF_SetFontSize(font, pt) != 0) return 0;
    int h = TTF_FontHeight(font);
    if (h > height) break;
    best = pt;
    if (h == height) break;
  }
  if (best == 0 || TTF_SetFontSize(font, best) != 0) return 0;
  return best;
}

int collectCodepoints(uint32_t* out, int maxOut) {
  int n = 0;
  for (uint32_t c = FIRST_ASCII; c <= LAST_ASCII && n < maxOut; ++c) out[n++] = c;
  for (const char* text : GAME_TEXTS) n += decodeShiftJis(text, out + n, maxOut - n);
  std::sort(out, out + n);
  return static_cast<int>(std::unique(out, out + n) - out);
}

// A rendered glyph cropped to its ink, before it is placed in the atlas.
struct GlyphInk {
  SDL_Surface* surface;  // ARGB8888, origin at the pen on the line top (shifted by originX)
  int originX;
  int left, top, w, h;  // ink box in the surface; w 0 when the glyph has no ink
};

uint8_t alphaAt(const SDL_Surface* s, int x, int y) {
  const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
  return static_cast<uint8_t>(row[x] >> 24);
}

int renderGlyph(TTF_Font* font, uint32_t c, GlyphInk& ink, int& advance) {
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  if (!TTF_GlyphIsProvided32(font, c) || TTF_GlyphMetrics32(font, c, &minX, &maxX, &minY, &maxY, &advance) != 0)
    return 0;
  SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, c, SDL_Color{255, 255, 255, 255});
  if (!rendered) return 0;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!s) return 0;
  ink = GlyphInk{s, std::min(minX, 0), 0, 0, 0, 0};
  int l = s->w, r = -1, t = s->h, b = -1;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (alphaAt(s, x, y)) {
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
      }
  SDL_UnlockSurface(s);
  if (r >= 0) ink.left = l, ink.top = t, ink.w = r - l + 1, ink.h = b - t + 1;
  return 1;
}

int buildAtlas(TTF_Font* font, int height, FontAtlas& atlas) {
  uint32_t codepoints[FONT_MAX_GLYPHS];
  GlyphInk inks[FONT_MAX_GLYPHS];
  int count = collectCodepoints(codepoints, FONT_MAX_GLYPHS);

  // Render and shelf-pack: rows as tall as the line, cells left to right.
  int penX = ATLAS_GAP, penY = ATLAS_GAP, rowHeight = 0, glyphs = 0;
  for (int i = 0; i < count; ++i) {
    GlyphInk ink{};
    int advance = 0;
    if (!renderGlyph(font, codepoints[i], ink, advance)) continue;  // the face lacks it: left out
    if (penX + ink.w + ATLAS_GAP > ATLAS_WIDTH) penX = ATLAS_GAP, penY += rowHeight + ATLAS_GAP, rowHeight = 0;
    FontGlyph& g = atlas.glyphs[glyphs];
    g.codepoint = codepoints[i];
    g.x = static_cast<int16_t>(penX), g.y = static_cast<int16_t>(penY);
    g.w = static_cast<int16_t>(ink.w), g.h = static_cast<int16_t>(ink.h);
    g.offsetX = static_cast<int16_t>(ink.originX + ink.left), g.offsetY = static_cast<int16_t>(ink.top);
    g.advance = static_cast<int16_t>(advance);
    inks[glyphs++] = ink;
    penX += ink.w + ATLAS_GAP;
    rowHeight = std::max(rowHeight, ink.h);
  }
  int used = penY + rowHeight + ATLAS_GAP;
  uint32_t side = 1;
  while (side < static_cast<uint32_t>(used)) side <<= 1;

  ImageLevel level;
  level.width = ATLAS_WIDTH, level.height = side;
  level.argb.assign(static_cast<size_t>(ATLAS_WIDTH) * side, 0x00FFFFFFu);  // white, fully transparent
  for (int i = 0; i < glyphs; ++i) {
    const FontGlyph& g = atlas.glyphs[i];
    SDL_Surface* s = inks[i].surface;
    SDL_LockSurface(s);
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) {
        uint32_t a = alphaAt(s, inks[i].left + x, inks[i].top + y);
        level.argb[static_cast<size_t>(g.y + y) * ATLAS_WIDTH + g.x + x] = (a << 24) | 0x00FFFFFFu;
      }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
  }
  atlas.image.levels.clear();
  atlas.image.levels.push_back(std::move(level));
  atlas.glyphCount = glyphs;
  atlas.cellHeight = height;
  return glyphs > 0;
}

// One quad, cut to the rectangle with its texture coordinates cut alike. 1
// when some of it is left.
int emitQuad(float l, float t, float r, float b, float u0, float v0, float u1, float v1, const TextRect& rect,
             uint32_t argb, VertexScreen* v) {
  float cl = std::max(l, static_cast<float>(rect.left)), cr = std::min(r, static_cast<float>(rect.right));
  float ct = std::max(t, static_cast<float>(rect.top)), cb = std::min(b, static_cast<float>(rect.bottom));
  if (cl >= cr || ct >= cb) return 0;
  float du = (u1 - u0) / (r - l), dv = (v1 - v0) / (b - t);
  float ul = u0 + (cl - l) * du, ur = u0 + (cr - l) * du;
  float vt = v0 + (ct - t) * dv, vb = v0 + (cb - t) * dv;
  v[0] = VertexScreen{cr, ct, 0.0f, 1.0f, argb, ur, vt};
  v[1] = VertexScreen{cr, cb, 0.0f, 1.0f, argb, ur, vb};
  v[2] = VertexScreen{cl, cb, 0.0f, 1.0f, argb, ul, vb};
  v[3] = VertexScreen{cl, ct, 0.0f, 1.0f, argb, ul, vt};
  return 1;
}

}  // namespace

int decodeShiftJis(const char* textSjis, uint32_t* out, int maxOut) {
  if (!textSjis || !out || maxOut <= 0 || !openDecoder()) return 0;
  iconv(sjisDecoder, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every text
  char* in = const_cast<char*>(textSjis);
  size_t inLeft = std::strlen(textSjis);
  char* o = reinterpret_cast<char*>(out);
  size_t oLeft = static_cast<size_t>(maxOut) * 4;
  while (inLeft > 0) {
    if (iconv(sjisDecoder, &in, &inLeft, &o, &oLeft) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ) break;  // output full, or the text ends inside a character
    ++in, --inLeft;              // a byte no character starts with: dropped
  }
  int n = static_cast<int>((o - reinterpret_cast<char*>(out)) / 4);
  // The decoder writes little-endian; make the values native.
  for (int i = 0; i < n; ++i) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(out + i);
    out[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  return n;
}

const FontGlyph* findFontGlyph(const FontAtlas& atlas, uint32_t codepoint) {
  const FontGlyph* end = atlas.glyphs + atlas.glyphCount;
  const FontGlyph* g =
      std::lower_bound(atlas.glyphs, end, codepoint, [](const FontGlyph& a, uint32_t c) { return a.codepoint < c; });
  return g != end && g->codepoint == codepoint ? g : nullptr;
}

int buildFontAtlas(const char* faceNameSjis, int height, FontAtlas& out) {
  if (height <= 0 || !openDecoder()) return 0;
  FaceFile face{};
  if (!findFace(faceNameSjis, face)) return 0;
  if (TTF_Init() != 0) return 0;
  int ok = 0;
  FontAtlas atlas;  // built aside so that `out` changes only on success
  if (TTF_Font* font = TTF_OpenFontIndex(face.file, height, face.index)) {
    TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
    atlas.pointSize = fitPointSize(font, height);
    ok = atlas.pointSize > 0 && buildAtlas(font, height, atlas);
    TTF_CloseFont(font);
  }
  TTF_Quit();
  if (!ok) return 0;
  std::snprintf(atlas.familyName, sizeof atlas.familyName, "%s", face.family);
  out = std::move(atlas);
  return 1;
}

int layoutText(const FontAtlas& atlas, const char* textSjis, const TextRect& rect, uint32_t format, uint32_t argb,
               VertexScreen* out, int maxQuads) {
  if (!out || maxQuads <= 0 || atlas.glyphCount == 0 || atlas.image.levels.empty()) return 0;
  uint32_t text[FONT_MAX_TEXT];
  int length = decodeShiftJis(textSjis, text, FONT_MAX_TEXT);
  float invW = 1.0f / static_cast<float>(atlas.image.width());
  float invH = 1.0f / static_cast<float>(atlas.image.height());
  int quads = 0;
  int lineTop = rect.top;
  for (int start = 0; start < length;) {
    int end = start;
    int width = 0;
    for (; end < length && text[end] != '\n'; ++end)
      if (const FontGlyph* g = findFontGlyph(atlas, text[end])) width += g->advance;
    // Whole pixels, so that texels land on pixels one to one.
    int penX = rect.left;
    if (format & TEXT_RIGHT)
      penX = rect.right - width;
    else if (format & TEXT_CENTER)
      penX = rect.left + (rect.right - rect.left - width) / 2;
    for (int i = start; i < end && quads < maxQuads; ++i) {
      const FontGlyph* g = findFontGlyph(atlas, text[i]);
      if (!g) continue;
      if (g->w > 0 && g->h > 0) {
        float l = static_cast<float>(penX + g->offsetX), t = static_cast<float>(lineTop + g->offsetY);
        quads += emitQuad(l, t, l + g->w, t + g->h, g->x * invW, g->y * invH, (g->x + g->w) * invW,
                          (g->y + g->h) * invH, rect, argb, out + quads * 4);
      }
      penX += g->advance;
    }
    start = end + 1;
    lineTop += atlas.cellHeight;
  }
  return quads;
}
