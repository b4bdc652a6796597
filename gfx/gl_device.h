// The OpenGL 3.3 device's extras beyond the GfxDevice table: reading pixels
// back (for tests and screenshots), injecting a context reset (so the
// lost-device path can be tested on a machine that never loses one), and the
// rule by which a renderer counts as a software rasterizer.
//
//   gfx = glDevice(); gfx->init();            // on a current 3.3 core context
//   ... draw ...
//   glDeviceReadPixels(0, 0, 800, 600, px);    // before present
#pragma once

#include <cstdint>

// Reads a rectangle of the frame being drawn as 0xAARRGGBB, row 0 the top row of the
// rectangle, y counted from the top of the window. 1, or 0 when the device is
// not up or the rectangle leaves the window.
int glDeviceReadPixels(int x, int y, int w, int h, uint32_t* argbOut);

// The next present reports a context reset, as the robustness extension would.
void glDeviceInjectReset();

// Turns the device's shortcuts off, each on its own, as a reference for them.
// generalShaders = 1: every draw takes the shaders for any stage 0 operation,
// where otherwise a draw with stage 0 modulating texture and diffuse takes
// shaders made for that. uploadEverything = 1: every draw uploads all its
// uniforms and binds its program, vertex array and texture again, where
// otherwise it sends only what changed since the last draw. Both ways draw
// the same pixels; tests and benchmarks compare them. (0, 0) is the default.
void glDeviceReferenceDraws(int generalShaders, int uploadEverything);

// Gathering on (1, the default) or off (0): small unlit draws from user
// memory that differ only in their world transform and texture (up to four
// textures) are gathered in order into one draw, each vertex carrying its
// own draw's matrix and texture unit; off, every draw is sent on its own.
// Both ways draw the same pixels. The reference (uploadEverything) gathers none.
void glDeviceBatchDraws(int on);
// The shaders built for unlit draws in world space on (1, the default) or
// off (0: those draws take the modulating shaders every draw may take).
// Both ways draw the same pixels.
void glDeviceUnlitShaders(int on);
// How many draws the device has handed GL so far (gathered ones as one).
uint32_t glDeviceDrawsSent();

// 1 when a GL renderer string names a software rasterizer (llvmpipe, softpipe, swrast).
int rendererIsSoftware(const char* renderer);
