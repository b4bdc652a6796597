// The title picture and the people sheets.
#include <algorithm>
#include <cmath>

#include "tools/datagen/art.h"

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

Canvas drawTitleBackdrop() {
  const int w = 800, h = 600;
  Canvas c(w, h);
  // Night sky: deep blue at the top to a warm haze over the town.
  for (int y = 0; y < h; ++y) {
    float t = y / static_cast<float>(h);
    Rgba top = hexColor(0x050a1c), mid = hexColor(0x142444), low = hexColor(0x3a2a40);
    Rgba col = t < 0.55f ? mixColor(top, mid, t / 0.55f) : mixColor(mid, low, (t - 0.55f) / 0.45f);
    for (int x = 0; x < w; ++x) c.at(x, y) = col;
  }
  for (int i = 0; i < 260; ++i) {
    float x = hashUnit(i, 1, 101) * w, y = hashUnit(i, 2, 101) * h * 0.6f;
    float b = 0.3f + 0.7f * hashUnit(i, 3, 101);
    fillCircle(c, x, y, 0.6f + b * 0.7f, rgb(0.9f, 0.92f, 1.0f, b));
  }
  // The moon with a soft halo.
  for (int r = 60; r > 26; r -= 2) fillCircle(c, 640, 110, static_cast<float>(r), rgb(0.9f, 0.9f, 0.8f, 0.018f));
  fillCircle(c, 640, 110, 26, hexColor(0xf2eed8));
  fillCircle(c, 650, 104, 22, hexColor(0xe0dcc4, 0.35f));

  // Skyline: two rows of buildings, the far one dim, with lit windows.
  for (int layer = 0; layer < 2; ++layer) {
    float x = -10;
    int i = 0;
    Rgba body = layer == 0 ? hexColor(0x10162a) : hexColor(0x07080f);
    while (x < w) {
      float bw = 40 + 70 * hashUnit(i, layer, 102);
      float bh = (layer == 0 ? 180 : 110) + (layer == 0 ? 170 : 150) * hashUnit(i, layer, 103);
      float top = h - bh;
      fillRect(c, x, top, x + bw, h, body);
      if (hashUnit(i, layer, 104) < 0.3f) fillRect(c, x + bw * 0.4f, top - 24, x + bw * 0.46f, top, body);  // mast
      if (layer == 1 && hashUnit(i, 9, 104) < 0.35f) fillCircle(c, x + bw * 0.43f, top - 26, 2.5f, hexColor(0xff3020));
      for (float wy = top + 10; wy < h - 8; wy += 14)
        for (float wx = x + 6; wx < x + bw - 8; wx += 11) {
          float u =
              hashUnit(static_cast<uint32_t>(static_cast<int>(wx) + 1000), static_cast<uint32_t>(wy), 105 + layer);
          if (u < (layer == 0 ? 0.22f : 0.38f)) {
            Rgba lit = u < 0.08f ? hexColor(0xd8e8ff) : hexColor(0xffc870);
            lit.a = layer == 0 ? 0.45f : 0.95f;
            fillRect(c, wx, wy, wx + 6, wy + 8, lit);
          }
        }
      x += bw + 2 + 10 * hashUnit(i, layer, 106);
      ++i;
    }
  }
  // The raised deck crossing the foreground on pillars, with its lamps.
  fillRect(c, 0, 452, w, 466, hexColor(0x1a1c24));
  fillRect(c, 0, 448, w, 452, hexColor(0x6a6a70));
  for (float x = 30; x < w; x += 120) fillRect(c, x, 466, x + 14, h, hexColor(0x12141a));
  for (float x = 60; x < w; x += 90) {
    fillRect(c, x, 426, x + 2, 448, hexColor(0x202228));
    fillCircle(c, x + 1, 425, 9, hexColor(0xffd890, 0.18f));
    fillCircle(c, x + 1, 425, 3, hexColor(0xfff0c8));
  }
  return c;
}

