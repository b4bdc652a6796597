// The camera follow: once per playing frame, last of the game passes, the
// camera is placed for the player by GameState.viewMode: in the player's
// head, gliding behind and above, behind the right shoulder, or frozen. In the
// three moving modes the eye is pulled in front of any wall between it and the
// player's chest, so the view never looks through the level.
//
//   updateCamera(gameState.playerActor);
#pragma once

#include <cstdint>

// Values of GameState.viewMode; F1 cycles them in this order.
enum : int32_t {
  VIEW_FIRST_PERSON = 0,  // in the player's head, looking where the player looks
  VIEW_HIGH = 1,          // smoothed, behind and above, aiming 3.0 above the feet
  VIEW_SHOULDER = 2,      // smoothed, behind the right shoulder, turned 10 degrees left
  VIEW_FIXED = 3,         // stays as the previous frame left it
};

// Moves the camera for the actor in slot playerIndex, read whether the slot is
// in use or not (a free slot keeps its last record, so the camera stays).
// Smoothed modes start from the camera's own previous values; the yaw is
// never wrapped.
void updateCamera(int playerIndex);
