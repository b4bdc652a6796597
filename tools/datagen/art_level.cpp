// The level's textures: streets, paving, two kinds of facade, the deck, bare
// concrete, roofs and the sign boards. All tile seamlessly (the noise wraps).
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/datagen/art.h"

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Alpha is left alone, and k may pass 1: the glow in drawWindow reaches 0.75 + 0.25 + 0.1 = 1.1 at
// the top middle of a pane. Nothing here clamps the result.
Rgba shade(const Rgba& c, float k) { return Rgba{c.r * k, c.g * k, c.b * k, c.a}; }

// A window pane: lit panes glow warm with a curtain or a lamp; dark ones keep
// a faint blue reflection.
void drawWindow(Canvas& c, float x0, float y0, float x1, float y1, uint32_t id, bool office) {
  // Each decision about a window hashes its id with a different second number, so being lit, its
  // warmth and its curtains vary independently, yet one id gives the same window on each run.
  float u = hashUnit(id, 11);
  bool lit = u < (office ? 0.5f : 0.42f);
  Rgba frame = office ? hexColor(0x30343a) : hexColor(0x2a2220);
  // The frame goes down first, two pixels larger on each side, and the pane then covers its
  // middle; in the other order the frame would hide the glass.
  fillRect(c, x0 - 2, y0 - 2, x1 + 2, y1 + 2, frame);
  for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
    for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
      float ty = (y - y0) / (y1 - y0), tx = (x - x0) / (x1 - x0);
      Rgba col;
      if (lit) {
        float warm = hashUnit(id, 12);
        // An office below 0.4 is a cool white; otherwise anything below 0.7 is yellow and the rest
        // orange. Homes skip the first test, so they are yellow over the whole range below 0.7.
        Rgba base =
            office && warm < 0.4f ? hexColor(0xd8e4e8) : (warm < 0.7f ? hexColor(0xffd27a) : hexColor(0xffb357));
        float k = 0.75f + 0.25f * (1 - ty) + 0.1f * std::sin(tx * 3.14159f);
        col = shade(base, k);
        // Curtains at the sides of some rooms.
        if (!office && hashUnit(id, 13) < 0.6f && (tx < 0.22f || tx > 0.78f)) col = shade(hexColor(0xc0603a), 0.8f);
        if (office && ((y - static_cast<int>(y0)) % 9) == 0) col = shade(col, 0.75f);  // blinds
      } else {
        // Dark glass is lightest at the top, and the part below the slanting line tx + ty = 1.2
        // gets a further step of light, which reads as a reflection.
        float k = 0.06f + 0.07f * (1 - ty) + 0.05f * (tx + ty > 1.2f ? 1 : 0);
        col = Rgba{k * 0.7f, k * 0.85f, k * 1.3f + 0.02f, 1};
      }
      c.put(x, y, col);
    }
  // Mullions.
  fillRect(c, (x0 + x1) / 2 - 1, y0, (x0 + x1) / 2 + 1, y1, frame);
  if (!office) fillRect(c, x0, y0 + (y1 - y0) * 0.38f, x1, y0 + (y1 - y0) * 0.38f + 2, frame);
}

void drawTreeAndLamp(Canvas& c) {
  // The tree: a trunk and overlapping clumps of dark foliage, lighter where the street lamps catch it.
  float bx = 128, by = 1020;
  // The trunk narrows from 18 pixels at the foot to 10 at the top. Trunk and branches come before
  // the foliage so that the clumps overlap them.
  float trunk[] = {bx - 9, by, bx + 9, by, bx + 5, by - 200, bx - 5, by - 200};
  fillPolygon(c, trunk, 4, hexColor(0x2a1c12));
  strokeLine(c, bx, by - 180, bx - 50, by - 260, 7, hexColor(0x2a1c12));
  strokeLine(c, bx, by - 200, bx + 45, by - 280, 7, hexColor(0x2a1c12));
  for (int i = 0; i < 26; ++i) {
    // Clumps lie 30 to 100 pixels from a centre at y = 690. The farthest reaches 100 * 1.05 + 60 =
    // 165 pixels up, to y = 525, so the foliage stays below the sign boards, which end at 512.
    float a = hashUnit(i, 301) * 6.283f, r = 30 + 70 * hashUnit(i, 302);
    float x = bx + std::cos(a) * r * 1.1f, y = by - 330 + std::sin(a) * r * 1.05f;
    float rad = 38 + 22 * hashUnit(i, 303);
    float light = hashUnit(i, 304);
    fillCircle(c, x, y, rad, mixColor(hexColor(0x0e2a16), hexColor(0x3a6a2a), light * 0.6f));
    fillCircle(c, x - rad * 0.25f, y - rad * 0.3f, rad * 0.45f, hexColor(0x4a7a32, 0.35f * light));
  }
  // The glow: a hot white core fading through warm yellow to nothing.
  for (int y = 512; y < 640; ++y)
    for (int x = 256; x < 384; ++x) {
      // The half pixel samples pixel centres. Dividing by 64 puts r = 1 at the edge of the
      // 128-pixel square, so the glow has faded out before the square cuts it off.
      float dx = (x + 0.5f - 320) / 64, dy = (y + 0.5f - 576) / 64;
      float r = std::sqrt(dx * dx + dy * dy);
      float a = clamp01(1 - r);
      // Squaring makes the fade steep near the middle and soft at the rim: halfway out, a = 0.5
      // becomes 0.25 * 0.8 = 0.2.
      a = a * a * (0.6f + 0.4f * a);
      float core = clamp01(1 - r * 3);
      c.put(x, y, Rgba{1.0f, 0.85f + 0.15f * core, 0.55f + 0.45f * core, a});
    }
}

}  // namespace

