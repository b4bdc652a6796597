// The crowd drawn as cut-out figures: every actor in use, the player
// included, is two back-to-back vertical quads 2 wide and 2 high standing on
// its feet and turned with its heading. Each people sheet is a 2 by 2 atlas:
// front views on its left half, back views on its right, the kinds of sprite
// half 0 in its top row and those of half 1 in its bottom row. All figures of
// one sheet go in one draw, so the whole crowd costs at most three draws. The
// corners are computed in world space under the identity world transform,
// into fixed storage of 12 vertices per actor slot.
//
//   gfx->setRenderState(RS_LIGHTING, 0);
//   drawPeople();
#pragma once

#include "gfx/device.h"

constexpr int FIGURE_VERTICES = 12;

// The 12 vertices (four triangles: the front side, then the back side) of the
// figure of actor slot `slot`, written to out.
void buildFigure(int slot, VertexPosTex* out);
// Sheets 1, 2 and 3 in this order, figures in slot order within a sheet: one
// texture change and one triangle-list draw per sheet with figures, none for a
// sheet without. An empty sheet slot draws its figures untextured.
void drawPeople();
