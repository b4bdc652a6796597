// The SDL2 platform: one window with an OpenGL-capable surface, its events,
// keyboard, mouse and game controllers, the monotonic millisecond clock,
// message boxes, dlopen, and the GL driver and context ladder for the
// graphics device.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/keymap.h"
#include "platform/library_file.h"
#include "platform/platform.h"

namespace {

struct WindowParams {
  char title[128];
  char windowClass[64];
  int x, y, width, height;
};

// Controllers plugged in at once that the snapshot reads; more are ignored.
constexpr int MAX_PADS = 4;
// Below this the picture would be too small to see anything.
constexpr int MIN_WINDOW_WIDTH = 160;
constexpr int MIN_WINDOW_HEIGHT = 120;

struct SdlState {
  int videoUp;
  SDL_Window* window;
  SDL_GLContext context;
  WindowParams params;
  int driverLoaded;  // loadGlDriver's reference on SDL's GL library
  int windowRung;    // the rung whose visual demands the window was created with
  int mouseLook;
  int fullscreen;  // desktop fullscreen asked for
  // Without a window manager that does fullscreen, the window is made to
  // cover its display by hand: this is then on, with the place to go back to.
  int manualFullscreen;
  int restoreX, restoreY, restoreWidth, restoreHeight;
  int windowedWidth, windowedHeight;  // the size when not fullscreen
  int swallowReturn;                  // Return went down as part of Alt+Enter: hidden from the snapshot until released
  int dropNextMotion;                 // the first relative motion after switching mouse look on is a jump
  int mouseAccX, mouseAccY;
  // What went down since the last snapshot, so that a key, button or
  // controller button pressed and released between two snapshots still shows
  // as down in the next one.
  uint8_t tappedKeys[SDL_NUM_SCANCODES];
  uint32_t tappedMouseButtons;
  uint32_t tappedPadButtons;
  int padsUp;  // the game-controller subsystem started
  SDL_GameController* pads[MAX_PADS];
};

SdlState sdl = {};

void copyText(char* out, size_t size, const char* in) { std::snprintf(out, size, "%s", in ? in : ""); }

// ---- failure causes ------------------------------------------------------------

// Why the last window, display or GL step failed, in the system's words, until
// reportFailureCause writes it or a context comes up.
char failureCause[512];

void noteFailure(const char* what, const char* detail) {
  std::snprintf(failureCause, sizeof failureCause, "%s: %s", what, detail && *detail ? detail : "no reason given");
}
void noteSdlFailure(const char* what) { noteFailure(what, SDL_GetError()); }

void reportProblem(const char* line) { std::fprintf(stderr, "kestrelmoor: %s\n", line ? line : ""); }

void reportFailureCause() {
  if (!failureCause[0]) return;
  reportProblem(failureCause);
  failureCause[0] = '\0';
}

// ---- X errors --------------------------------------------------------------------

// Xlib's default handler ends the process on any error, and a GL driver that
// cannot serve the display raises them while SDL makes its window and context
// (BadValue from X_GLXCreateContext when no driver loads at all). Around those
// steps errors are noted instead, and the step fails or succeeds on its own
// terms, so the device ladder goes on to its next rung. Xlib is reached
// through the copy SDL loaded; with no such copy there is no X to trap.
using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
struct XTrap {
  XErrorHandlerFn (*setHandler)(XErrorHandlerFn);
  int (*sync)(Display*, Bool);
  int (*errorText)(Display*, int, char*, int);
  XErrorHandlerFn previous;
  int depth;
};
XTrap xtrap = {};

int noteXError(Display* display, XErrorEvent* e) {
  char text[160] = "";
  if (xtrap.errorText) xtrap.errorText(display, e->error_code, text, sizeof text);
  char detail[256];
  std::snprintf(detail, sizeof detail, "%s (request %d.%d)", text, e->request_code, e->minor_code);
  noteFailure("X error", detail);
  return 0;
}

void beginXTrap() {
  if (xtrap.depth++ > 0) return;
  if (!xtrap.setHandler) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    xtrap.setHandler = reinterpret_cast<XErrorHandlerFn (*)(XErrorHandlerFn)>(dlsym(x11, "XSetErrorHandler"));
    xtrap.sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
    xtrap.errorText = reinterpret_cast<int (*)(Display*, int, char*, int)>(dlsym(x11, "XGetErrorText"));
    // The handle stays open: SDL holds the library for as long as the process lives.
    if (!xtrap.setHandler) return;
  }
  xtrap.previous = xtrap.setHandler(noteXError);
}

