/*
 * Paints soft-edged shapes, strokes and lettering onto a Canvas, and turns integer hashes into
 * repeatable noise. A shape function clips its bounding box to the canvas, works out how much of
 * each pixel it covers, and passes that share to Canvas::blend, so later shapes lie over earlier
 * ones. Lettering takes the same path through strokeLine. Noise runs from hashInts up to
 * fractalNoise and keeps no state between calls.
 */
#include "tools/datagen/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Rgba hexColor(uint32_t v, float a) {
  return Rgba{((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}

Rgba mixColor(const Rgba& a, const Rgba& b, float t) {
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Colours are stored unmultiplied, so each side is weighted by its alpha and the sum divided by
// the new alpha. Opaque white at k 0.5 over an empty pixel stays pure white with alpha 0.5, so
// soft edges pick up no dark fringe.
void Canvas::blend(int x, int y, const Rgba& c, float k) {
  if (x < 0 || y < 0 || x >= width || y >= height || k <= 0) return;
  float sa = std::min(1.0f, c.a * k);
  Rgba& d = at(x, y);
  float oa = sa + d.a * (1 - sa);
  // With nothing visible on either side, the divisions below would be by zero.
  if (oa <= 0) {
    d = Rgba{};
    return;
  }
  d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
  d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
  d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
  d.a = oa;
}

void Canvas::put(int x, int y, const Rgba& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  at(x, y) = c;
}

uint32_t hashInts(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = 0x9E3779B9u ^ a;
  h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
  h ^= b * 0xC2B2AE35u;
  h = (h ^ (h >> 13)) * 0x27D4EB2Fu;
  h ^= c * 0x165667B1u;
  h = (h ^ (h >> 15)) * 0x85EBCA6Bu;
  return h ^ (h >> 16);
}

// Keeps the top 24 bits, which a float holds exactly; the largest result is 16777215/16777216,
// just under 1.
float hashUnit(uint32_t a, uint32_t b, uint32_t c) { return (hashInts(a, b, c) >> 8) * (1.0f / 16777216.0f); }

static float smooth(float t) { return t * t * (3 - 2 * t); }

// Blends the hash values of the four lattice points around (x, y). Neither cell nor period may be
// 0, as both divide.
float valueNoise(float x, float y, float cell, int period, uint32_t seed) {
  float fx = x / cell, fy = y / cell;
  int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  float tx = smooth(fx - ix), ty = smooth(fy - iy);
  auto v = [&](int gx, int gy) {
    // % keeps the sign of its left side, hence the second round: with period 4, -1 becomes 3 and 4
    // becomes 0.
    gx = ((gx % period) + period) % period;
    gy = ((gy % period) + period) % period;
    return hashUnit(static_cast<uint32_t>(gx), static_cast<uint32_t>(gy), seed);
  };
  float a = v(ix, iy), b = v(ix + 1, iy), c = v(ix, iy + 1), d = v(ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Each octave doubles the period and halves the cell, so their product stays equal to size and
// every layer tiles: size 256 gives cells of 64, 32, 16. Dividing by the summed weights (1.75 for
// three octaves) keeps the result in 0..1; octaves must be at least 1.
float fractalNoise(float x, float y, int size, int octaves, uint32_t seed) {
  float sum = 0, weight = 0, amp = 1;
  int period = 4;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * valueNoise(x, y, static_cast<float>(size) / period, period, seed + o * 101u);
    weight += amp;
    amp *= 0.5f;
    period *= 2;
  }
  return sum / weight;
}

static float coverage1(float lo, float hi, float p0) {
  // Overlap of pixel [p0, p0 + 1) with [lo, hi).
  return std::max(0.0f, std::min(hi, p0 + 1) - std::max(lo, p0));
}

void fillRect(Canvas& c, float x0, float y0, float x1, float y1, const Rgba& col) {
  int ix0 = std::max(0, static_cast<int>(std::floor(x0))), ix1 = std::min(c.width - 1, static_cast<int>(std::ceil(x1)));
  int iy0 = std::max(0, static_cast<int>(std::floor(y0))),
      iy1 = std::min(c.height - 1, static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y <= iy1; ++y) {
    float ky = coverage1(y0, y1, static_cast<float>(y));
    if (ky <= 0) continue;
    for (int x = ix0; x <= ix1; ++x) c.blend(x, y, col, ky * coverage1(x0, x1, static_cast<float>(x)));
  }
}

// The rim distance is exact for circles only. With rx 10 and ry 5, a point one pixel beyond the
// rim on the long axis counts as 0.5 outside, so the edge is softer there.
void fillEllipse(Canvas& c, float cx, float cy, float rx, float ry, const Rgba& col) {
  int x0 = std::max(0, static_cast<int>(cx - rx - 1)), x1 = std::min(c.width - 1, static_cast<int>(cx + rx + 1));
  int y0 = std::max(0, static_cast<int>(cy - ry - 1)), y1 = std::min(c.height - 1, static_cast<int>(cy + ry + 1));
  float r = std::min(rx, ry);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      float d = (std::sqrt(dx * dx + dy * dy) - 1) * r;  // roughly pixels outside the rim
      c.blend(x, y, col, std::clamp(0.5f - d, 0.0f, 1.0f));
    }
}

void fillCircle(Canvas& c, float cx, float cy, float r, const Rgba& col) { fillEllipse(c, cx, cy, r, r, col); }

// Coverage comes from a pixel centre's smallest signed distance to the edge lines. That describes
// an overlap of half-planes, which is why the shape must be convex.
void fillPolygon(Canvas& c, const float* xy, int n, const Rgba& col) {
  float minx = xy[0], maxx = xy[0], miny = xy[1], maxy = xy[1];
  double area = 0;
  for (int i = 0; i < n; ++i) {
    minx = std::min(minx, xy[2 * i]), maxx = std::max(maxx, xy[2 * i]);
    miny = std::min(miny, xy[2 * i + 1]), maxy = std::max(maxy, xy[2 * i + 1]);
    int j = (i + 1) % n;
    area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
  }
  // The sum is twice the signed area, and its sign makes inner distances positive for either
  // winding. The square (0,0) (4,0) (4,4) (0,4) sums to 32 and gives 1; reversed, it gives -1.
  float sign = area > 0 ? 1.0f : -1.0f;
  int x0 = std::max(0, static_cast<int>(minx) - 1), x1 = std::min(c.width - 1, static_cast<int>(maxx) + 1);
  int y0 = std::max(0, static_cast<int>(miny) - 1), y1 = std::min(c.height - 1, static_cast<int>(maxy) + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float px = x + 0.5f, py = y + 0.5f, inside = 1e9f;
      for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        float ex = xy[2 * j] - xy[2 * i], ey = xy[2 * j + 1] - xy[2 * i + 1];
        float len = std::sqrt(ex * ex + ey * ey);
        if (len <= 0) continue;
        float d = sign * (ex * (py - xy[2 * i + 1]) - ey * (px - xy[2 * i])) / len;
        inside = std::min(inside, d);
      }
      c.blend(x, y, col, std::clamp(inside + 0.5f, 0.0f, 1.0f));
    }
}

// Uses the distance to the nearest point of the segment; clamping t is what rounds the ends. At
// width 2, a pixel centre 1.2 away gets coverage 0.3.
void strokeLine(Canvas& c, float x0, float y0, float x1, float y1, float w, const Rgba& col) {
  float r = w * 0.5f;
  int ix0 = std::max(0, static_cast<int>(std::min(x0, x1) - r - 1));
  int ix1 = std::min(c.width - 1, static_cast<int>(std::max(x0, x1) + r + 1));
  int iy0 = std::max(0, static_cast<int>(std::min(y0, y1) - r - 1));
  int iy1 = std::min(c.height - 1, static_cast<int>(std::max(y0, y1) + r + 1));
  float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      float px = x + 0.5f - x0, py = y + 0.5f - y0;
      // A line of no length becomes a round dot, which drawText relies on.
      float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
      float ex = px - t * dx, ey = py - t * dy;
      float d = std::sqrt(ex * ex + ey * ey);
      c.blend(x, y, col, std::clamp(r - d + 0.5f, 0.0f, 1.0f));
    }
}

// Glyphs as polylines on a 4 wide, 6 high cell, y down: pairs of digits are
// points, blanks join points into a line, '|' starts a new line.
static const char* glyphStrokes(char ch) {
  switch (ch) {
    case 'A':
      return "06 02 20 42 46|04 44";
    case 'B':
      return "00 06 36 45 44 33 03|33 42 41 30 00";
    case 'C':
      return "41 30 10 01 05 16 36 45";
    case 'D':
      return "00 06 26 44 42 20 00";
    case 'E':
      return "40 00 06 46|03 33";
    case 'F':
      return "40 00 06|03 33";
    case 'G':
      return "41 30 10 01 05 16 36 45 43 23";
    case 'H':
      return "00 06|40 46|03 43";
    case 'I':
      return "10 30|20 26|16 36";
    case 'J':
      return "40 45 36 16 05";
    case 'K':
      return "00 06|40 04|13 46";
    case 'L':
      return "00 06 46";
    case 'M':
      return "06 00 23 40 46";
    case 'N':
      return "06 00 46 40";
    case 'O':
      return "10 30 41 45 36 16 05 01 10";
    case 'P':
      return "06 00 30 41 42 33 03";
    case 'Q':
      return "10 30 41 45 36 16 05 01 10|24 46";
    case 'R':
      return "06 00 30 41 42 33 03|23 46";
    case 'S':
      return "41 30 10 01 02 13 33 44 45 36 16 05";
    case 'T':
      return "00 40|20 26";
    case 'U':
      return "00 05 16 36 45 40";
    case 'V':
      return "00 26 40";
    case 'W':
      return "00 16 23 36 40";
    case 'X':
      return "00 46|40 06";
    case 'Y':
      return "00 23 40|23 26";
    case 'Z':
      return "00 40 06 46";
    case '0':
      return "10 30 41 45 36 16 05 01 10";
    case '1':
      return "11 20 26|16 36";
    case '2':
      return "01 10 30 41 42 06 46";
    case '3':
      return "01 10 30 41 42 33 13|33 44 45 36 16 05";
    case '4':
      return "36 30 04 44";
    case '5':
      return "40 00 03 33 44 45 36 06";
    case '6':
      return "41 30 10 01 05 16 36 45 44 33 03";
    case '7':
      return "00 40 16";
    case '8':
      return "13 02 01 10 30 41 42 33 13 04 05 16 36 45 44 33";
    case '9':
      return "43 03 02 01 10 30 41 45 36 16";
    case '-':
      return "03 43";
    case '.':
      return "26 26";
    case '!':
      return "20 24|26 26";
    case '/':
      return "06 40";
    default:
      return "";
  }
}

static constexpr float GLYPH_ADVANCE = 5.5f;  // cell units per letter

// No 1.5 unit gap follows the last letter: three letters at h 12 give (16.5 - 1.5) * 2 = 30.
// Stroke thickness is not counted.
float textWidth(const std::string& text, float h) {
  if (text.empty()) return 0;
  return (text.size() * GLYPH_ADVANCE - 1.5f) * h / 6.0f;
}

// Every character takes one advance, drawn or not. At h 12 a unit is 2 pixels, so 'T' is a bar
// from (x, y) to (x + 8, y) and a stem from (x + 4, y) down to y + 12.
float drawText(Canvas& c, const std::string& text, float x, float y, float h, float w, const Rgba& col) {
  float s = h / 6.0f;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* g = glyphStrokes(text[i]);
    float ox = x + i * GLYPH_ADVANCE * s;
    float px = 0, py = 0;
    bool have = false;
    for (const char* p = g; *p;) {
      if (*p == '|') {
        have = false;
        ++p;
        continue;
      }
      if (*p == ' ') {
        ++p;
        continue;
      }
      float qx = ox + (p[0] - '0') * s, qy = y + (p[1] - '0') * s;
      // A first point followed by a blank is only remembered, as the start of a line. Reading p[2]
      // stays inside the string, since its terminating null follows the last pair.
      if (have)
        strokeLine(c, px, py, qx, qy, w, col);
      else if (p[2] != ' ')
        strokeLine(c, qx, qy, qx, qy, w, col);  // a lone point is a dot
      px = qx, py = qy, have = true;
      p += 2;
    }
  }
  return textWidth(text, h);
}
