// Moving every actor, the player and the people alike, once per playing
// frame: a ground probe, walking, turning and jumping by the control bits,
// separation from neighbours, wall feelers, integration and, every
// Actor.checkInterval frames, a swept segment at the feet and one at the head
// that bounce the actor off the level. Hard impacts cost health and spill a
// blood splash. Actors are moved one after another in slot order, so a later
// actor sees the earlier ones already moved this frame. The frame is read from
// GameState.frameCounter.
//
//   readPlayerInput();  // the player's control bits for this frame
//   updateActors();
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "base/vec3.h"

// The actor pass over all 500 slots.
void updateActors();

// The movement of the actor in slot i (in use), from its ground probe to its
// collision sweep.
void moveActor(int i);

// Pushes the actor in slot i and the actors of the half of the table it scans
// this frame apart where their bodies overlap; changes velocities only. The
// candidates come from the neighbour grid, which must hold every slot in use
// where it stands: binActors() before the first call, rebinActor(j) after
// slot j moves (updateActors does both).
void separateActor(int i);

// Puts every slot in use into the neighbour grid, over the crowd's extent.
void binActors();
// Moves slot i's entry in the grid to where it stands now (or out of the grid
// when the slot is free).
void rebinActor(int i);

// An impact of speed v into the surface of unit normal n: above threshold it
// costs health, and a hard one spills one blood splash at f times the body's
// height, flying into the surface.
void applyImpactDamage(Actor& actor, float v, float threshold, const Vec3& n, float f);
