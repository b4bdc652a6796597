// Key scripts for the headless runner: what the scripted platform delivers in
// each frame, and the run's own settings.
//
//   5:RETURN  40-90:W  60:MOUSE:-12:3  70-80:MOUSE:4:0  seed=7 frames=400 every=10
//
// Items are separated by commas or whitespace ('#' starts a comment in a
// file). FRAME:KEY presses KEY in that frame only, FIRST-LAST:KEY holds it
// from FIRST to LAST inclusive. KEY is a virtual-key name (RETURN, ESCAPE,
// F1..F12, SPACE, CONTROL, SHIFT, LEFT, UP, RIGHT, DOWN, LBUTTON, RBUTTON), a
// letter or a digit. FRAME:MOUSE:DX:DY (or FIRST-LAST:MOUSE:DX:DY, every
// frame of the span) makes the frame's readMouseDelta return DX, DY, in the
// platform's own sense (minus the motion, as with a cursor re-centred every
// frame); items for the same frame add up. seed=, frames= and every= set the
// random seed, the number of frames and the checkpoint period of a replay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KeySpan {
  uint32_t first, last;
  uint8_t vk;
};

struct MouseSpan {
  uint32_t first, last;
  int dx, dy;
};

struct KeyScript {
  std::vector<KeySpan> keys;
  std::vector<MouseSpan> mouse;
  // Settings the script gives; 0 in the *Set flags where it gives none.
  uint32_t seed = 1, frames = 200, every = 0;
  int seedSet = 0, framesSet = 0, everySet = 0;
};

// The virtual-key code of a key name (upper case), 1; 0 for an unknown name.
int keyCode(const std::string& name, uint8_t& vk);
// Adds the items of text to script; 0 (with the bad item on standard error)
// when one is malformed, then script is partly filled.
int parseKeyScript(const std::string& text, KeyScript& script);
// The same for a file, with '#' comments.
int readKeyScript(const char* path, KeyScript& script);
// Sets the scripted platform's keys and mouse delta for one frame.
void applyKeyScript(const KeyScript& script, uint32_t frame);