Canvas drawTitle() {
  Canvas c = drawTitleBackdrop();
  const int w = c.width, h = c.height;
  // Darken the bottom strip where the prompt and the banner go.
  for (int y = 520; y < h; ++y)
    for (int x = 0; x < w; ++x) c.blend(x, y, rgb(0, 0, 0), 0.55f * clamp01((y - 520) / 30.0f));

  // The name, in neon: a wide halo, the tube and its hot core.
  const char* name = "KESTRELMOOR";
  float th = 76, tw = textWidth(name, th);
  float tx = (w - tw) / 2, ty = 150;
  for (int k = 0; k < 4; ++k) drawText(c, name, tx, ty, th, th * (0.5f - k * 0.08f), hexColor(0xff5a28, 0.12f));
  drawText(c, name, tx + 4, ty + 5, th, th * 0.15f, hexColor(0x000000, 0.6f));
  drawText(c, name, tx, ty, th, th * 0.15f, hexColor(0xff7a3a));
  drawText(c, name, tx, ty, th, th * 0.06f, hexColor(0xffe0b0));
  // A thin rule under the name.
  fillRect(c, tx, ty + th + 24, tx + tw, ty + th + 27, hexColor(0xff7a3a, 0.7f));
  return c;
}

namespace {

struct Person {
  float height;  // pixels from the feet to the top of the head
  uint32_t skin, hair, top, topDark, legs, shoes, accent;
  int hairStyle;  // 0 short, 1 long, 2 cap, 3 hat, 4 ponytail, 5 spiky
  bool coat;      // long coat down to the knees
  bool skirt;
  int extra;  // 0 none, 1 tie, 2 bag, 3 scarf, 4 hood strings
};

// One figure standing on the bottom of a 128 by 128 cell, centred.
void drawPerson(Canvas& c, float cx, float feet, const Person& p, bool back) {
  float H = p.height, s = H / 96.0f;                     // proportions are set for a 96-pixel figure
  auto X = [&](float v) { return cx + v * s * 1.15f; };  // a little broad, to read at a distance
  auto Y = [&](float v) { return feet - v * s; };        // v: height above the feet in figure pixels
  Rgba skin = hexColor(p.skin), hair = hexColor(p.hair), top = hexColor(p.top), topD = hexColor(p.topDark);
  Rgba legs = hexColor(p.legs), shoes = hexColor(p.shoes), accent = hexColor(p.accent);
  Rgba outline = hexColor(0x0c0c10);

  auto limb = [&](float x0, float y0, float x1, float y1, float wdt, const Rgba& col) {
    strokeLine(c, X(x0), Y(y0), X(x1), Y(y1), (wdt + 2) * s, outline);
    strokeLine(c, X(x0), Y(y0), X(x1), Y(y1), wdt * s, col);
  };
  // Legs and shoes.
  if (p.skirt) {
    limb(-5, 3, -5, 30, 5, legs);
    limb(5, 3, 5, 30, 5, legs);
  } else {
    limb(-5.5f, 4, -5, 46, 8, legs);
    limb(5.5f, 4, 5, 46, 8, legs);
  }
  fillEllipse(c, X(-6), Y(2.5f), 5.5f * s, 3 * s, shoes);
  fillEllipse(c, X(6), Y(2.5f), 5.5f * s, 3 * s, shoes);
  // Arms behind the body.
  limb(-13, 72, -16, 44, 6, topD);
  limb(13, 72, 16, 44, 6, topD);
  fillCircle(c, X(-16), Y(42), 3.2f * s, skin);
  fillCircle(c, X(16), Y(42), 3.2f * s, skin);
  // Body: shoulders to hips (or knees for a coat / skirt).
  float bottom = p.coat ? 26 : (p.skirt ? 28 : 44);
  float body[] = {
      X(-13),   Y(76), X(13), Y(76), X(p.coat || p.skirt ? 15 : 11), Y(bottom), X(p.coat || p.skirt ? -15 : -11),
      Y(bottom)};
  float bodyO[] = {X(-14.5f),
                   Y(77.5f),
                   X(14.5f),
                   Y(77.5f),
                   X(p.coat || p.skirt ? 16.5f : 12.5f),
                   Y(bottom - 1.5f),
                   X(p.coat || p.skirt ? -16.5f : -12.5f),
                   Y(bottom - 1.5f)};
  fillPolygon(c, bodyO, 4, outline);
  fillPolygon(c, body, 4, top);
  if (p.skirt) {
    float sk[] = {X(-12), Y(48), X(12), Y(48), X(15), Y(28), X(-15), Y(28)};
    fillPolygon(c, sk, 4, legs);
  }
  // Shading down one side and a belt line.
  float sh[] = {X(5), Y(76), X(13), Y(76), X(p.coat ? 15 : 11), Y(bottom), X(5), Y(bottom)};
  fillPolygon(c, sh, 4, Rgba{topD.r, topD.g, topD.b, 0.5f});
  if (!back) {
    if (p.coat) strokeLine(c, X(0), Y(74), X(0), Y(bottom), 1.2f * s, topD);
    if (p.extra == 1) {  // shirt collar and tie
      float collar[] = {X(-4), Y(76), X(4), Y(76), X(0), Y(66)};
      fillPolygon(c, collar, 3, hexColor(0xf0f0f0));
      strokeLine(c, X(0), Y(70), X(0), Y(54), 2.5f * s, accent);
    }
    if (p.extra == 4) {
      strokeLine(c, X(-3), Y(74), X(-3), Y(64), 1.2f * s, accent);
      strokeLine(c, X(3), Y(74), X(3), Y(64), 1.2f * s, accent);
      fillRect(c, X(-8), Y(56), X(8), Y(50), Rgba{topD.r, topD.g, topD.b, 0.8f});  // pocket
    }
  }
  if (p.extra == 3) {  // scarf
    fillRect(c, X(-9), Y(79), X(9), Y(73), accent);
    if (!back) fillRect(c, X(2), Y(74), X(6), Y(58), accent);
  }
  if (p.extra == 2) {  // a bag on a strap, on the same shoulder from both sides
    float side = back ? -1.0f : 1.0f;
    strokeLine(c, X(-10 * side), Y(76), X(12 * side), Y(50), 1.5f * s, hexColor(0x3a2010));
    fillRect(c, std::min(X(12 * side), X(22 * side)), Y(54), std::max(X(12 * side), X(22 * side)), Y(42), accent);
  }
  // Neck and head.
  fillRect(c, X(-3), Y(82), X(3), Y(75), skin);
  float hx = X(0), hy = Y(89), hr = 8.5f * s;
  fillCircle(c, hx, hy, hr + 1.2f * s, outline);
  fillCircle(c, hx, hy, hr, skin);
  switch (p.hairStyle) {
    case 0:
      fillEllipse(c, hx, hy - 4 * s, hr + 0.5f * s, hr * 0.6f, hair);
      break;
    case 1:
      fillEllipse(c, hx, hy - 3 * s, hr + 1.5f * s, hr * 0.75f, hair);
      fillRect(c, hx - hr - 1.5f * s, hy - 2 * s, hx - hr + 3 * s, hy + 16 * s, hair);
      fillRect(c, hx + hr - 3 * s, hy - 2 * s, hx + hr + 1.5f * s, hy + 16 * s, hair);
      break;
    case 2:
      fillEllipse(c, hx, hy - 5 * s, hr + 0.5f * s, hr * 0.55f, hair);
      if (!back) fillRect(c, hx - hr - 3 * s, hy - 4 * s, hx + hr + 3 * s, hy - 2 * s, hair);
      break;
    case 3:
      fillRect(c, hx - hr - 4 * s, hy - 5 * s, hx + hr + 4 * s, hy - 3 * s, hair);
      fillRect(c, hx - hr + 1 * s, hy - 13 * s, hx + hr - 1 * s, hy - 4 * s, hair);
      break;
    case 4:  // a ponytail, seen only from behind
      fillEllipse(c, hx, hy - 4 * s, hr + 1 * s, hr * 0.62f, hair);
      if (back) fillEllipse(c, hx, hy + 4 * s, 3.5f * s, 10 * s, hair);
      break;
    default:
      for (int k = -3; k <= 3; ++k)
        strokeLine(c, hx + k * 2.5f * s, hy - 5 * s, hx + k * 3.4f * s, hy - 9 * s, 2.6f * s, hair);
      fillEllipse(c, hx, hy - 5 * s, hr + 0.5f * s, hr * 0.5f, hair);
      break;
  }
  if (back) {
    // The back of the head is hair.
    fillEllipse(c, hx, hy, hr, hr, hair);
    if (p.hairStyle == 4) fillEllipse(c, hx, hy + 5 * s, 3.5f * s, 10 * s, hair);
  } else {
    fillCircle(c, hx - 3 * s, hy + 0.5f * s, 1.1f * s, hexColor(0x141418));
    fillCircle(c, hx + 3 * s, hy + 0.5f * s, 1.1f * s, hexColor(0x141418));
    strokeLine(c, hx - 2 * s, hy + 4.5f * s, hx + 2 * s, hy + 4.5f * s, 0.9f * s, hexColor(0x803a30));
  }
}

const Person& personOfSheet(int sheet, int row) {
  static const Person people[6] = {
      // A clerk in a navy suit with a red tie.
      {96, 0xe8b894, 0x181410, 0x243056, 0x161e38, 0x1e2438, 0x101010, 0xc02020, 0, false, false, 1},
      // A woman in a red coat with long hair.
      {94, 0xf0c8a8, 0x5a3418, 0xc03028, 0x801c18, 0x282028, 0x301818, 0x000000, 1, true, false, 0},
      // A youth in a yellow hoodie and a cap.
      {95, 0xc89070, 0x2040a0, 0xe0b020, 0xa07810, 0x385078, 0xe8e8e8, 0xf0f0f0, 2, false, false, 4},
      // An old man in a grey overcoat and hat.
      {93, 0xe0b090, 0x403830, 0x707478, 0x4a4e52, 0x6a5a44, 0x2a1c14, 0x000000, 3, true, false, 0},
      // A woman in a green jacket and skirt with a bag.
      {94, 0xd8a078, 0x201008, 0x2c8a58, 0x1c5a38, 0x303040, 0x181818, 0xd08020, 4, false, true, 2},
      // The player: black jacket, orange scarf, spiky hair, taller than the others (the tips of the hair
      // stay inside the cell's gutter).
      {114, 0xe0b090, 0xd0d8e0, 0x202428, 0x101214, 0x4a5038, 0x181818, 0xff7a20, 5, false, false, 3},
  };
  return people[(sheet - 1) * 2 + row];
}

}  // namespace

Canvas drawPeopleSheet(int sheet) {
  Canvas c(256, 256, Rgba{0, 0, 0, 0});
  for (int row = 0; row < 2; ++row) {
    const Person& p = personOfSheet(sheet, row);
    // Each figure is drawn in a canvas of its own cell, so nothing reaches a neighbour, and stands inside the
    // cell's transparent gutter: the quad is 2 units high, so a 1.5-unit person fills three quarters of the cell.
    for (int column = 0; column < 2; ++column) {
      Canvas cell(PEOPLE_CELL, PEOPLE_CELL, Rgba{0, 0, 0, 0});
      drawPerson(cell, PEOPLE_CELL / 2.0f, PEOPLE_CELL - PEOPLE_GUTTER - 1.5f, p, column == 1);
      for (int y = 0; y < PEOPLE_CELL; ++y)
        for (int x = 0; x < PEOPLE_CELL; ++x) c.at(column * PEOPLE_CELL + x, row * PEOPLE_CELL + y) = cell.at(x, y);
    }
  }
  // Fully transparent pixels keep a neutral colour so filtering does not fringe.
  for (Rgba& px : c.px)
    if (px.a <= 0) px = Rgba{0.1f, 0.1f, 0.1f, 0};
  return c;
}
