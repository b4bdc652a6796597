// Filling the town with people. Every placement probes the level with a
// vertical segment through its whole height and stands the actor 0.05 above
// the highest surface met, a roof as readily as a street; where the probe
// meets nothing, nobody is placed. A new game drops the player and places the
// five starting groups; during play the crowd is topped up near the middle of
// the town every sixth frame while fewer than 500 actors exist.
//
//   int player = dropPlayer();  // -1 when there is no ground at the drop point
//   placeStartingGroups();
//   replenishCrowd();           // first of the playing passes, every frame
#pragma once

#include "base/vec3.h"

// The highest surface of level slot 0 at (x, z): 1 and the point met, or 0
// when the vertical probe meets nothing (ground is then left as it was).
int probeGround(float x, float z, Vec3& ground);
// One person scattered up to 4.0 per axis around (cx, cz): x, then z, are
// drawn before the probe; only where it meets ground are the kind, then the
// heading, drawn and the person spawned (a full table places nobody). 1 when
// the probe met ground.
int placePerson(float cx, float cz);
// The player (kind 6) at its fixed drop point facing its fixed heading: the
// slot spawned into, or -1 when the probe misses (or the table is full).
int dropPlayer();
// The five starting groups in their order, each its number of tries around
// its centre; a try whose probe misses still counts.
void placeStartingGroups();
// Adds one person near (0, 0) on frames whose counter is a multiple of 6,
// while fewer than 500 slots are in use. It draws nothing on other frames
// and nothing when the table is full. The person takes the lowest free slot,
// which may be the player's: it is then the player.
void replenishCrowd();
