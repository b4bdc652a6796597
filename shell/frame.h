// The program's top level: the message loop that runs one frame whenever no
// event is waiting and the window has the focus, the frame function with its
// fixed pass order, the keyboard snapshot, the 50-millisecond pacing and
// the frame-rate count.
#pragma once

#include <cstdint>

int createMainWindow();
void runMessageLoop();
void runFrame();
void readKeyboard();
void paceFrame();
void countFrameRate();
