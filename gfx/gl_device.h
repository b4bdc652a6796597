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

// With on = 1 every draw uploads all its uniforms and binds its program,
// vertex array and texture again, whether they changed or not; with 0 (the
// default) a draw sends only what changed since the last. Both draw the same
// pixels; tests and benchmarks compare them.
void glDeviceUploadEveryDraw(int on);

// 1 when a GL renderer string names a software rasterizer (llvmpipe, softpipe, swrast).
int rendererIsSoftware(const char* renderer);
