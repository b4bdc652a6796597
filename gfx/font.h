// The head-up font: a Japanese fixed-pitch face found through fontconfig,
// rendered once by SDL2_ttf into a glyph atlas (printable ASCII plus every
// character of the game's own texts), and text layout into screen quads.
// Texts arrive as Shift-JIS and are converted with iconv. Building the atlas
// allocates; laying out text never does. A character outside the atlas is
// skipped. The graphics device uploads the atlas and draws the quads.
//
//   FontAtlas atlas;
//   if (buildFontAtlas("\x82\x6c\x82\x72 ...", 20, atlas)) { upload atlas.image ... }
//   int n = layoutText(atlas, sjis, rect, TEXT_LEFT, 0xFFFFFFFF, quads, FONT_MAX_QUADS);
#pragma once

#include <cstdint>

#include "gfx/device.h"
#include "readers/image.h"

constexpr int FONT_MAX_GLYPHS = 512;
constexpr int FONT_MAX_QUADS = 256;  // glyphs drawn by one text call at most
constexpr int FONT_MAX_TEXT = 512;   // code points laid out from one text at most

struct FontGlyph {
  uint32_t codepoint;        // Unicode scalar value
  int16_t x, y, w, h;        // cell in the atlas, pixels
  int16_t offsetX, offsetY;  // placement of the cell relative to the pen at the line top
  int16_t advance;           // pen advance, pixels
};

struct FontAtlas {
  Image image;         // one level, white glyphs with coverage in alpha
  int cellHeight = 0;  // line height in pixels
  int glyphCount = 0;
  FontGlyph glyphs[FONT_MAX_GLYPHS];  // sorted by codepoint
  char familyName[128] = {};          // the family fontconfig gave us
  int pointSize = 0;                  // the size the face was rendered at to make cellHeight
};

// Finds the face (the Shift-JIS face name when fontconfig has that family, else
// "monospace:lang=ja"), renders the atlas at the given cell height. 1 or 0.
int buildFontAtlas(const char* faceNameSjis, int height, FontAtlas& out);

// Lays out one Shift-JIS text in rect (top-aligned, left/centre/right by format)
// as quads of four VertexScreen each, in the drawScreenQuad corner order (right
// top, right bottom, left bottom, left top), colour argb. Returns the quad count.
// Pens start on whole pixels and each quad maps texels to pixels one to one, so
// the atlas needs one level only. '\n' starts a line cellHeight lower, aligned
// on its own; blanks advance without a quad; quads are cut to rect.
int layoutText(const FontAtlas& atlas, const char* textSjis, const TextRect& rect, uint32_t format, uint32_t argb,
               VertexScreen* out, int maxQuads);

// The atlas cell of one code point, or null when the atlas lacks it.
const FontGlyph* findFontGlyph(const FontAtlas& atlas, uint32_t codepoint);

// Shift-JIS to Unicode: decodes up to maxOut scalar values, returns the count.
// Never allocates (iconv descriptor opened once and kept).
int decodeShiftJis(const char* textSjis, uint32_t* out, int maxOut);
