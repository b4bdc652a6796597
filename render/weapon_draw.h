// The weapon in the player's hand and the bullets in flight, each one mesh
// draw of meshTable with its own world transform. The held weapon is drawn
// lit, right after the level; the bullets unlit, sharing one texture setting.
// Each bullet turns to a new random roll about its flight line every frame,
// drawn from the game's one generator: this is the one place where drawing
// changes game state, so headless runs draw their frames too.
//
//   if (actorTable.slots[gameState.playerActor].kind != 0) drawHeldWeapon();
//   drawBullets();
#pragma once

// The player's selected weapon, a little to the right-front of its heading at
// hand height; the bomb and the present only while they are ready.
void drawHeldWeapon();
// Every live bullet with its mesh's +z along its velocity.
void drawBullets();
