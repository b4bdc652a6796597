// The bullets in flight: one mesh draw of meshTable each, unlit, sharing one
// texture setting. Each bullet turns to a new random roll about its flight
// line every frame, drawn from the game's one generator: this is the one
// place where drawing changes game state, so headless runs draw their frames
// too.
//
//   drawBullets();
#pragma once

// Every live bullet with its mesh's +z along its velocity.
void drawBullets();
