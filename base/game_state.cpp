/*
 * Defines the zero-initialised game record and frame clock, and pairs the record with the function
 * that digests it field by field.
 */
#include "base/game_state.h"

#include "base/digest.h"

GameState gameState;
const DigestedTable gameStateDigested("gameState", gameState, digestGameState);
FrameClock frameClock;  // not digested: wall-clock pacing, different in every run

// A field added to GameState needs a line here too, or runs differing only in it digest alike.
void digestGameState(Digest& d, const GameState& s) {
  digestAdd(d, s.screen);
  digestAdd(d, s.running);
  digestAdd(d, s.frameCounter);
  digestAdd(d, s.crowdFrozen);
  digestAdd(d, s.viewMode);
  digestAdd(d, s.mouseMode);
  digestAdd(d, s.playerActor);
  digestAdd(d, s.deathPending);
  digestAdd(d, s.lastKillFrame);
  digestAdd(d, s.deathTotal);
  digestAdd(d, s.presentActive);
  digestAdd(d, s.keysNow);
  // keyPressed() also reads this older snapshot, so keysNow alone would not settle its result.
  digestAdd(d, s.keysBefore);
  digestAdd(d, s.mainWindow);
}
