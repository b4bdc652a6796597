#include "base/game_state.h"

GameState gameState;
FrameClock frameClock;
