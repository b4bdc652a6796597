// Key scripts: the input of a whole run, frame by frame, as the headless
// runner plays it (kestrelmoor-headless --script), the program plays it
// (kestrelmoor --play) and the program writes it (kestrelmoor --record).
//
//   5:RETURN  40-90:W  60:MOUSE:-12:3  70-80:MOUSE:4:0  seed=7 frames=400 every=10
//   120:KEYS:W+CONTROL  131:KEYS:W  140:KEYS:NONE
//
// Frames are counted from 0, the first frame the run plays; frame F's items
// make the keyboard snapshot and the mouse motion that frame F reads. Items
// are separated by commas or whitespace ('#' starts a comment in a file).
//
// - FRAME:KEY presses KEY in that frame only; FIRST-LAST:KEY holds it from
//   FIRST to LAST inclusive. KEY is a virtual-key name (RETURN, ESCAPE,
//   F1..F12, SPACE, CONTROL, SHIFT, LEFT, UP, RIGHT, DOWN, LBUTTON, RBUTTON),
//   a letter, a digit, or any virtual-key code as 0x and two hexadecimal digits.
// - FRAME:KEYS:KEY+KEY+... holds exactly those keys from FRAME on, up to the
//   frame before the next KEYS item, or to the end of the run if there is
//   none; FRAME:KEYS:NONE holds none. The other items add their keys on top.
//   A recording is written this way: one KEYS item in every frame whose
//   snapshot differs from the frame before, so a held key is in the file from
//   the frame it went down, even when the recording is cut off.
// - FRAME:MOUSE:DX:DY (or FIRST-LAST:MOUSE:DX:DY, every frame of the span)
//   makes the frame's first readMouseDelta return DX, DY, in the platform's
//   own sense (minus the motion, as with a cursor re-centred every frame), and
//   any later one in the frame 0, 0; items for the same frame add up.
// - seed=, frames= and every= set the random seed, the number of frames and
//   the checkpoint period of a replay; a later setting replaces an earlier one
//   (numbers may have leading zeros). Without frames= a run lasts to the last
//   frame any item names.
#pragma once

#include <cstddef>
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

// The keys a KEYS item holds from its frame on, one bit per virtual-key code.
struct KeyHold {
  uint32_t first;
  uint8_t down[32];
};

struct KeyScript {
  std::vector<KeySpan> keys;
  std::vector<MouseSpan> mouse;
  std::vector<KeyHold> holds;  // in frame order
  // Settings the script gives; 0 in the *Set flags where it gives none.
  uint32_t seed = 1, frames = 200, every = 0;
  int seedSet = 0, framesSet = 0, everySet = 0;
};

// The virtual-key code of a key name (upper case), 1; 0 for an unknown name.
int keyCode(const std::string& name, uint8_t& vk);
// The name a script writes for a virtual-key code (a 0x form where it has none).
const char* keyName(uint8_t vk);
// What a script's items may be, for the message about a malformed one.
inline constexpr const char* KEY_SCRIPT_ITEMS =
    "items are FRAME:KEY or FIRST-LAST:KEY, FRAME:MOUSE:DX:DY, seed=S, frames=N and every=K; keys are RETURN (ENTER), "
    "ESCAPE (ESC), SPACE, CONTROL (CTRL), SHIFT, LEFT, UP, RIGHT, DOWN, LBUTTON, RBUTTON, A to Z, 0 to 9, F1 to F12 "
    "and 0xNN for any other code";
// Adds the items of text to script; 0 (with the bad item on standard error)
// when one is malformed, then script is partly filled.
int parseKeyScript(const std::string& text, KeyScript& script);
// The same, with the bad item named in `error` (one line without a newline)
// instead of on standard error.
int parseKeyScript(const std::string& text, KeyScript& script, char* error, size_t errorSize);
// The same for a file, with '#' comments: 1, or 0 with one line in `error`
// (without a newline) that names the file, and the line for a malformed item.
// A missing, unreadable or empty path and anything but a regular file (a
// folder, a pipe, which would block) are refused.
int readKeyScript(const char* path, KeyScript& script, char* error, size_t errorSize);
// The same, saying the line on standard error.
int readKeyScript(const char* path, KeyScript& script);

// How many frames the script plays: frames= where it says so, else one past
// the last frame any item names (0 for a script without items).
uint32_t keyScriptLength(const KeyScript& script);
// Frame `frame`'s keyboard snapshot (bit 7 set for a key that is down, every
// other byte 0) and mouse motion.
void keyScriptFrame(const KeyScript& script, uint32_t frame, uint8_t keys[256], int* dx, int* dy);
// Sets the scripted platform's keys and mouse delta for one frame.
void applyKeyScript(const KeyScript& script, uint32_t frame);
