// The graphics device's bring-up and end: the GL driver and the context
// ladder (accelerated, relaxed, software) with its failure boxes, the REF MODE
// notice, the textures loaded and the state every frame draws with; and the
// present of each frame, which resets a lost device.
//
//   if (!createDevice()) { releaseDevice(); return 0; }
//   ...
//   if (!presentAndRecover()) gameState.running = 0;
#pragma once

// 1 when the device is up with its textures and fixed state; 0 after the box
// that says why ("create D3D failed", "create device failed").
int createDevice();
// The state every frame draws with, set once by createDevice: the white
// material, the one light, ambient, depth, culling, filtering, blending and
// the alpha test.
void setFixedDeviceState();
// Releases the textures, then the device and its context if they came up.
void releaseDevice();
// Presents the frame; a lost device is reset. 0 when the reset failed (the
// box has said so and the caller ends the game), else 1.
int presentAndRecover();
