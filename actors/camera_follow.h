// The camera follow: once per playing frame, last of the game passes, the
// camera is placed for the player by GameState.viewMode: in the player's
// head, gliding behind and above, behind the right shoulder, or frozen. In the
// three moving modes the eye is pulled in front of any wall between it and the
// player's chest, so the view never looks through the level.
//
//   updateCamera(gameState.playerActor);
#pragma once

#include <cstdint>

#include "base/game_state.h"

// Moves the camera for the actor in slot playerIndex, read whether the slot is
// in use or not (a free slot keeps its last record, so the camera stays).
// Smoothed modes start from the camera's own previous values; the yaw is
// never wrapped.
void updateCamera(int playerIndex);
