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
    fn();
    _exit(0);
  }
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
