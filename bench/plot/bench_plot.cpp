// bench_plot OUT.png TITLE XLABEL YLABEL < DATA: draws the series of DATA as
// lines on axes from 0, with ticks, and a legend. DATA is text: a line
// "# NAME" starts a series, each line "X Y" adds a point to it. scripts/bench
// draws its plots with it.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/font.h"

namespace {

constexpr int WIDTH = 900, HEIGHT = 520;
// These margins leave a plot area of 620 by 420 pixels (900 - 80 - 200 by 520 - 40 - 60); the wide
// right margin holds the legend.
constexpr int LEFT = 80, RIGHT = 200, TOP = 40, BOTTOM = 60;
const uint32_t COLOURS[] = {0xd04040, 0x3070d0, 0x30a050, 0xd09020, 0x8040c0, 0x208080, 0x606060};

struct Series {
  std::string name;
  std::vector<double> x, y;
};

// Rows run from the top down, three bytes per pixel in red, green, blue order, and start out
// white.
std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 3, 255);
FontAtlas atlas;
int haveFont = 0;

// Pixels outside the image are dropped here, so callers need not clip. The colour is mixed with
// what is already there, and the 0.5 rounds to the nearest value.
void put(int x, int y, uint32_t rgb, double alpha = 1) {
  if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) return;
  uint8_t* p = &pixels[(static_cast<size_t>(y) * WIDTH + x) * 3];
  for (int c = 0; c < 3; ++c) {
    const double v = (rgb >> (16 - 8 * c)) & 0xFF;
    p[c] = static_cast<uint8_t>(p[c] * (1 - alpha) + v * alpha + 0.5);
  }
}

void line(double x0, double y0, double x1, double y1, uint32_t rgb, int thick) {
  // One step more than the longer side keeps samples less than a pixel apart, so the line has no
  // gaps. It also makes a zero-length line take one step instead of dividing by zero.
  const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const int x = static_cast<int>(x0 + t * (x1 - x0)), y = static_cast<int>(y0 + t * (y1 - y0));
    // The thickness grows right and down from the path, not evenly around it.
    for (int dy = 0; dy < thick; ++dy)
      for (int dx = 0; dx < thick; ++dx) put(x + dx, y + dy, rgb);
  }
}

// ASCII text with its top left at (x, y); right-aligned at x when right is set.
void text(int x, int y, const char* s, uint32_t rgb, int right = 0) {
  if (!haveFont) return;
  static VertexScreen v[FONT_MAX_QUADS * 4];
  const int quads = layoutText(atlas, s, TextRect{0, 0, 4000, 40}, TEXT_LEFT, 0xFFFFFFFF, v, FONT_MAX_QUADS);
  int width = 0;
  // Vertex 1 of each quad is its right bottom corner and vertex 3 its left top, so the largest x
  // here is the width of the text.
  for (int q = 0; q < quads; ++q) width = std::max(width, static_cast<int>(v[q * 4 + 1].x));
  if (right) x -= width;
  const ImageLevel& a = atlas.image.levels[0];
  for (int q = 0; q < quads; ++q) {
    const VertexScreen& rb = v[q * 4 + 1];
    const VertexScreen& lt = v[q * 4 + 3];
    for (int py = static_cast<int>(lt.y); py < static_cast<int>(rb.y); ++py)
      for (int px = static_cast<int>(lt.x); px < static_cast<int>(rb.x); ++px) {
        // Atlas texels are copied one to one, without scaling; only their alpha is used, as the
        // coverage for rgb.
        const int tx = static_cast<int>(lt.u * a.width) + px - static_cast<int>(lt.x);
        const int ty = static_cast<int>(lt.v * a.height) + py - static_cast<int>(lt.y);
        const uint32_t alpha = a.argb[static_cast<size_t>(ty) * a.width + tx] >> 24;
        if (alpha > 1) put(x + px, y + py, rgb, alpha / 255.0);
      }
  }
}

