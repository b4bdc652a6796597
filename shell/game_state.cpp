/*
 * Storage for the shared game state and the frame clock.
 */
#include "shell/game_state.h"

GameState gameState;
FrameClock frameClock;