Canvas drawAsphalt() {
  const int n = 256;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float f = fractalNoise(x, y, n, 5, 21);
      float grain = hashUnit(x, y, 22);
      // Roughly 7 pixels in 100 become light specks and 5 in 100 dark ones; the two tests cannot
      // both hold for one grain.
      float v = 0.085f + 0.07f * f + (grain > 0.93f ? 0.05f : 0) - (grain < 0.05f ? 0.03f : 0);
      c.at(x, y) = Rgba{v * 0.95f, v, v * 1.12f, 1};
    }
  // Cracks and patches.
  for (int i = 0; i < 6; ++i) {
    float x = hashUnit(i, 1, 23) * n, y = hashUnit(i, 2, 23) * n;
    // Each crack is a random walk of 14 steps of 7 pixels, each starting where the last one ended.
    for (int k = 0; k < 14; ++k) {
      float a = hashUnit(i, k, 24) * 6.283f;
      float nx = x + std::cos(a) * 7, ny = y + std::sin(a) * 7;
      strokeLine(c, x, y, nx, ny, 1.2f, hexColor(0x050506, 0.8f));
      x = nx, y = ny;
    }
  }
  fillRect(c, 150, 40, 196, 78, hexColor(0x1c1d22, 0.6f));
  // A manhole cover.
  fillCircle(c, 64, 190, 15, hexColor(0x26272b));
  for (int k = -2; k <= 2; ++k) strokeLine(c, 53, 190 + k * 4.5f, 75, 190 + k * 4.5f, 1.2f, hexColor(0x121214));
  return c;
}

Canvas drawPaving() {
  const int n = 256;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int bx = x / 32, by = y / 32;
      float stone = hashUnit(bx, by, 31);
      float f = fractalNoise(x, y, n, 4, 32);
      float v = 0.2f + 0.06f * stone + 0.08f * f;
      // The joint takes only the first two columns and rows of each 32-pixel stone. The far edges
      // of the tile are closed by the joint of the next copy, so a joint there would double the
      // width.
      bool joint = (x % 32) < 2 || (y % 32) < 2;
      if (joint) v *= 0.45f;
      c.at(x, y) = Rgba{v * 1.05f, v * 0.98f, v * 0.92f, 1};
    }
  return c;
}

