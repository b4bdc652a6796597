// Effect sprites (soft-edged, with alpha ramps) and the weapon textures.
#include <algorithm>
#include <cmath>

#include "tools/datagen/art.h"

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// The result stays at 0 before a and at 1 after b, with a smooth start and end; halfway between
// them it is 0.5. The two edges must differ, because their distance is the divisor.
float smoothstep(float a, float b, float x) {
  float t = clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

// A radial sprite: colour and alpha from the distance to the centre (0 centre, 1 rim).
template <typename F>
Canvas radial(int n, F f) {
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Sampling at pixel centres keeps the sprite symmetric: with n = 64 the coordinates run from
      // -0.984 to 0.984. Corners lie at a radius of about 1.39, so f is also called beyond the
      // rim.
      float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      c.at(x, y) = f(std::sqrt(dx * dx + dy * dy), std::atan2(dy, dx), x, y);
    }
  return c;
}

}  // namespace

Canvas drawBloodDrop() {
  return radial(64, [](float r, float, int, int) {
    // Alpha reaches 0 at 0.95, before the outermost pixels, so the square canvas leaves no visible
    // edge.
    float a = 1 - smoothstep(0.45f, 0.95f, r);
    float k = 0.55f + 0.45f * (1 - r);
    return Rgba{0.55f * k, 0.02f, 0.03f, a};
  });
}

Canvas drawBloodSplash() {
  const int n = 128;
  // The angle is multiplied by whole numbers, so the wavy outline closes without a seam where
  // atan2 jumps from PI to -PI.
  return radial(n, [](float r, float ang, int x, int y) {
    // A ragged blot with a few droplets around it.
    float edge = 0.55f + 0.18f * std::sin(ang * 5 + 1.3f) + 0.1f * std::sin(ang * 11) +
                 0.12f * (fractalNoise(x, y, 128, 3, 201) - 0.5f);
    float a = 1 - smoothstep(edge - 0.12f, edge + 0.04f, r);
    for (int i = 0; i < 9; ++i) {
      // Both lines use the same hash value, so a droplet stays on its ray and only its distance
      // varies.
      float dx = std::cos(i * 2.4f + 0.5f) * (0.7f + 0.2f * hashUnit(i, 202));
      float dy = std::sin(i * 2.4f + 0.5f) * (0.7f + 0.2f * hashUnit(i, 202));
      // The 64 is half of n and repeats the mapping of radial; it has to change together with n.
      float px = (x + 0.5f) / 64 - 1 - dx, py = (y + 0.5f) / 64 - 1 - dy;
      float rr = 0.05f + 0.05f * hashUnit(i, 203);
      // Taking the maximum instead of a sum keeps alpha within 1 where droplets overlap the blot
      // or each other.
      a = std::max(a, 1 - smoothstep(rr * 0.6f, rr, std::sqrt(px * px + py * py)));
    }
    float k = 0.6f + 0.25f * fractalNoise(x, y, 128, 3, 204);
    return Rgba{0.5f * k, 0.015f, 0.02f, a * 0.95f};
  });
}

Canvas drawMuzzleFlash() {
  return radial(128, [](float r, float ang, int, int) {
    // The cosine term makes six rays. At angle 0 the flash reaches 0.9, while at 30 degrees,
    // between two rays, it reaches only 0.425.
    float star = 0.35f + 0.55f * std::pow(std::fabs(std::cos(ang * 3)), 6.0f) + 0.15f * std::fabs(std::sin(ang * 7));
    float a = 1 - smoothstep(0.1f, star, r);
    // The core blends the colour from white in the middle to orange at radius 0.35.
    float core = 1 - smoothstep(0.0f, 0.35f, r);
    return Rgba{1.0f, 0.75f + 0.25f * core, 0.3f + 0.7f * core, a};
  });
}

Canvas drawShellCase() {
  const int n = 32;
  Canvas c(n, n);
  float body[] = {11, 6, 21, 6, 21, 26, 11, 26};
  fillPolygon(c, body, 4, hexColor(0xc8a040));
  fillRect(c, 11, 6, 14, 26, hexColor(0xf0d070, 0.8f));  // highlight
  fillRect(c, 10, 24, 22, 27, hexColor(0x906a20));       // rim
  // Uncovered pixels get a brass tone but stay transparent, so texture filtering at the outline
  // does not mix in a foreign colour. This must come after the shapes, which decide what is
  // uncovered.
  for (Rgba& p : c.px)
    if (p.a <= 0) p = Rgba{0.5f, 0.4f, 0.15f, 0};
  return c;
}

Canvas drawRedLight() {
  return radial(64, [](float r, float, int, int) {
    // The clamp is needed beyond the rim: a negative base with the exponent 2.2 would give NaN.
    float a = std::pow(clamp01(1 - r), 2.2f);
    float core = 1 - smoothstep(0.0f, 0.25f, r);
    return Rgba{1.0f, 0.15f + 0.6f * core, 0.1f + 0.5f * core, a};
  });
}

