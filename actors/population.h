// Filling the actor table at the start of a game.
#pragma once

// Starts a new game: empties every dynamic table, resets the counters, the
// view and mouse modes and the camera.
void newGame();
