#include "shell/new_game.h"

#include <cmath>

#include "actors/actor.h"
#include "actors/population.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "effects/bullets.h"
#include "effects/particles.h"
#include "effects/thrown_items.h"
#include "platform/platform.h"

namespace {

// Where the camera starts relative to the player: 4.5 away, 60 degrees to the
// right of the heading, turned 110 degrees to the left of it, a little above
// the ground and tipped up by 10 degrees. The camera follow takes over from
// the first frame.
constexpr float START_CAMERA_DISTANCE = 4.5f;
constexpr float START_CAMERA_BEARING = 1.0471973f;
constexpr float START_CAMERA_TURN = 1.9198618f;
constexpr float START_CAMERA_HEIGHT = 0.4f;
constexpr float START_CAMERA_PITCH = 0.17453289f;

}  // namespace

void newGame() {
  // Every dynamic table is emptied first.
  clearParticles();
  clearDecals();
  clearActors();
  clearBullets();
  clearThrownItems();

  gameState.lastKillFrame = 0;
  gameState.deathPending = 0;
  gameState.deathTotal = 0;
  gameState.viewMode = START_VIEW_MODE;
  gameState.mouseMode = MOUSE_OFF;
  gameState.presentActive = 0;
  // Mouse mode 0 is mouse look off: the cursor is free again.
  platform->setMouseLook(0);

  // The table was just emptied, so the player lands in slot 0. Without ground
  // under the drop point the index of the previous game stays.
  const int dropped = dropPlayer();
  if (dropped >= 0) gameState.playerActor = dropped;

  // The camera starts from the player's slot even when nobody stands in it.
  camera.eye.y = START_CAMERA_HEIGHT;
  camera.pitch = START_CAMERA_PITCH;
  camera.roll = 0.0f;
  if (gameState.playerActor >= 0 && gameState.playerActor < ACTOR_SLOTS) {
    Actor& player = actorTable.slots[gameState.playerActor];
    // The player's collision sweep runs every frame.
    player.checkInterval = 1;
    camera.eye.x = player.pos.x + START_CAMERA_DISTANCE * std::sin(player.yaw + START_CAMERA_BEARING);
    camera.eye.z = player.pos.z + START_CAMERA_DISTANCE * std::cos(player.yaw + START_CAMERA_BEARING);
    camera.yaw = player.yaw - START_CAMERA_TURN;
  }

  placeStartingGroups();
}
