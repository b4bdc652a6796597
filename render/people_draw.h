// The crowd drawn as cut-out figures: every actor in use, the player
// included, is two back-to-back vertical quads 2 wide and 2 high standing on
// its feet and turned with its heading. Each people sheet is a 2 by 2 atlas:
// front views on its left half, back views on its right, the kinds of sprite
// half 0 in its top row and those of half 1 in its bottom row. All figures of
// one sheet go in one draw, so the whole crowd costs at most three draws. The
// corners are computed in world space under the identity world transform,
// into fixed storage of 12 vertices per actor slot.
//
// Most of a picture is transparent, and the alpha test throws those texels
// away; filling them still costs the rasterizer. So each side of a figure is
// drawn as the parts of its quad that can show anything: up to three
// rectangles of the picture, one above the other, outside which every
// filtered sample, at every mip level the sheet has, reads only texels of
// alpha 0 (the sampler repeats, so a picture's edge rows can read the feet of
// the picture below it or across the sheet's edge: those thin strips are
// rectangles of their own). Each rectangle is drawn where it lies on the
// whole quad, so every pixel it covers gets the texture coordinates it had.
// They are measured from the sheet's pixels when it is loaded (measureSheet);
// a sheet that was not measured, or trimming turned off, draws whole quads.
//
//   gfx->setRenderState(RS_LIGHTING, 0);
//   drawPeople();
#pragma once

#include "gfx/device.h"

// A whole figure: two sides of two triangles each.
constexpr int FIGURE_VERTICES = 12;
constexpr int PART_BOXES = 3;
// A trimmed figure: up to PART_BOXES rectangles of two triangles on each side.
constexpr int FIGURE_MAX_VERTICES = 2 * PART_BOXES * 6;

// A rectangle of texture coordinates, u0 <= u1 and v0 <= v1.
struct UvRect {
  float u0, v0, u1, v1;
};

// The rectangles of a picture that can show, top to bottom, not overlapping.
struct PicturePart {
  int count;  // 0 when nothing can show
  UvRect boxes[PART_BOXES];
};

// Where in `region` (of the image's texture coordinates) a bilinear,
// mip-mapped, repeating sampler can read a texel of alpha above 0, at any of
// the image's levels: the runs of rows that can, each the rectangle over the
// columns that can in its rows, widened by half a texel of level 0 and kept
// within the region; runs that then meet are one, and the closest are joined
// until there are at most PART_BOXES. Outside them every sample is fully
// transparent. The whole region when the image has no levels or its levels
// do not halve in turn.
PicturePart showingPart(const Image& image, const UvRect& region);

// Measures the four pictures of people sheet `sheet` (1 to 3) from the image
// uploaded as `texture`; its figures are trimmed while textureTable holds that
// texture for the sheet.
void measureSheet(int sheet, const Image& image, TextureId texture);
// Forgets every measurement: every figure whole again.
void forgetSheetMeasures();
// Trimming on (1, the default) or off (0: every figure its whole quad, as a
// reference for the trimmed ones).
void setFigureTrimming(int on);

// The triangles of the figure of actor slot `slot` written to out (room for
// FIGURE_MAX_VERTICES): the front side, then the back side. Returns how many
// vertices: FIGURE_VERTICES for a whole figure.
int buildFigure(int slot, VertexPosTex* out);
// Sheets 1, 2 and 3 in this order, figures in slot order within a sheet: one
// texture change and one triangle-list draw per sheet with figures, none for a
// sheet without. An empty sheet slot draws its figures untextured.
void drawPeople();
