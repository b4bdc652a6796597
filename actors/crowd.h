// The crowd's steering: once a frame every person but the player has a few of
// its control bits flipped at random and is nudged by the height it stands
// at. High roofs keep people on headings near 0 or +-90 degrees; the middle
// level sends them along its district's heading; on the low level they turn
// from walls ahead and step away from walls behind; in the street band they
// are drawn toward the gathering point and toward a thrown present. Only
// CTRL_FORWARD, CTRL_TURN_LEFT and CTRL_TURN_RIGHT are ever touched; the
// movement pass acts on them in the next frame. No state of its own but the
// freeze flag in the game state.
#pragma once

// Feet heights that divide the levels.
constexpr float CROWD_HIGH_LEVEL = 13.5f;    // above: the high roofs
constexpr float CROWD_MIDDLE_LEVEL = 11.0f;  // above, up to the high level: the raised deck
constexpr float CROWD_STREET_BAND = 1.0f;    // below: where the gathering point and presents draw people
// Where people in the street band gather (x, z).
constexpr float CROWD_GATHER_X = 0.0f;
constexpr float CROWD_GATHER_Z = -16.0f;

void updateCrowd();
// F12: freezes or frees the crowd. Freezing stops everyone at once, the
// player too until the next input pass; while frozen the frame skips the
// crowd's steering.
void toggleCrowdFreeze();
