// The program's top level: the message loop that runs one frame whenever no
// event is waiting and the window has the focus, the frame function with its
// fixed pass order, the keyboard snapshot, the 50-millisecond pacing and
// the frame-rate count.
#pragma once

#include <cstdint>

int createMainWindow();
// Events first; then, when a setting changed, the settings file; then one
// frame if the window has the focus and the game is not paused, else the
// last picture shown again where the window needs it, and a wait.
void runMessageLoop();
// 1 while Pause or P holds the frames.
int shellPaused();
void runFrame();
void readKeyboard();
void paceFrame();
void countFrameRate();

// Called after every frame the message loop runs; the loop ends after a frame
// for which it returns 0, leaving the game's run flag as that frame left it.
// Null (the default): nothing is called.
extern int (*afterFrame)();
// 1 (the default): frames are held to the 50-millisecond period. 0: each
// frame runs as soon as the one before has ended (timed playback); the
// frame-rate count goes on either way.
void setFramePacing(int on);