Canvas drawWall(bool office) {
  const int w = 256, h = 512, bay = 64, storey = 64;
  Canvas c(w, h);
  uint32_t seed = office ? 41 : 51;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The wall is twice as tall as the noise's 256-pixel period, so y is wrapped and the pattern
      // is used twice.
      float f = fractalNoise(x, y % 256, 256, 4, seed);
      Rgba col;
      if (office) {
        float v = 0.2f + 0.07f * f;
        if (y % storey < 8) v *= 0.7f;  // floor bands
        col = Rgba{v * 0.92f, v * 0.95f, v * 1.02f, 1};
      } else {
        // Brick courses of 8 by 16 pixels.
        int row = y / 8;
        // Odd courses are shifted by half a brick. The mortar test must use the same shift: in row
        // 1, x = 8 gives 16, which is both the start of brick 1 and its joint.
        int bx = (x + (row % 2) * 8) / 16;
        bool mortar = (y % 8) == 0 || ((x + (row % 2) * 8) % 16) == 0;
        float b = hashUnit(bx, row, seed);
        float v = mortar ? 0.11f : 0.16f + 0.06f * b + 0.05f * f;
        col = mortar ? Rgba{v, v * 0.97f, v * 0.95f, 1} : Rgba{v * 1.45f, v * 0.78f, v * 0.62f, 1};
      }
      c.at(x, y) = col;
    }
  // Upper storeys: one window per bay. The bottom storey holds shop fronts.
  int storeys = h / storey;
  for (int s = 0; s < storeys - 1; ++s)
    for (int b = 0; b < w / bay; ++b) {
      // Office panes are 48 pixels wide and brick ones 32, in a bay of 64; both are 38 pixels
      // high.
      float x0 = b * bay + (office ? 8 : 16), x1 = (b + 1) * bay - (office ? 8 : 16);
      float y0 = s * storey + (office ? 16 : 14), y1 = (s + 1) * storey - (office ? 10 : 12);
      // With b below 4 and s at most 6, s * 16 + b differs for each window and stays below 100, so
      // the two facades' ids, from 41000 and from 51000, never meet. More than 16 bays would make
      // ids repeat.
      drawWindow(c, x0, y0, x1, y1, seed * 1000 + s * 16 + b, office);
      if (!office) fillRect(c, x0 - 4, y1 + 2, x1 + 4, y1 + 5, hexColor(0x4a4440));  // sills
    }
  // Shop fronts: big lit windows with a door and an awning line.
  float top = (storeys - 1) * storey;
  fillRect(c, 0, top, w, top + 6, office ? hexColor(0x1a1c20) : hexColor(0x3a2018));
  for (int b = 0; b < w / bay; ++b) {
    float x0 = b * bay + 4, x1 = (b + 1) * bay - 4;
    uint32_t id = seed * 77 + b;
    bool door = b % 2 == 1;
    if (door) {
      fillRect(c, x0 + 16, top + 14, x1 - 16, h, hexColor(0x1b1410));
      fillRect(c, x0 + 18, top + 16, x1 - 18, h - 6, hexColor(0xe0a858, 0.85f));
    } else {
      // About a quarter of the display windows are closed: they stay dark and get no light strip,
      // goods or counter.
      bool open = hashUnit(id, 3) < 0.75f;
      fillRect(c, x0, top + 12, x1, h - 10, open ? hexColor(0xf4cf86) : hexColor(0x101418));
      if (open) {
        fillRect(c, x0, top + 12, x1, top + 20, hexColor(0xfff0c0));  // light strip
        // Two shelves of goods and a counter.
        for (int shelf = 0; shelf < 2; ++shelf) {
          float sy = top + 28 + shelf * 11;
          fillRect(c, x0 + 2, sy + 6, x1 - 2, sy + 7.5f, hexColor(0x6a4a30));
          for (float gx = x0 + 3; gx < x1 - 5; gx += 5) {
            // One hash serves twice: its lowest two bits set the height of the item, 2 to 5
            // pixels, and two higher bits pick its colour, so height does not follow colour.
            uint32_t g = hashInts(id, static_cast<uint32_t>(gx), shelf);
            const uint32_t goods[4] = {0xc03a30, 0x3a70c0, 0x40a050, 0xe0c040};
            fillRect(c, gx, sy + 6 - 2 - (g % 4), gx + 3.5f, sy + 6, hexColor(goods[(g >> 4) % 4]));
          }
        }
        // Painted after the goods, the counter hides the lower shelf from 490 down, except near
        // its ends.
        fillRect(c, x0 + 4, h - 22, x1 - 20, h - 10, hexColor(0x5a3a24));
      }
      fillRect(c, x0, h - 10, x1, h, hexColor(0x202022));
    }
  }
  return c;
}

Canvas drawDeck() {
  const int n = 256;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float f = fractalNoise(x, y, n, 5, 61);
      // The grain is centred on zero, so it roughens the surface by up to 0.015 either way without
      // changing the average brightness.
      float v = 0.56f + 0.12f * f + 0.03f * (hashUnit(x, y, 62) - 0.5f);
      int jx = x % 128, jy = y % 128;
      if (jx < 2 || jy < 2) v *= 0.6f;  // slab joints every 2 units
      c.at(x, y) = Rgba{v, v * 0.99f, v * 0.95f, 1};
    }
  // Painted guide lines and a few stains.
  fillRect(c, 60, 0, 66, n, hexColor(0xd8c070, 0.55f));
  fillRect(c, 190, 0, 193, n, hexColor(0xe8e8e0, 0.4f));
  for (int i = 0; i < 5; ++i)
    fillEllipse(c, hashUnit(i, 63) * n, hashUnit(i, 64) * n, 10 + 14 * hashUnit(i, 65), 6 + 8 * hashUnit(i, 66),
                hexColor(0x303028, 0.18f));
  return c;
}

