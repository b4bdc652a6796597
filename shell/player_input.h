// The player's keys and mouse: once per playing frame `readPlayerInput`
// rebuilds the control bits of the player's slot (GameState.playerActor) from
// the key snapshot, cycles the weapon, the view mode and the mouse-look mode,
// and in the mouse-look modes turns the mouse's motion of the frame into the
// player's turn and pitch rates. The actor pass then acts on those fields as
// it does on everyone's.
#pragma once

#include <cstdint>

#include "base/game_state.h"

// Radians of turn per pixel of mouse motion, by mouse-look mode (0 for MOUSE_OFF).
extern const float MOUSE_TURN_PER_PIXEL[MOUSE_MODE_COUNT];

void readPlayerInput();

// How far the mouse has moved since the last call, as the distance of a
// cursor re-centred every frame from the window's centre: dx = 400 - x and
// dy = 300 - y, so moving right or down reads negative. While mouse look is
// on the cursor is hidden and held in the window, which stands in for
// putting it back in the centre. Either output may be null; the motion is
// used up all the same.
void readMouseDelta(int* dx, int* dy);
