// The weapon in the player's hand: one mesh draw of meshTable per piece with
// its own world transform, drawn lit, right after the level. The bullets in
// flight are drawn by render/bullet_draw.h.
//
//   if (actorTable.slots[gameState.playerActor].kind != 0) drawHeldWeapon();
#pragma once

// The player's selected weapon, a little to the right-front of its heading at
// hand height; the bomb and the present only while they are ready.
void drawHeldWeapon();
