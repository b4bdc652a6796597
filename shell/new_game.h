// Starting a game from the title screen.
#pragma once

// Starts a new game: empties every dynamic table, resets the counters, the
// view and mouse modes and the camera.
void newGame();
