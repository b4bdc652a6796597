// Demos: a key script played in place of the keyboard and mouse (--play), the
// game as played written as a key script (--record), the pictures of chosen
// frames (--shot), a timed playback (--fast) and the digest line at exit
// (--digest). The demo sits between the game and the real platform as a
// platform table of its own and sees each frame end through the message
// loop's afterFrame hook; it never changes how a frame runs.
//
//   prepareDemo(command, error, size)       before any window: 0 refuses the run
//   platform = demoPlatform(sdlPlatform());
//   createMainWindow(); startUp(); startDemo();
//   if (demoHasFrames()) runMessageLoop();
//   finishDemo(); shutDown();
//
// Frame F is the F-th frame the loop runs, counted from 0, as in key scripts
// and in the headless runner. Playback runs frames whether or not the window
// has the focus, since it reads no live input but Escape and the close box;
// live play and recording keep the focus pause, and the frames skipped there
// are not frames of the recording. Nothing is allocated while frames run:
// the script is read, the pictures' memory and the frame-time table are made
// in prepareDemo, and a recording writes each frame from a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "shell/command_line.h"

constexpr int SHOT_WIDTH = 800;
constexpr int SHOT_HEIGHT = 600;

// Reads what the command line names before any window opens: the script to
// play (and refuses --shot frames it never reaches), the recording file
// (created here, and refused where it exists unless --overwrite), the folders
// the pictures go to. 1, or 0 with one line in `error`.
int prepareDemo(const CommandLine& command, char* error, size_t errorSize);
// The platform the game is to use: one that plays or records through `base`,
// or `base` itself when nothing is played or recorded.
const Platform* demoPlatform(const Platform* base);
// What --shot reads the picture with: 800 x 600 pixels as 0xAARRGGBB, top
// row first, 1 on success. Without one no picture can be taken.
void setDemoSceneReader(int (*read)(uint32_t* argb));
// After start-up: playback seeds the game from its script, a recording writes
// its header with the seed start-up chose; frame pacing and the frame hook are set.
void startDemo();
// 0 when a playback has no frame to play.
int demoHasFrames();
// After the loop, before shutDown: prints the digest line and the timing
// figures, writes the pictures. 1, or 0 when a recording or a picture could
// not be written (said on standard error).
int finishDemo();
// When start-up failed: a recording file made by prepareDemo is removed.
void abandonDemo();
