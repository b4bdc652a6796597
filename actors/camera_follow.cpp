#include "actors/camera_follow.h"

#include <cmath>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "world/level.h"
#include "world/trace.h"

namespace {

constexpr float HEAD_HEIGHT = 1.3f;   // the first-person eye above the feet
constexpr float CHEST_HEIGHT = 1.0f;  // where the pull-in looks from
constexpr float WALL_GAP = 0.1f;      // a pulled-in eye stays this far off the wall

// Each smoothed step closes 20 % of the yaw gap, 30 % of the pitch gap and
// 40 % of the eye's distance to its target; the rest is kept.
constexpr float YAW_BLEND = 0.2f;
constexpr float YAW_KEEP = 0.8f;
constexpr float PITCH_BLEND = 0.3f;
constexpr float PITCH_KEEP = 0.7f;
constexpr float EYE_BLEND = 0.4f;
constexpr float EYE_KEEP = 0.6f;

constexpr float BACK_DISTANCE = 2.2f;  // how far back along the view the eye sits
constexpr float PITCH_SHARE = 0.6f;    // the view takes this share of the player's pitch

constexpr float HIGH_AIM_HEIGHT = 3.0f;
constexpr float HIGH_PITCH_DOWN = 0.2967059f;  // 17 degrees

constexpr float SHOULDER_AIM_HEIGHT = 1.8f;
constexpr float SHOULDER_TURN = 0.17453289f;        // the view 10 degrees left of the heading
constexpr float SHOULDER_PITCH_DOWN = 0.20943947f;  // 12 degrees
constexpr float SHOULDER_SIDE = 0.34906578f;        // the eye a further 20 degrees left

// One smoothed step toward the eye target (aimHeight above the feet, then
// backDistance back along the direction (pitch, eyeYaw)) with the yaw and pitch
// just computed.
void glideEye(const Actor& p, float aimHeight, float eyeYaw) {
  const float sinPitch = std::sin(camera.pitch);
  const float cosPitch = std::cos(camera.pitch);
  const float sinYaw = std::sin(eyeYaw);
  const float cosYaw = std::cos(eyeYaw);
  camera.eye.y = ((p.pos.y + aimHeight) - sinPitch * BACK_DISTANCE) * EYE_BLEND + camera.eye.y * EYE_KEEP;
  camera.eye.x = (p.pos.x - cosPitch * sinYaw * BACK_DISTANCE) * EYE_BLEND + camera.eye.x * EYE_KEEP;
  camera.eye.z = (p.pos.z - cosPitch * cosYaw * BACK_DISTANCE) * EYE_BLEND + camera.eye.z * EYE_KEEP;
}

}  // namespace

void updateCamera(int playerIndex) {
  if (playerIndex < 0 || playerIndex >= ACTOR_SLOTS) return;
  const Actor& p = actorTable.slots[playerIndex];
  switch (gameState.viewMode) {
    case VIEW_FIRST_PERSON:
      camera.roll = 0.0f;
      camera.yaw = p.yaw;
      camera.pitch = p.pitch;
      camera.eye = Vec3{p.pos.x, p.pos.y + HEAD_HEIGHT, p.pos.z};
      break;
    case VIEW_HIGH:
      camera.roll = 0.0f;
      camera.yaw = p.yaw * YAW_BLEND + camera.yaw * YAW_KEEP;
      camera.pitch = (p.pitch * PITCH_SHARE - HIGH_PITCH_DOWN) * PITCH_BLEND + camera.pitch * PITCH_KEEP;
      glideEye(p, HIGH_AIM_HEIGHT, camera.yaw);
      break;
    case VIEW_SHOULDER:
      camera.roll = 0.0f;
      camera.yaw = (p.yaw - SHOULDER_TURN) * YAW_BLEND + camera.yaw * YAW_KEEP;
      camera.pitch = (p.pitch * PITCH_SHARE - SHOULDER_PITCH_DOWN) * PITCH_BLEND + camera.pitch * PITCH_KEEP;
      glideEye(p, SHOULDER_AIM_HEIGHT, camera.yaw - SHOULDER_SIDE);
      break;
    default:
      // Fixed: nothing moves and nothing is pulled in.
      return;
  }
  // A wall between the player's chest and the eye pulls the eye in front of
  // it; the next step glides on from there. An unloaded level meets nothing.
  const Vec3 chest{p.pos.x, p.pos.y + CHEST_HEIGHT, p.pos.z};
  int triangle = 0;
  Vec3 hit;
  if (traceSegment(0, chest, camera.eye, &triangle, &hit)) {
    const Vec3& n = levelTable.slots[0].normals[triangle];
    camera.eye = Vec3{hit.x + WALL_GAP * n.x, hit.y + WALL_GAP * n.y, hit.z + WALL_GAP * n.z};
  }
}