Canvas drawConcrete() {
  const int n = 256;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float f = fractalNoise(x, y, n, 5, 71);
      // The row passed is fixed at 0, so a streak has one strength down its whole column; the
      // factor y / 256 below lets it darken from nothing at the top.
      float streak = valueNoise(x, 0, 16, 16, 72);
      float v = 0.24f + 0.08f * f - 0.05f * streak * (y / 256.0f);
      if (y % 64 < 2) v *= 0.7f;  // formwork joints
      c.at(x, y) = Rgba{v, v, v * 1.04f, 1};
    }
  // The dots sit at 32, 96 and so on, midway between the joints that start at multiples of 64.
  for (int y = 32; y < n; y += 64)
    for (int x = 32; x < n; x += 64) fillCircle(c, x, y, 2.5f, hexColor(0x141414));
  return c;
}

Canvas drawRoof() {
  const int n = 256;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float f = fractalNoise(x, y, n, 5, 81);
      float g = hashUnit(x, y, 82);
      float v = 0.13f + 0.06f * f + (g > 0.9f ? 0.05f : 0);
      c.at(x, y) = Rgba{v, v * 0.98f, v * 0.96f, 1};
    }
  // The seam runs the full width at one height, so it continues from one copy of the tile to the
  // next.
  strokeLine(c, 0, 128, n, 128, 3, hexColor(0x0a0a0a, 0.7f));
  fillRect(c, 40, 40, 72, 72, hexColor(0x3a3c40));  // a vent
  fillRect(c, 44, 44, 68, 68, hexColor(0x1a1c1e));
  return c;
}

Canvas drawSigns() {
  // Eight boards, two columns by four rows of 256 by 128 pixels, over a tree
  // (bottom left, 256 by 512) and a lamp's glow (128 by 128 right of it).
  Canvas c(512, 1024, Rgba{0, 0, 0, 0});
  drawTreeAndLamp(c);
  struct Board {
    const char* text;
    uint32_t glow, board;
  };
  const Board boards[8] = {
      {"HOTEL", 0xff4fa0, 0x1a0c18},    {"BAR", 0x40e0ff, 0x081820},    {"CAFE", 0xffd040, 0x201808},
      {"NOODLES", 0xff6a30, 0x200c06},  {"24H", 0x70ff70, 0x081a08},    {"KARAOKE", 0xc070ff, 0x140a20},
      {"PHARMACY", 0x50ff90, 0x06180c}, {"CINEMA", 0xfff0a0, 0x201a10},
  };
  for (int i = 0; i < 8; ++i) {
    // The place in the array fixes the place on the sheet: index 3, NOODLES, starts at x = 256, y
    // = 128. Reordering the boards moves the pictures.
    float x0 = (i % 2) * 256, y0 = (i / 2) * 128;
    const Board& b = boards[i];
    // Rounded board with a rim of light; the corners stay transparent.
    float bx0 = x0 + 8, by0 = y0 + 10, bx1 = x0 + 248, by1 = y0 + 118, r = 18;
    for (int y = static_cast<int>(by0); y < by1; ++y)
      for (int x = static_cast<int>(bx0); x < bx1; ++x) {
        // dx and dy measure how far the pixel centre lies beyond a rectangle set in by r, and are
        // 0 inside it. At the left edge dx is 17.5, still within 18; at a corner both are 17.5, d
        // is about 24.7 and the pixel stays clear.
        float dx = std::max({bx0 + r - x - 0.5f, 0.0f, x + 0.5f - (bx1 - r)});
        float dy = std::max({by0 + r - y - 0.5f, 0.0f, y + 0.5f - (by1 - r)});
        float d = std::sqrt(dx * dx + dy * dy);
        // Coverage falls from 1 to 0 over one pixel around d = r, which smooths the outline.
        float k = clamp01(r - d + 0.5f);
        Rgba col = hexColor(b.board);
        if (d > r - 5) col = mixColor(col, hexColor(b.glow), 0.7f);
        c.blend(x, y, col, k);
      }
    std::string text = b.text;
    float th = text.size() > 6 ? 44 : 60;
    float tw = textWidth(text, th);
    // The height is scaled before the width is overwritten, as it needs the old width: 275 wide at
    // height 60 becomes 48 high and 220 wide.
    if (tw > 220) th *= 220 / tw, tw = 220;
    float tx = x0 + 128 - tw / 2, ty = y0 + 64 - th / 2;
    Rgba glow = hexColor(b.glow);
    drawText(c, text, tx, ty, th, th * 0.32f, mixColor(glow, hexColor(b.board), 0.55f));  // halo
    // The strokes narrow from pass to pass, so each leaves the edge of the one before visible; the
    // widest must come first.
    drawText(c, text, tx, ty, th, th * 0.16f, glow);
    drawText(c, text, tx, ty, th, th * 0.06f, mixColor(glow, rgb(1, 1, 1), 0.7f));  // hot core
  }
  return c;
}