// Errors still queued for `window` are taken while the trap is set.
void endXTrap(SDL_Window* window) {
  if (xtrap.depth == 0 || --xtrap.depth > 0 || !xtrap.setHandler) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && xtrap.sync && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    xtrap.sync(info.info.x11.display, False);
  xtrap.setHandler(xtrap.previous);
  xtrap.previous = nullptr;
}

// The attributes that decide the window's visual and the context. Each rung
// asks for the same 3.3 core context with a 16-bit depth buffer, double
// buffering and no multisampling; they differ in what they demand of the visual.
void setGlAttributes(GlContextRung rung, int robust) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  // 1: an accelerated visual required; -1: no demand either way.
  SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, rung == GL_RUNG_ACCELERATED ? 1 : (rung == GL_RUNG_RELAXED ? -1 : 0));
  if (robust) {
    // A context reset is then reported by glGetGraphicsResetStatus instead of going unnoticed.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
  }
}

// 1 when a window manager runs that says it can make windows fullscreen
// (_NET_WM_STATE_FULLSCREEN among its _NET_SUPPORTED atoms); on anything but
// X11 the compositor is trusted to.
int windowManagerDoesFullscreen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return 1;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return 1;
  using OpenFn = Display* (*)(const char*);
  using CloseFn = int (*)(Display*);
  using AtomFn = Atom (*)(Display*, const char*, Bool);
  using PropertyFn = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**);
  using FreeFn = int (*)(void*);
  using RootFn = Window (*)(Display*);
  auto openDisplay = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
  auto closeDisplay = reinterpret_cast<CloseFn>(dlsym(x11, "XCloseDisplay"));
  auto internAtom = reinterpret_cast<AtomFn>(dlsym(x11, "XInternAtom"));
  auto getProperty = reinterpret_cast<PropertyFn>(dlsym(x11, "XGetWindowProperty"));
  auto freeData = reinterpret_cast<FreeFn>(dlsym(x11, "XFree"));
  auto rootOf = reinterpret_cast<RootFn>(dlsym(x11, "XDefaultRootWindow"));
  if (!openDisplay || !closeDisplay || !internAtom || !getProperty || !freeData || !rootOf) return 1;
  Display* display = openDisplay(nullptr);
  if (!display) return 1;
  const Atom supported = internAtom(display, "_NET_SUPPORTED", False);
  const Atom wanted = internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  int found = 0;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A manager that has gone leaves _NET_SUPPORTED behind, but not its check window.
  const int managed = getProperty(display, rootOf(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                  &after, &data) == Success &&
                      data && count == 1;
  if (data) freeData(data);
  data = nullptr;
  if (managed &&
      getProperty(display, rootOf(display), supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                  &data) == Success &&
      data && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
  }
  if (data) freeData(data);
  closeDisplay(display);
  return found;
}

