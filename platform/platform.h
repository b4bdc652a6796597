// The operating-system services the game uses: one window, its events, the
// keyboard and mouse, a millisecond clock and a sleep, a message box, run-time
// library loading, and the GL driver and context behind the graphics device.
//
// The game reaches them only through the table `platform` points at. Two
// implementations exist: the SDL2 one (sdl_platform.cpp) for the real program,
// and the scripted one (scripted_platform.h) for tests and headless tools,
// which feeds key snapshots per frame, runs a virtual clock and records
// message boxes. Nothing above this layer includes SDL.
#pragma once

#include <cstdint>

// Win32 virtual-key codes: the key snapshot is indexed by them.
enum : uint8_t {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_F1 = 0x70,
  VK_F2 = 0x71,
  VK_F12 = 0x7B,
};
// Letters and digits use their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).

// What one pending window event means to the game.
enum PlatformEventKind : int32_t {
  PLATFORM_EVENT_OTHER = 0,  // handled by the platform itself (focus, expose, ...)
  PLATFORM_EVENT_CLOSE = 1,  // the window was closed: the game's run flag is cleared
  // The window's size changed, or its picture was lost: the last frame is shown again.
  PLATFORM_EVENT_RESIZED = 2,
  PLATFORM_EVENT_EXPOSED = 3,
  // The shell's own keys, which the game's key snapshot sees as it always has.
  PLATFORM_EVENT_TOGGLE_FULLSCREEN = 4,  // Alt+Enter or F11
  PLATFORM_EVENT_SCREENSHOT = 5,         // PrintScreen
  PLATFORM_EVENT_PAUSE = 6,              // Pause or P
};

// The rungs of the GL context ladder, tried in this order.
enum GlContextRung : int32_t {
  GL_RUNG_ACCELERATED = 0,  // 3.3 core, hardware-accelerated visual requested
  GL_RUNG_RELAXED = 1,      // 3.3 core, no accelerated-visual request
  GL_RUNG_SOFTWARE = 2,     // 3.3 core on a software rasterizer (llvmpipe)
};

struct Platform {
  // Creates and shows the window: title, window class, position and client size.
  // The player may resize it. 1 on success, 0 on failure.
  int (*createWindow)(const char* title, const char* windowClass, int x, int y, int width, int height);
  void (*destroyWindow)();
  // The window's drawable size in pixels, which the picture is scaled to fit.
  void (*windowSize)(int* width, int* height);
  // Its size when not fullscreen: the one it was made with or the player gave it.
  void (*windowedSize)(int* width, int* height);
  // Desktop fullscreen on (1) or off (0), before or after the window exists:
  // 1 when the window manager was asked (the size arrives as RESIZED events).
  int (*setFullscreen)(int on);
  int (*isFullscreen)();

  // Takes one pending event if there is one: 1 with *kind set, else 0.
  int (*pollEvent)(PlatformEventKind* kind);
  // 1 while the game window has the input focus.
  int (*hasFocus)();
  // Blocks until an event arrives or timeoutMs passes (used while unfocused).
  void (*waitEvent)(int timeoutMs);

  // Fills 256 bytes indexed by virtual-key code, bit 7 set for a key that is down.
  void (*readKeyboard)(uint8_t keys[256]);
  // Mouse look: while on, the cursor is hidden and mouse motion is relative.
  void (*setMouseLook)(int on);
  // Minus the mouse motion since the last call, so that dx = 400 - x, dy = 300 - y
  // keep the meaning they have with a cursor re-centred at (400, 300) every frame.
  void (*readMouseDelta)(int* dx, int* dy);
  // Forgets what was pressed and moved since the last snapshot (used when frames go on after a pause).
  void (*discardInput)();

  // Milliseconds since the system started, truncated to 32 bits (wraps).
  uint32_t (*timeMs)();
  void (*sleepMs)(uint32_t ms);
  void (*beginTimerPeriod)(uint32_t ms);
  void (*endTimerPeriod)(uint32_t ms);

  // Modal box with the caption, the text and one OK button; returns when closed.
  // Where no box can be shown the same caption and text go to standard error.
  void (*messageBox)(const char* caption, const char* text);

  // Run-time library loading: a handle or null; a symbol or null.
  void* (*loadLibrary)(const char* path);
  void* (*findSymbol)(void* library, const char* name);
  void (*freeLibrary)(void* library);
  // Why the last loadLibrary or findSymbol that returned null failed, as the
  // loader gave it; "" when the platform did not try (a scripted run without
  // the real loader).
  const char* (*libraryError)();

  // GL driver and context for the graphics device. loadGlDriver: 0 when no GL
  // library can be loaded at all. createGlContext: one rung of the ladder, 1 when
  // a 3.3 core context with a back buffer of the window's size and 16-bit depth
  // is current (the device draws the 800 by 600 picture off screen).
  int (*loadGlDriver)();
  int (*createGlContext)(GlContextRung rung);
  void (*destroyGlContext)();
  void (*swapBuffers)();

  // One line for the person running the game, on standard error: what it
  // could not find or use. Never a box: the game goes on.
  void (*reportProblem)(const char* line);
  // Reports, as one reportProblem line, why the last window, display or GL
  // step failed as the system gave it; nothing when none has failed since the
  // last context came up. The device calls it before its failure message.
  void (*reportFailureCause)();
};

// The implementation in use; the program entry installs the SDL one, tests the scripted one.
extern const Platform* platform;

const Platform* sdlPlatform();
