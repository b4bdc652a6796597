// The end of an actor's turn in the actor pass: death and the player's
// weapons. An actor whose health is gone dies with a spray of blood and a
// sound and is counted in GameState.deathPending; one that fell below the
// world's floor is dropped without a trace. Only the player's slot fires: the
// machine gun's bullets, the bomb and the present, each weapon with its own
// cooldown, all three counting down every turn whichever is selected.
//
//   moveActor(i);
//   if (endActorIfDead(i)) continue;           // the turn ends with the death
//   if (i == gameState.playerActor) useWeapons(i);
#pragma once

#include <cstdint>

// Frames each weapon is not ready after firing, by Actor.weapon.
constexpr int32_t MG_COOLDOWN = 3;
constexpr int32_t BOMB_COOLDOWN = 60;
constexpr int32_t PRESENT_COOLDOWN = 420;

// An actor below this height has fallen out of the level.
constexpr float WORLD_FLOOR = -20.0f;

// 1 when the actor in slot i (in use) died now: its slot is free and its turn
// is over. An actor that fell out of the level is freed too, silently and
// uncounted, and gives 0: its turn goes on.
int endActorIfDead(int i);
// The player's turn with the weapons: the cooldowns count down, then the
// selected weapon fires if CTRL_FIRE is set and it is ready.
void useWeapons(int i);
// Once a playing frame, after the passes: the pending deaths join the total
// once DEATH_FOLD_FRAMES + 1 frames have passed since the latest one.
void foldDeaths();
