#include "render/scene.h"

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "gfx/device.h"
#include "gfx/matrix.h"
#include "render/bullet_draw.h"
#include "render/device_setup.h"
#include "render/effects_draw.h"
#include "render/hud.h"
#include "render/level_draw.h"
#include "render/mesh_draw.h"
#include "render/people_draw.h"
#include "render/resources.h"
#include "render/thrown_draw.h"
#include "render/title_screen.h"
#include "render/weapon_draw.h"
#include "world/vector.h"

namespace {

constexpr float FIELD_OF_VIEW_Y = 1.3089967f;  // 75 degrees
constexpr float ASPECT = 1.3333334f;           // 4:3
constexpr float NEAR_PLANE = 0.1f;
constexpr float FAR_PLANE = 150.0f;

}  // namespace

void setCameraMatrices() {
  Vec3 forward = {0.0f, 0.0f, 1.0f};
  Vec3 up = {0.0f, 1.0f, 0.0f};
  rotateRollPitchYaw(forward, camera.roll, camera.pitch, camera.yaw);
  rotateRollPitchYaw(up, camera.roll, camera.pitch, camera.yaw);
  const float eye[3] = {camera.eye.x, camera.eye.y, camera.eye.z};
  const float at[3] = {camera.eye.x + forward.x, camera.eye.y + forward.y, camera.eye.z + forward.z};
  const float upAxis[3] = {up.x, up.y, up.z};
  gfx->setTransform(TRANSFORM_VIEW, matrixLookAtLH(eye, at, upAxis));
  gfx->setTransform(TRANSFORM_PROJECTION, matrixPerspectiveFovLH(FIELD_OF_VIEW_Y, ASPECT, NEAR_PLANE, FAR_PLANE));
}

void drawScene() {
  if (gameState.screen == SCREEN_TITLE) {
    drawTitleScreen();
    return;
  }
  // The meshes are lit by the one light and the white material.
  gfx->setRenderState(RS_LIGHTING, 1);
  drawLevel(0);
  drawThrownItems();
  // The weapon in the player's hand, only while the player's slot is in use.
  if (gameState.playerActor >= 0 && gameState.playerActor < ACTOR_SLOTS &&
      actorTable.slots[gameState.playerActor].kind != 0)
    drawHeldWeapon();

  // Everything from here on shows its texture and vertex colour unlit.
  gfx->setRenderState(RS_LIGHTING, 0);
  drawBullets();
  drawPeople();
  gfx->setVertexFormat(FVF_POS_COLOR_TEX);
  drawDecals();
  // Sorted far to near, so that the blended sprites overlap as they should.
  drawParticles();
  drawHud();
}

int renderPausedFrame() {
  gfx->beginOverlay();
  gfx->beginScene();
  drawPauseNotice();
  gfx->endScene();
  return presentAndRecover();
}

int renderFrame() {
  setCameraMatrices();
  gfx->clear(CLEAR_COLOR, 1.0f);
  gfx->beginScene();
  drawScene();
  gfx->endScene();
  return presentAndRecover();
}