Canvas drawSmoke() {
  return radial(128, [](float r, float, int x, int y) {
    float f = fractalNoise(x, y, 128, 4, 211);
    // One noise value drives outline, density and brightness, so they vary together. Above 0.5 it
    // pulls the outline inwards, below 0.5 it pushes it out.
    float a = (1 - smoothstep(0.3f, 1.0f, r + 0.25f * (f - 0.5f))) * (0.55f + 0.45f * f);
    float v = 0.55f + 0.3f * f;
    return Rgba{v, v, v * 1.02f, a * 0.8f};
  });
}

// Weapon textures: each mesh maps its faces onto regions of its own picture.
Canvas drawGunTexture() {
  const int n = 128;
  Canvas c(n, n);
  // The base metal covers the whole picture first; the later steps paint over their own regions.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float f = fractalNoise(x, y, n, 3, 221);
      float v = 0.16f + 0.1f * f;
      c.at(x, y) = Rgba{v, v * 1.02f, v * 1.08f, 1};
    }
  // Left half: receiver with panel lines and rivets; right top: barrel; right bottom: grip wood.
  for (int y = 8; y < 64; y += 14) strokeLine(c, 4, y, 60, y, 1, hexColor(0x05060a));
  for (int k = 0; k < 4; ++k) fillCircle(c, 10 + k * 14, 58, 1.6f, hexColor(0x5a5e66));
  for (int y = 0; y < 64; ++y)
    for (int x = 64; x < n; ++x) {
      // Each 16 rows form one rounded band, from 0.28 at its first row to 0.53 at its middle.
      float v = 0.28f + 0.25f * std::pow(std::sin((y % 16) / 16.0f * 3.14159f), 4.0f);
      c.at(x, y) = Rgba{v * 0.9f, v * 0.92f, v, 1};
    }
  for (int y = 64; y < n; ++y)
    for (int x = 64; x < n; ++x) {
      // The noise coordinate moves ten times faster down than across, which stretches the grain
      // along x.
      float g = valueNoise(x * 0.3f, y * 3, 8, 16, 222);
      c.at(x, y) = Rgba{0.35f + 0.15f * g, 0.2f + 0.08f * g, 0.1f, 1};
    }
  fillRect(c, 8, 80, 56, 96, hexColor(0xe0a020));  // a warning stripe on the magazine
  return c;
}

Canvas drawBombTexture() {
  const int n = 128;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float f = fractalNoise(x, y, n, 3, 231);
      c.at(x, y) = Rgba{0.32f + 0.08f * f, 0.34f + 0.08f * f, 0.18f + 0.05f * f, 1};
    }
  // A white label with black writing, tape bands, and a detonator panel in the corner.
  fillRect(c, 14, 20, 114, 52, hexColor(0xd8d4c0));
  // The writing has to follow the label, which would otherwise cover it.
  drawText(c, "C4", 22, 24, 22, 3.2f, hexColor(0x101010));
  drawText(c, "DANGER", 62, 30, 12, 2, hexColor(0x101010));
  fillRect(c, 0, 60, n, 70, hexColor(0x202020));
  fillRect(c, 0, 100, n, 110, hexColor(0x202020));
  fillRect(c, 96, 76, 124, 96, hexColor(0x303438));
  fillCircle(c, 104, 86, 4, hexColor(0xff2010));
  strokeLine(c, 70, 80, 90, 94, 2.5f, hexColor(0xd02020));
  strokeLine(c, 70, 86, 90, 98, 2.5f, hexColor(0x2040d0));
  return c;
}

Canvas drawShotTexture() {
  const int n = 64;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The squared sine gives two bright bands, at x = 16 and x = 48, and lets the left and right
      // edges meet without a seam.
      float band = 0.6f + 0.4f * std::pow(std::sin(x / 64.0f * 3.14159f * 2), 2.0f);
      bool tip = y < 24;
      Rgba col = tip ? hexColor(0xd08040) : hexColor(0xe8c050);
      c.at(x, y) = Rgba{col.r * band, col.g * band, col.b * band, 1};
    }
  return c;
}

Canvas drawPresentTexture() {
  const int n = 128;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Red paper with small white stars, a gold ribbon across the middle both ways.
      bool dot = ((x / 8 + y / 8) % 2 == 0) && (x % 8 - 4) * (x % 8 - 4) + (y % 8 - 4) * (y % 8 - 4) < 3;
      // A star is the 3 x 3 pixels around the centre of every other 8-pixel cell.
      Rgba col = dot ? hexColor(0xf0e0e0) : hexColor(0xc01830);
      // 63.5 is the middle between pixels 63 and 64, so both ribbons are centred and 20 pixels
      // wide. The smaller distance joins them into a cross, which covers the stars beneath.
      float d = std::min(std::fabs(x - 63.5f), std::fabs(y - 63.5f));
      if (d < 10) col = mixColor(hexColor(0xf0c030), hexColor(0xb08010), d / 12.0f);
      c.at(x, y) = col;
    }
  return c;
}
