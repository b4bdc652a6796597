// The program's icon, from the title picture: its moon and skyline behind the
// name's first letter in the title's neon, on a square with rounded corners,
// drawn once large and averaged down to each size.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/datagen/art.h"
#include "tools/datagen/files.h"
#include "tools/datagen/generate.h"

namespace {

constexpr int MASTER = 600;

Canvas drawMasterIcon() {
  const Canvas title = drawTitleBackdrop();
  // The right 600 by 600 of the title: the moon high on the right, the skyline below.
  Canvas c(MASTER, MASTER);
  const int left = title.width - MASTER;
  for (int y = 0; y < MASTER; ++y)
    for (int x = 0; x < MASTER; ++x) c.at(x, y) = title.at(left + x, y);
  // The title's neon over it, one letter large enough to read at 16 pixels.
  const float th = 380, tx = 110, ty = 120;
  for (int k = 0; k < 4; ++k) drawText(c, "K", tx, ty, th, th * (0.5f - k * 0.08f), hexColor(0xff5a28, 0.16f));
  drawText(c, "K", tx + 10, ty + 12, th, th * 0.16f, hexColor(0x000000, 0.6f));
  drawText(c, "K", tx, ty, th, th * 0.16f, hexColor(0xff7a3a));
  drawText(c, "K", tx, ty, th, th * 0.07f, hexColor(0xffe0b0));
  return c;
}

// Area average of the master over each pixel of a size by size picture.
Canvas averageDown(const Canvas& master, int size) {
  Canvas out(size, size);
  const double step = static_cast<double>(master.width) / size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double x0 = x * step, x1 = (x + 1) * step, y0 = y * step, y1 = (y + 1) * step;
      double r = 0, g = 0, b = 0, a = 0, total = 0;
      for (int sy = static_cast<int>(y0); sy < static_cast<int>(std::ceil(y1)); ++sy)
        for (int sx = static_cast<int>(x0); sx < static_cast<int>(std::ceil(x1)); ++sx) {
          const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
          const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
          const double w = wx * wy;
          const Rgba& p = master.at(sx, sy);
          r += p.r * w;
          g += p.g * w;
          b += p.b * w;
          a += p.a * w;
          total += w;
        }
      out.at(x, y) = rgb(static_cast<float>(r / total), static_cast<float>(g / total), static_cast<float>(b / total),
                         static_cast<float>(a / total));
    }
  return out;
}

// Corners rounded with a radius of an eighth of the side, their edge antialiased.
void roundCorners(Canvas& c) {
  const float size = static_cast<float>(c.width), radius = size / 8;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float cx = std::clamp(px, radius, size - radius), cy = std::clamp(py, radius, size - radius);
      const float d = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
      const float inside = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
      c.at(x, y).a *= inside;
    }
}

}  // namespace

int writeIcons(const std::string& dir, std::string& problem) {
  const Canvas master = drawMasterIcon();
  for (int size : ICON_SIZES) {
    Canvas icon = averageDown(master, size);
    roundCorners(icon);
    const std::string s = std::to_string(size);
    const std::string path = dir + "/" + s + "x" + s + "/apps/kestrelmoor.png";
    if (!writeFileBytes(path, encodePng(icon, false))) {
      problem = "cannot write " + path;
      return 0;
    }
  }
  return 1;
}