// Fullscreen by hand: borderless over the whole display the window is on,
// and back to where and how large it was.
void coverDisplay(int on) {
  if (!sdl.window || on == sdl.manualFullscreen) return;
  if (on) {
    SDL_GetWindowPosition(sdl.window, &sdl.restoreX, &sdl.restoreY);
    SDL_GetWindowSize(sdl.window, &sdl.restoreWidth, &sdl.restoreHeight);
    SDL_Rect bounds;
    const int display = SDL_GetWindowDisplayIndex(sdl.window);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    sdl.manualFullscreen = 1;
    SDL_SetWindowBordered(sdl.window, SDL_FALSE);
    SDL_SetWindowPosition(sdl.window, bounds.x, bounds.y);
    SDL_SetWindowSize(sdl.window, bounds.w, bounds.h);
  } else {
    sdl.manualFullscreen = 0;
    SDL_SetWindowBordered(sdl.window, SDL_TRUE);
    SDL_SetWindowSize(sdl.window, sdl.restoreWidth, sdl.restoreHeight);
    SDL_SetWindowPosition(sdl.window, sdl.restoreX, sdl.restoreY);
  }
}

int openWindow() {
  const WindowParams& p = sdl.params;
  // A window for GL has SDL load the driver and try a context on the display.
  beginXTrap();
  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  const int byManager = windowManagerDoesFullscreen();
  if (sdl.fullscreen && byManager) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  sdl.window = SDL_CreateWindow(p.title, p.x, p.y, p.width, p.height, flags);
  if (!sdl.window) noteSdlFailure("cannot create the window");
  endXTrap(sdl.window);
  if (!sdl.window) return 0;
  SDL_SetWindowMinimumSize(sdl.window, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
  sdl.manualFullscreen = 0;
  if (sdl.fullscreen && !byManager) coverDisplay(1);
  // Without a window manager nobody hands the new window the focus, and frames
  // run only while it has it.
  SDL_RaiseWindow(sdl.window);
  SDL_SetWindowInputFocus(sdl.window);
  return 1;
}

void closeWindow() {
  if (sdl.context) {
    SDL_GL_MakeCurrent(sdl.window, nullptr);
    SDL_GL_DeleteContext(sdl.context);
    sdl.context = nullptr;
  }
  if (sdl.window) SDL_DestroyWindow(sdl.window);
  sdl.window = nullptr;
}

void sleepMs(uint32_t ms);

// Controllers come and go through the added and removed events, which SDL also
// sends for those already plugged in when the subsystem starts.
void startPads() {
  if (sdl.padsUp) return;
  // The snapshot reads the controllers' state only while frames run, and
  // frames run only with the focus; without this hint SDL would drop their
  // events until a window manager had handed the focus over.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  sdl.padsUp = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void openPad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  int freeSlot = -1;
  for (int i = 0; i < MAX_PADS; ++i) {
    if (sdl.pads[i] && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(sdl.pads[i])) == id) return;
    if (!sdl.pads[i] && freeSlot < 0) freeSlot = i;
  }
  if (freeSlot >= 0) sdl.pads[freeSlot] = SDL_GameControllerOpen(deviceIndex);
}

void closePad(SDL_JoystickID id) {
  for (SDL_GameController*& pad : sdl.pads) {
    if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) {
      SDL_GameControllerClose(pad);
      pad = nullptr;
    }
  }
}