// A round step for about six ticks up to top.
double tickStep(double top) {
  // top must be above 0 for the logarithm. For 105, raw is 17.5 and p is 10; 1 * 10 is too small,
  // so the step is 20.
  const double raw = top / 6;
  const double p = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_plot OUT.png TITLE XLABEL YLABEL < DATA\n");
    return 2;
  }
  std::vector<Series> series;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, stdin)) {
    if (buffer[0] == '#') {
      std::string name = buffer + 1;
      while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      series.push_back({name, {}, {}});
      continue;
    }
    double x, y;
    // Blank or malformed lines are skipped, and so are infinities and NaNs, which would spoil the
    // axis ranges.
    if (std::sscanf(buffer, "%lf %lf", &x, &y) != 2 || !std::isfinite(x) || !std::isfinite(y)) continue;
    // Points that come before any "#" line go into a series without a name.
    if (series.empty()) series.push_back({"", {}, {}});
    series.back().x.push_back(x);
    series.back().y.push_back(y);
  }
  double xMax = 0, yMax = 0;
  for (const Series& s : series) {
    for (double v : s.x) xMax = std::max(xMax, v);
    for (double v : s.y) yMax = std::max(yMax, v);
  }
  // With no positive value the axis still needs a range above 0, for tickStep and for the
  // divisions in px and py.
  if (xMax <= 0) xMax = 1;
  if (yMax <= 0) yMax = 1;
  // The y axis gets 5% of headroom, then both ends are rounded up to a whole step: a largest y of
  // 100 gives 105, step 20 and an axis to 120.
  const double xStep = tickStep(xMax), yStep = tickStep(yMax * 1.05);
  xMax = std::ceil(xMax / xStep) * xStep;
  yMax = std::ceil(yMax * 1.05 / yStep) * yStep;
  // If the atlas cannot be built, text() draws nothing and the plot is written without labels.
  haveFont = buildFontAtlas("\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", 14, atlas);  // the head-up face

  const int plotW = WIDTH - LEFT - RIGHT, plotH = HEIGHT - TOP - BOTTOM;
  auto px = [&](double x) { return LEFT + x / xMax * plotW; };
  auto py = [&](double y) { return TOP + plotH - y / yMax * plotH; };
  char label[64];
  // Half a step of slack keeps the last tick when repeated addition overshoots the end slightly.
  for (double y = 0; y <= yMax + yStep / 2; y += yStep) {
    line(LEFT, py(y), LEFT + plotW, py(y), 0xe4e4e4, 1);
    std::snprintf(label, sizeof label, "%g", y);
    text(LEFT - 6, static_cast<int>(py(y)) - 8, label, 0x303030, 1);
  }
  for (double x = 0; x <= xMax + xStep / 2; x += xStep) {
    line(px(x), TOP + plotH, px(x), TOP + plotH + 5, 0x303030, 1);
    std::snprintf(label, sizeof label, "%g", x);
    text(static_cast<int>(px(x)) - 8, TOP + plotH + 8, label, 0x303030);
  }
  // The axes come after the grid so that they cover its pale line at y = 0.
  line(LEFT, TOP, LEFT, TOP + plotH, 0x303030, 1);
  line(LEFT, TOP + plotH, LEFT + plotW, TOP + plotH, 0x303030, 1);
  text(LEFT + plotW / 3, 4, argv[2], 0x000000);
  text(LEFT + plotW / 2 - 40, HEIGHT - 26, argv[3], 0x303030);
  text(8, TOP - 20, argv[4], 0x303030);
  for (size_t k = 0; k < series.size(); ++k) {
    const Series& s = series[k];
    const uint32_t colour = COLOURS[k % (sizeof COLOURS / sizeof COLOURS[0])];
    for (size_t i = 1; i < s.x.size(); ++i) line(px(s.x[i - 1]), py(s.y[i - 1]), px(s.x[i]), py(s.y[i]), colour, 2);
    // Short series also get a marker per point: a zero-length line of thickness 5, shifted by 2 to
    // centre it. A series of one point shows only this way.
    if (s.x.size() < 40)
      for (size_t i = 0; i < s.x.size(); ++i)
        line(px(s.x[i]) - 2, py(s.y[i]) - 2, px(s.x[i]) - 2, py(s.y[i]) - 2, colour, 5);
    const int ly = TOP + 10 + 22 * static_cast<int>(k);
    line(LEFT + plotW + 16, ly + 8, LEFT + plotW + 40, ly + 8, colour, 3);
    text(LEFT + plotW + 46, ly, s.name.c_str(), 0x202020);
  }
  if (!stbi_write_png(argv[1], WIDTH, HEIGHT, 3, pixels.data(), WIDTH * 3)) {
    std::fprintf(stderr, "bench_plot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
