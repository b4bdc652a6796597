#include "render/people_draw.h"

#include <cmath>

#include "actors/actor.h"
#include "gfx/matrix.h"
#include "render/resources.h"

namespace {

constexpr int PEOPLE_SHEETS = 3;
// The sheet of sprite t is texture slot t.
static_assert(TEX_PASSERBY1 == 1 && TEX_PASSERBY2 == 2 && TEX_PASSERBY3 == 3);

constexpr float QUARTER_TURN = 1.570796f;
constexpr float FIGURE_HEIGHT = 2.0f;  // the half width is 1: the corner columns sit 1 to each side

// Working storage of drawPeople, refilled for each sheet.
VertexPosTex peopleVertices[ACTOR_SLOTS * FIGURE_VERTICES];  // not digested: drawing scratch

}  // namespace

void buildFigure(int slot, VertexPosTex* out) {
  const Actor& a = actorTable.slots[slot];
  const float row = actorKindTable.kinds[a.kind].spriteHalf ? 0.5f : 0.0f;
  const float bottom = row + 0.5f;
  // The actor's right side and left side, 1 away from the feet.
  const float rightX = a.pos.x + std::sin(a.yaw + QUARTER_TURN);
  const float rightZ = a.pos.z + std::cos(a.yaw + QUARTER_TURN);
  const float leftX = a.pos.x + std::sin(a.yaw - QUARTER_TURN);
  const float leftZ = a.pos.z + std::cos(a.yaw - QUARTER_TURN);
  const float foot = a.pos.y;
  const float top = a.pos.y + FIGURE_HEIGHT;
  const VertexPosTex topRight{rightX, top, rightZ, 0.5f, row};
  const VertexPosTex topLeft{leftX, top, leftZ, 0.0f, row};
  const VertexPosTex bottomLeft{leftX, foot, leftZ, 0.0f, bottom};
  const VertexPosTex bottomRight{rightX, foot, rightZ, 0.5f, bottom};
  // The front side (left half of the sheet) winds clockwise seen from where
  // the actor faces, the back side (right half) seen from behind; either way
  // the picture's left edge is on the viewer's right.
  out[0] = topRight;
  out[1] = topLeft;
  out[2] = bottomLeft;
  out[3] = bottomRight;
  out[4] = topRight;
  out[5] = bottomLeft;
  out[6] = bottomRight;
  out[7] = VertexPosTex{leftX, foot, leftZ, 1.0f, bottom};
  out[8] = VertexPosTex{leftX, top, leftZ, 1.0f, row};
  out[9] = topRight;
  out[10] = bottomRight;
  out[11] = VertexPosTex{leftX, top, leftZ, 1.0f, row};
}

void drawPeople() {
  gfx->setTransform(TRANSFORM_WORLD, matrixIdentity());
  gfx->setVertexFormat(FVF_POS_TEX);
  for (int sheet = 1; sheet <= PEOPLE_SHEETS; ++sheet) {
    uint32_t figures = 0;
    for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
      const int32_t kind = actorTable.slots[slot].kind;
      if (kind == 0 || actorKindTable.kinds[kind].sprite != sheet) continue;
      buildFigure(slot, &peopleVertices[figures * FIGURE_VERTICES]);
      ++figures;
    }
    if (figures == 0) continue;
    gfx->setTexture(0, textureTable.slots[sheet]);
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_LIST, figures * 4, peopleVertices, sizeof(VertexPosTex));
  }
}
