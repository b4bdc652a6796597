/*
 * Compares, word for word, what SDL platform calls write to standard error when there is no
 * display. A forked child drops the display variables, runs the callback and sends its standard
 * error down a pipe, which the parent reads to the end before collecting the child. The library
 * test needs no child and runs in the test process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace {

// Runs fn in a child process with no display and returns what it wrote to standard error.
template <typename Fn>
std::string stderrWithoutDisplay(Fn fn) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    fn();
    // _exit skips the exit handlers and output buffers copied from the parent, so the test
    // runner's pending output is not written twice.
    _exit(0);
  }
  // The pipe reports end of file once no process holds its write end, so with this copy open the
  // read loop would never finish.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

TEST(SdlMessageBox, WithoutADisplayTheMessageGoesToStandardError) {
  const std::string err = stderrWithoutDisplay([] { sdlPlatform()->messageBox("D3D ERROR", "create D3D failed"); });
  EXPECT_EQ(err, "D3D ERROR: create D3D failed\n");
}

// Display trouble keeps the device message and adds, once, the cause the
// system gave; with nothing failed there is nothing to add.
TEST(SdlFailureCause, TheSystemsWordsOnceBeforeTheMessage) {
  struct Case {
    const char* name;
    const char* videoDriver;  // SDL_VIDEODRIVER, or null for none
    bool tryWindow;
    const char* expected;
  } cases[] = {
      {"no display", nullptr, true,
       "kestrelmoor: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set\n"
       "D3D ERROR: create D3D failed\n"},
      {"unknown video driver", "nonsense", true,
       "kestrelmoor: the video driver SDL_VIDEODRIVER=nonsense does not start: nonsense not available\n"
       "D3D ERROR: create D3D failed\n"},
      {"nothing failed", nullptr, false, "D3D ERROR: create D3D failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = stderrWithoutDisplay([&c] {
      // Set here because the helper has just cleared it; the parent's environment stays unchanged.
      if (c.videoDriver) setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
      const Platform* p = sdlPlatform();
      // A window that opens ends the callback before the message is asked for, so the comparison
      // fails.
      if (c.tryWindow && p->createWindow("Kestrelmoor", "template", 0, 0, 800, 600)) return;
      if (c.tryWindow) p->loadGlDriver();
      p->reportFailureCause();
      p->reportFailureCause();  // said once
      p->messageBox("D3D ERROR", "create D3D failed");
    });
    EXPECT_EQ(err, c.expected);
  }
}

TEST(SdlPlatformLibraries, LoadsAndFindsSymbolsAndRefusesTheMissing) {
  const Platform* p = sdlPlatform();
  void* lib = p->loadLibrary("libm.so.6");
  ASSERT_NE(lib, nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(p->findSymbol(lib, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(p->findSymbol(lib, "no_such_symbol_here"), nullptr);
  p->freeLibrary(lib);
  EXPECT_EQ(p->loadLibrary("libno-such-library.so.9"), nullptr);
  EXPECT_EQ(p->loadLibrary(nullptr), nullptr);
}

}  // namespace