void stopPads() {
  for (SDL_GameController*& pad : sdl.pads) {
    if (pad) SDL_GameControllerClose(pad);
    pad = nullptr;
  }
  if (sdl.padsUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  sdl.padsUp = 0;
}

// A display that refuses one connection (a busy X server does now and then)
// makes SDL settle for a driver with no screen at all; the window would then
// never be seen, so the display is asked again. A driver chosen through
// SDL_VIDEODRIVER is taken as it comes.
int startVideo() {
  if (sdl.videoUp) return 1;
  const int chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  // Without an X or a Wayland display there is no screen to ask again; trying
  // would only fill standard error with the drivers' complaints.
  if (!chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    noteFailure("no display to open the window on", "neither DISPLAY nor WAYLAND_DISPLAY is set");
    return 0;
  }
  // With an X display and no Wayland one only X11 can work; naming it spares
  // the failed Wayland probe and its complaint on standard error.
  if (!chosen && std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // About a second in all before giving up.
  char lastError[256] = "";
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      const char* driver = SDL_GetCurrentVideoDriver();
      if (chosen || (driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) {
        sdl.videoUp = 1;
        return 1;
      }
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      copyText(lastError, sizeof lastError, "SDL found no screen on it");
    } else {
      copyText(lastError, sizeof lastError, SDL_GetError());
    }
    // A driver named in the environment that does not start will not start later.
    if (chosen) break;
    sleepMs(25);
  }
  char what[192];
  if (chosen)
    std::snprintf(what, sizeof what, "the video driver SDL_VIDEODRIVER=%s does not start",
                  std::getenv("SDL_VIDEODRIVER"));
  else
    std::snprintf(what, sizeof what, "cannot open the display %s",
                  std::getenv("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY"));
  noteFailure(what, lastError);
  return 0;
}

int createWindow(const char* title, const char* windowClass, int x, int y, int width, int height) {
  copyText(sdl.params.title, sizeof sdl.params.title, title);
  copyText(sdl.params.windowClass, sizeof sdl.params.windowClass, windowClass);
  sdl.params.x = x;
  sdl.params.y = y;
  sdl.params.width = width;
  sdl.params.height = height;
  sdl.windowedWidth = width;
  sdl.windowedHeight = height;
  // SDL reads the window class (WM_CLASS on X11, the app id on Wayland) from
  // the environment when its video subsystem starts.
  setenv("SDL_VIDEO_X11_WMCLASS", sdl.params.windowClass, 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", sdl.params.windowClass, 1);
  if (!startVideo()) return 0;
  // The window's visual is chosen when it is created, so the first rung's demands go in now.
  setGlAttributes(GL_RUNG_ACCELERATED, 1);
  sdl.windowRung = GL_RUNG_ACCELERATED;
  if (!openWindow()) return 0;
  // Without a controller subsystem the keyboard and mouse still play.
  startPads();
  return 1;
}

void destroyWindow() {
  if (sdl.mouseLook) SDL_SetRelativeMouseMode(SDL_FALSE);
  sdl.mouseLook = 0;
  stopPads();
  closeWindow();
  if (sdl.driverLoaded) SDL_GL_UnloadLibrary();
  sdl.driverLoaded = 0;
  if (sdl.videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl.videoUp = 0;
  SDL_Quit();
}

void clearTaps() {
  std::memset(sdl.tappedKeys, 0, sizeof sdl.tappedKeys);
  sdl.tappedMouseButtons = 0;
  sdl.tappedPadButtons = 0;
}

void windowSize(int* width, int* height) {
  int w = 0, h = 0;
  if (sdl.window) SDL_GL_GetDrawableSize(sdl.window, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

int isFullscreen() {
  if (!sdl.window) return sdl.fullscreen;
  if (sdl.manualFullscreen) return 1;
  return (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void windowedSize(int* width, int* height) {
  if (width) *width = sdl.windowedWidth;
  if (height) *height = sdl.windowedHeight;
}

int setFullscreen(int on) {
  sdl.fullscreen = on ? 1 : 0;
  if (!sdl.window) return 1;
  if (sdl.manualFullscreen || (sdl.fullscreen && !windowManagerDoesFullscreen())) {
    coverDisplay(sdl.fullscreen);
    return sdl.manualFullscreen == sdl.fullscreen;
  }
  return SDL_SetWindowFullscreen(sdl.window, sdl.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

// The shell's keys: what a press of this key means beside its place in the snapshot.
PlatformEventKind shellKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  if (code == SDL_SCANCODE_F11) return PLATFORM_EVENT_TOGGLE_FULLSCREEN;
  if ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT))
    return PLATFORM_EVENT_TOGGLE_FULLSCREEN;
  if (code == SDL_SCANCODE_PRINTSCREEN) return PLATFORM_EVENT_SCREENSHOT;
  if (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_P) return PLATFORM_EVENT_PAUSE;
  return PLATFORM_EVENT_OTHER;
}

int pollEvent(PlatformEventKind* kind) {
  SDL_Event e;
  if (!SDL_PollEvent(&e)) return 0;
  PlatformEventKind k = PLATFORM_EVENT_OTHER;
  switch (e.type) {
    case SDL_QUIT:
      k = PLATFORM_EVENT_CLOSE;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) k = PLATFORM_EVENT_CLOSE;
      // Frames stand still while the window is in the background, but a
      // controller is heard there all the same: what was pressed meanwhile
      // must not act when the game comes back (Back would quit it).
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) clearTaps();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        k = PLATFORM_EVENT_RESIZED;
        if (!isFullscreen()) SDL_GetWindowSize(sdl.window, &sdl.windowedWidth, &sdl.windowedHeight);
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) k = PLATFORM_EVENT_EXPOSED;
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      k = shellKey(e.key);
      // Enter that toggles fullscreen with Alt does not also reach the game
      // (on the title it would start one).
      if (k == PLATFORM_EVENT_TOGGLE_FULLSCREEN && e.key.keysym.scancode != SDL_SCANCODE_F11) {
        sdl.swallowReturn = 1;
        break;
      }
      // Auto-repeat of a held key is not a new press: latching it would keep
      // the key down one snapshot past its release.
      if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
        sdl.tappedKeys[e.key.keysym.scancode] = 1;
      break;
    case SDL_KEYUP:
      if (e.key.keysym.scancode == SDL_SCANCODE_RETURN || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER)
        sdl.swallowReturn = 0;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button >= 1 && e.button.button <= 32) sdl.tappedMouseButtons |= SDL_BUTTON(e.button.button);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (e.cbutton.button < 32) sdl.tappedPadButtons |= 1u << e.cbutton.button;
      break;
    case SDL_CONTROLLERDEVICEADDED:
      openPad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      closePad(e.cdevice.which);
      // A controller that found every place taken gets the one set free.
      for (int i = 0; i < SDL_NumJoysticks(); ++i) openPad(i);
      break;
    case SDL_MOUSEMOTION:
      if (sdl.mouseLook) {
        if (sdl.dropNextMotion) {
          sdl.dropNextMotion = 0;
        } else {
          sdl.mouseAccX += e.motion.xrel;
          sdl.mouseAccY += e.motion.yrel;
        }
      }
      break;
    default:
      break;
  }
  if (kind) *kind = k;
  return 1;
}

int hasFocus() {
  if (!sdl.window) return 0;
  return (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_INPUT_FOCUS) ? 1 : 0;
}

// Waits without taking the event, so that pollEvent still sees it.
void waitEvent(int timeoutMs) { SDL_WaitEventTimeout(nullptr, timeoutMs < 0 ? 0 : timeoutMs); }

void readPad(SDL_GameController* pad, PadState& out) {
  for (int a = 0; a < PAD_AXES; ++a)
    out.axes[a] = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(a));
  for (int b = 0; b < PAD_BUTTONS; ++b)
    out.buttons[b] = SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b));
}

