#include "render/weapon_draw.h"

#include <cmath>

#include "actors/actor.h"
#include "base/game_state.h"
#include "base/slots.h"
#include "gfx/device.h"
#include "render/mesh_draw.h"
#include "render/resources.h"
#include "world/vector.h"

namespace {

// The machine gun and, outside view mode 0, the bomb and the present are held
// 0.15 away at 50 degrees right of the heading; in view mode 0 the bomb and
// the present are held 0.2 away at 40 degrees, higher and smaller.
constexpr float HAND_SIDE = 0.15f;
constexpr float HAND_SIDE_ANGLE = 0.87266445f;  // 50 degrees
constexpr float CLOSE_SIDE = 0.2f;
constexpr float CLOSE_SIDE_ANGLE = 0.69813156f;  // 40 degrees
constexpr float MG_HEIGHT = 0.9f;
constexpr float MG_SCALE = 0.25f;
constexpr float THROWN_HEIGHT = 0.7f;
constexpr float THROWN_SCALE = 0.2f;
constexpr float CLOSE_HEIGHT = 1.0f;
constexpr float CLOSE_SCALE = 0.14f;
constexpr float CLOSE_PITCH = 0.8f;  // of the player's pitch

void drawHeld(const Actor& p, float side, float sideAngle, float height, float rotX, float rotY, float scale,
              int texture, int mesh) {
  drawMesh(p.pos.x + side * std::sin(p.yaw + sideAngle), p.pos.y + height, p.pos.z + side * std::cos(p.yaw + sideAngle),
           rotX, rotY, 0.0f, scale, texture, mesh);
}

}  // namespace

void drawHeldWeapon() {
  if (gameState.playerActor < 0 || gameState.playerActor >= ACTOR_SLOTS) return;
  const Actor& p = actorTable.slots[gameState.playerActor];
  const float y = p.yaw, pitch = p.pitch;
  const int close = gameState.viewMode == VIEW_FIRST_PERSON;
  switch (p.weapon) {
    case WEAPON_MG:
      // Drawn whatever its cooldown.
      drawHeld(p, HAND_SIDE, HAND_SIDE_ANGLE, MG_HEIGHT, -pitch, y, MG_SCALE, TEX_W_MG, MESH_W_MG);
      break;
    case WEAPON_BOMB:
      // After a throw the hand is empty until the weapon is ready again.
      if (p.cooldown[WEAPON_BOMB] != 0) break;
      if (close)
        drawHeld(p, CLOSE_SIDE, CLOSE_SIDE_ANGLE, CLOSE_HEIGHT, CLOSE_PITCH * pitch, y + HALF_TURN, CLOSE_SCALE,
                 TEX_W_C4, MESH_W_C4);
      else
        drawHeld(p, HAND_SIDE, HAND_SIDE_ANGLE, THROWN_HEIGHT, pitch, y + HALF_TURN, THROWN_SCALE, TEX_W_C4, MESH_W_C4);
      break;
    case WEAPON_PRESENT:
      if (p.cooldown[WEAPON_PRESENT] != 0) break;
      if (close)
        drawHeld(p, CLOSE_SIDE, CLOSE_SIDE_ANGLE, CLOSE_HEIGHT, -CLOSE_PITCH * pitch, y, CLOSE_SCALE, TEX_W_PRE,
                 MESH_W_PRE);
      else
        drawHeld(p, HAND_SIDE, HAND_SIDE_ANGLE, THROWN_HEIGHT, -pitch, y, THROWN_SCALE, TEX_W_PRE, MESH_W_PRE);
      break;
  }
}
