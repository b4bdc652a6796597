// The program's top level: the message loop that runs one frame whenever no
// event is waiting and the window has the focus, the frame function with its
// fixed pass order, the keyboard snapshot, the 50-millisecond pacing, the
// frame-rate count and the one way of reporting a problem, showError.
#pragma once

#include <cstdint>

int createMainWindow();
void runMessageLoop();
void runFrame();
void readKeyboard();
void paceFrame();
void countFrameRate();
// Modal message box owned by the game window: caption, then a printf-style text
// (formatted only when it holds a '%' or a backslash), at most 255 characters.
void showError(const char* caption, const char* format, ...);