// What is down now, plus what went down and came up again since the last
// snapshot; a key held across snapshots reads exactly as its state says.
void readKeyboard(uint8_t keys[256]) {
  int count = 0;
  const uint8_t* state = SDL_GetKeyboardState(&count);
  if (count > SDL_NUM_SCANCODES) count = SDL_NUM_SCANCODES;
  uint8_t seen[SDL_NUM_SCANCODES];
  for (int i = 0; i < count; ++i) seen[i] = static_cast<uint8_t>(state[i] | sdl.tappedKeys[i]);
  if (sdl.swallowReturn) seen[SDL_SCANCODE_RETURN] = seen[SDL_SCANCODE_KP_ENTER] = 0;
  const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr) | sdl.tappedMouseButtons;
  buildKeySnapshot(seen, count, buttons, keys);

  PadState tapped = {};
  for (int b = 0; b < PAD_BUTTONS; ++b) tapped.buttons[b] = (sdl.tappedPadButtons >> b) & 1u;
  addPadToSnapshot(tapped, keys);
  for (SDL_GameController* pad : sdl.pads) {
    if (!pad) continue;
    PadState now;
    readPad(pad, now);
    addPadToSnapshot(now, keys);
  }

  clearTaps();
}

void setMouseLook(int on) {
  on = on ? 1 : 0;
  if (on == sdl.mouseLook) return;
  sdl.mouseLook = on;
  sdl.mouseAccX = sdl.mouseAccY = 0;
  sdl.dropNextMotion = on;
  SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

// What was pressed or moved while frames stood still does not act when they go on.
void discardInput() {
  clearTaps();
  sdl.mouseAccX = sdl.mouseAccY = 0;
}

void readMouseDelta(int* dx, int* dy) {
  // A cursor re-centred at (400, 300) that moved by (+m) reads as 400 - x = -m.
  if (dx) *dx = -sdl.mouseAccX;
  if (dy) *dy = -sdl.mouseAccY;
  sdl.mouseAccX = sdl.mouseAccY = 0;
}

uint32_t timeMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void sleepMs(uint32_t ms) {
  timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Linux timers already resolve a millisecond.
void beginTimerPeriod(uint32_t) {}
void endTimerPeriod(uint32_t) {}

void messageBox(const char* caption, const char* text) {
  caption = caption ? caption : "";
  text = text ? text : "";
  if (SDL_ShowSimpleMessageBox(0, caption, text, sdl.window) != 0) std::fprintf(stderr, "%s: %s\n", caption, text);
}

char libraryFailure[512];  // why the last library load or symbol lookup failed

void keepLibraryFailure(const char* why) { std::snprintf(libraryFailure, sizeof libraryFailure, "%s", why ? why : ""); }

void* loadLibrary(const char* path) {
  libraryFailure[0] = '\0';
  if (!path) return nullptr;
  // A library named by path is checked before the loader maps it: a pipe
  // would block the loader's open, a cut file kill the process with a bus
  // error. Bare names go to the loader's own search.
  char why[128];
  if (std::strchr(path, '/') && !checkLibraryFile(path, why, sizeof why)) {
    keepLibraryFailure(why);
    return nullptr;
  }
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) keepLibraryFailure(dlerror());
  return library;
}
void* findSymbol(void* library, const char* name) {
  libraryFailure[0] = '\0';
  if (!library || !name) return nullptr;
  dlerror();
  void* symbol = dlsym(library, name);
  if (!symbol) keepLibraryFailure(dlerror());
  return symbol;
}
const char* libraryError() { return libraryFailure; }
void freeLibrary(void* library) {
  if (library) dlclose(library);
}

int loadGlDriver() {
  if (sdl.driverLoaded) return 1;
  if (!startVideo()) return 0;
  // Fails when there is no GL library or the display has no GLX.
  beginXTrap();
  const int loaded = SDL_GL_LoadLibrary(nullptr) == 0;
  if (!loaded) noteSdlFailure("cannot load the OpenGL library");
  endXTrap(sdl.window);
  if (!loaded) return 0;
  sdl.driverLoaded = 1;
  return 1;
}

// The software rung starts over on a new display connection, since the driver
// is chosen from the environment when GL first meets a display.
int restartVideoForSoftware() {
  closeWindow();
  if (sdl.driverLoaded) SDL_GL_UnloadLibrary();
  sdl.driverLoaded = 0;
  if (sdl.videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl.videoUp = 0;
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  if (!loadGlDriver()) return 0;
  setGlAttributes(GL_RUNG_SOFTWARE, 1);
  sdl.windowRung = GL_RUNG_SOFTWARE;
  return openWindow();
}

const char* const RUNG_NAMES[] = {"with an accelerated visual", "on any visual", "on the software rasterizer"};

int makeContext(GlContextRung rung, int robust) {
  setGlAttributes(rung, robust);
  char what[128];
  std::snprintf(what, sizeof what, "no OpenGL 3.3 core context %s", RUNG_NAMES[rung]);
  beginXTrap();
  sdl.context = SDL_GL_CreateContext(sdl.window);
  if (!sdl.context) noteSdlFailure(what);
  endXTrap(sdl.window);
  if (!sdl.context) return 0;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl.window, &w, &h);
  const int current = SDL_GL_MakeCurrent(sdl.window, sdl.context) == 0;
  if (!current || w <= 0 || h <= 0) {
    if (current) {
      char size[96];
      std::snprintf(size, sizeof size, "the back buffer is %d by %d", w, h);
      noteFailure(what, size);
    } else {
      noteSdlFailure(what);
    }
    SDL_GL_DeleteContext(sdl.context);
    sdl.context = nullptr;
    return 0;
  }
  // The game paces itself.
  SDL_GL_SetSwapInterval(0);
  return 1;
}

int createGlContext(GlContextRung rung) {
  if (rung < GL_RUNG_ACCELERATED || rung > GL_RUNG_SOFTWARE) return 0;
  if (!sdl.driverLoaded || !sdl.videoUp) return 0;
  if (sdl.context) {
    SDL_GL_MakeCurrent(sdl.window, nullptr);
    SDL_GL_DeleteContext(sdl.context);
    sdl.context = nullptr;
  }
  if (rung == GL_RUNG_SOFTWARE && sdl.windowRung != GL_RUNG_SOFTWARE) {
    if (!restartVideoForSoftware()) return 0;
  } else if (rung != sdl.windowRung || !sdl.window) {
    // A new visual needs a new window.
    closeWindow();
    setGlAttributes(rung, 1);
    sdl.windowRung = rung;
    if (!openWindow()) return 0;
  }
  // A robust context where the driver offers one, else a plain one.
  if (!makeContext(rung, 1) && !makeContext(rung, 0)) return 0;
  // What failed on the way here is behind us.
  failureCause[0] = '\0';
  return 1;
}

void destroyGlContext() {
  if (!sdl.context) return;
  SDL_GL_MakeCurrent(sdl.window, nullptr);
  SDL_GL_DeleteContext(sdl.context);
  sdl.context = nullptr;
}

void swapBuffers() {
  if (sdl.window && sdl.context) SDL_GL_SwapWindow(sdl.window);
}

const Platform table = {
    .createWindow = createWindow,
    .destroyWindow = destroyWindow,
    .windowSize = windowSize,
    .windowedSize = windowedSize,
    .setFullscreen = setFullscreen,
    .isFullscreen = isFullscreen,
    .pollEvent = pollEvent,
    .hasFocus = hasFocus,
    .waitEvent = waitEvent,
    .readKeyboard = readKeyboard,
    .setMouseLook = setMouseLook,
    .readMouseDelta = readMouseDelta,
    .discardInput = discardInput,
    .timeMs = timeMs,
    .sleepMs = sleepMs,
    .beginTimerPeriod = beginTimerPeriod,
    .endTimerPeriod = endTimerPeriod,
    .messageBox = messageBox,
    .loadLibrary = loadLibrary,
    .findSymbol = findSymbol,
    .freeLibrary = freeLibrary,
    .libraryError = libraryError,
    .loadGlDriver = loadGlDriver,
    .createGlContext = createGlContext,
    .destroyGlContext = destroyGlContext,
    .swapBuffers = swapBuffers,
    .reportProblem = reportProblem,
    .reportFailureCause = reportFailureCause,
};

}  // namespace

const Platform* sdlPlatform() { return &table; }
