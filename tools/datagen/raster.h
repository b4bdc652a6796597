// A small floating-point RGBA canvas with the drawing the generator's pictures
// need: filled shapes with soft (anti-aliased) edges, thick strokes, value
// noise from a fixed seed, and a stroke font for the few words the pictures
// carry. Everything is deterministic: the same calls give the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

inline Rgba rgb(float r, float g, float b, float a = 1) { return Rgba{r, g, b, a}; }
// 0xRRGGBB as a colour.
Rgba hexColor(uint32_t rgb, float a = 1);
Rgba mixColor(const Rgba& a, const Rgba& b, float t);

struct Canvas {
  int width = 0, height = 0;
  std::vector<Rgba> px;  // row 0 at the top

  Canvas() = default;
  Canvas(int w, int h, Rgba fill = {}) : width(w), height(h), px(size_t(w) * h, fill) {}
  Rgba& at(int x, int y) { return px[size_t(y) * width + x]; }
  const Rgba& at(int x, int y) const { return px[size_t(y) * width + x]; }
  // Source-over blend of c with coverage k (0..1) at (x, y); ignores points outside.
  void blend(int x, int y, const Rgba& c, float k);
  // Replaces the pixel (colour and alpha), for cut-out pictures.
  void put(int x, int y, const Rgba& c);
};

// A 32-bit hash of integers, the source of every "random" choice in the pictures.
uint32_t hashInts(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// Uniform value in [0, 1) from a hash.
float hashUnit(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// Smooth value noise in [0, 1] at (x, y) with a lattice of `cell` pixels that wraps every `period` cells.
float valueNoise(float x, float y, float cell, int period, uint32_t seed);
// Sum of octaves of value noise, tiling over a canvas of `size` pixels.
float fractalNoise(float x, float y, int size, int octaves, uint32_t seed);

// Axis-aligned rectangle [x0, x1) x [y0, y1) in pixels, with fractional edges antialiased.
void fillRect(Canvas& c, float x0, float y0, float x1, float y1, const Rgba& col);
void fillCircle(Canvas& c, float cx, float cy, float r, const Rgba& col);
void fillEllipse(Canvas& c, float cx, float cy, float rx, float ry, const Rgba& col);
// Convex polygon given by its corners (any winding).
void fillPolygon(Canvas& c, const float* xy, int corners, const Rgba& col);
// A line of the given width with round ends.
void strokeLine(Canvas& c, float x0, float y0, float x1, float y1, float width, const Rgba& col);

// The stroke font: capitals, digits and a few signs on a 4 by 6 cell. Draws
// `text` with its top-left corner at (x, y), letters `h` pixels high, strokes
// `w` pixels wide. Returns the width drawn.
float drawText(Canvas& c, const std::string& text, float x, float y, float h, float w, const Rgba& col);
float textWidth(const std::string& text, float h);
