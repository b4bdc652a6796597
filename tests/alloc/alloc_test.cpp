// No heap allocation while frames run: every allocation of this program goes
// through the counting operator new and, outside the sanitizer build (whose
// runtime owns malloc), through a counting malloc family. Counting is on only
// inside runFrame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "base/game_state.h"
#include "base/random.h"
#include "gfx/recording_device.h"
#include "platform/scripted_platform.h"
#include "shell/command_line.h"
#include "shell/demo.h"
#include "shell/frame.h"
#include "shell/startup.h"

#if defined(__SANITIZE_ADDRESS__)
#define KM_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test has its own #if because a preprocessor without __has_feature could not parse the call
// on the #elif line.
#define KM_COUNT_MALLOC 0
#endif
#endif
#ifndef KM_COUNT_MALLOC
#define KM_COUNT_MALLOC 1
#endif

namespace {
// Both are plain globals without locking, so a total is exact only if no other thread allocates
// while counting is on. They are constant-initialized, so a malloc made before main already sees
// false and zero.
bool counting = false;
long allocations = 0;
}  // namespace

#if KM_COUNT_MALLOC
extern "C" {
// glibc's own entry points. The replacements below must forward to these, since calling malloc
// from inside malloc would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) {
  if (counting) allocations++;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  if (counting) allocations++;
  return __libc_calloc(count, size);
}
// Any call counts as one allocation, even if the block shrinks or stays where it is.
void* realloc(void* p, size_t size) {
  if (counting) allocations++;
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  if (counting) allocations++;
  return __libc_memalign(alignment, size);
}
// Failure is reported by the return value, and *out is written only on success.
int posix_memalign(void** out, size_t alignment, size_t size) {
  if (counting) allocations++;
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* aligned_alloc(size_t alignment, size_t size) {
  if (counting) allocations++;
  return __libc_memalign(alignment, size);
}
// Replaced along with the allocating functions so that blocks go back to the allocator they came
// from. Releases are not counted.
void free(void* p) { __libc_free(p); }
}
// operator new goes straight to the allocator below the counting malloc; through malloc itself,
// one new would count twice.
#define KM_ALLOCATE __libc_malloc
#define KM_RELEASE __libc_free
#else
#define KM_ALLOCATE std::malloc
#define KM_RELEASE std::free
#endif

void* operator new(size_t size) {
  if (counting) allocations++;
  // malloc may answer a request for 0 bytes with null, which would be thrown as bad_alloc here, so
  // at least 1 byte is asked for.
  if (void* p = KM_ALLOCATE(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Counted once, in the operator it forwards to.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (counting) allocations++;
  return KM_ALLOCATE(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { KM_RELEASE(p); }
void operator delete[](void* p) noexcept { KM_RELEASE(p); }
void operator delete(void* p, size_t) noexcept { KM_RELEASE(p); }
void operator delete[](void* p, size_t) noexcept { KM_RELEASE(p); }

namespace {

namespace fs = std::filesystem;

// The frames of a game: some on the title, Enter, then play with keys held
// and pressed as a player would, F12 freezing and thawing the crowd.
long allocationsOverFrames(int frames) {
  // The total is never reset, so callers work with the difference from a starting value.
  long before = allocations;
  for (int frame = 0; frame < frames; frame++) {
    ScriptedPlatformState& s = scriptedState();
    // Clearing the keys each frame releases whatever is not set again below, so Enter is down for
    // frame 30 alone. W is down four frames in seven: held in 42 to 45, up in 46 to 48.
    std::memset(s.keys, 0, sizeof s.keys);
    if (frame == 30) scriptedSetKey(VK_RETURN, 1);
    if (frame % 50 == 40) scriptedSetKey(VK_F12, 1);
    if (frame > 40 && frame % 7 < 4) scriptedSetKey('W', 1);
    if (frame > 40 && frame % 11 < 2) scriptedSetKey(VK_CONTROL, 1);
    if (frame % 90 == 89) scriptedSetKey(VK_F1, 1);
    // Done before counting starts, so that only the work of runFrame is measured and the log does
    // not grow from frame to frame.
    recordingLog().clearCalls();
    counting = true;
    runFrame();
    counting = false;
  }
  return allocations - before;
}

// Guards the tests below: if the replaced operators were not in use, their zero counts would prove
// nothing.
TEST(Alloc, CountingSeesAnAllocation) {
  long before = allocations;
  counting = true;
  // The volatile pointer keeps the compiler from dropping the new and delete pair as unused.
  int* volatile p = new int(3);
  counting = false;
  EXPECT_EQ(allocations - before, 1);
  delete p;
#if KM_COUNT_MALLOC
  before = allocations;
  counting = true;
  void* volatile q = std::malloc(24);
  counting = false;
  EXPECT_EQ(allocations - before, 1);
  std::free(q);
#endif
}

// Played from the build's data folder when it is there (the full town), else
// from an empty folder (every slot empty).
TEST(Alloc, NoHeapAllocationInsideFramesOnEitherScreen) {
  fs::path old = fs::current_path();
  fs::path run = KM_RUN_DIR;
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path empty = fs::temp_directory_path() / ("km_alloc_empty_" + std::to_string(getpid()));
  fs::create_directories(empty);
  fs::current_path(fs::exists(run / "datlib") ? run : empty);

  platform = scriptedPlatform();
  gfx = recordingDevice(1u << 16, 8u << 20);
  std::memset(&gameState, 0, sizeof gameState);
  std::memset(&frameClock, 0, sizeof frameClock);
  createMainWindow();
  ASSERT_EQ(startUp(), 1);
  // A fixed seed gives each run the same random sequence.
  seedRandom(5);
  gameState.running = 1;

  EXPECT_EQ(allocationsOverFrames(600), 0);
  // Shows that the frames got past the title and all 600 ran, so the zero above covers real play.
  EXPECT_EQ(gameState.screen, SCREEN_PLAYING);
  EXPECT_EQ(gameState.frameCounter, 600u);

  shutDown();
  fs::current_path(old);
  fs::remove_all(empty);
}

int fakeScene(uint32_t* argb) {
  argb[0] = gameState.frameCounter;
  return 1;
}

// A recording of a game, then its timed playback with a picture: the demo's
// platform and its after-frame work allocate nothing either.
TEST(Alloc, NoHeapAllocationInsideRecordedOrPlayedFrames) {
  fs::path old = fs::current_path();
  fs::path run = KM_RUN_DIR;
  fs::path scratch = fs::temp_directory_path() / ("km_alloc_demo_" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::current_path(fs::exists(run / "datlib") ? run : scratch);
  // The command line keeps only pointers into these strings, so they are declared outside the loop
  // and outlive both rounds.
  const std::string keys = (scratch / "game.keys").string();
  const std::string picture = (scratch / "frame.png").string();

  // Round 0 records the file that round 1 plays, with the game state cleared and started anew for
  // each.
  for (int playing = 0; playing < 2; playing++) {
    CommandLine command = {};
    if (playing) {
      command.playPath = keys.c_str();
      command.fast = 1;
      // Frame 350 lies within the 400 frames run, so taking the picture falls under the count.
      command.shots[0] = {350, picture.c_str()};
      command.shotCount = 1;
    } else {
      command.recordPath = keys.c_str();
    }
    command.digest = 1;
    char error[512];
    ASSERT_TRUE(prepareDemo(command, error, sizeof error)) << error;
    platform = demoPlatform(scriptedPlatform());
    setDemoSceneReader(fakeScene);
    gfx = recordingDevice(1u << 16, 8u << 20);
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&frameClock, 0, sizeof frameClock);
    createMainWindow();
    ASSERT_EQ(startUp(), 1);
    seedRandom(5);
    startDemo();
    gameState.running = 1;
    long before = allocations;
    for (int frame = 0; frame < 400; frame++) {
      ScriptedPlatformState& s = scriptedState();
      // In playback the script sets no input.
      if (!playing) {
        std::memset(s.keys, 0, sizeof s.keys);
        if (frame == 30) scriptedSetKey(VK_RETURN, 1);
        if (frame == 45) scriptedSetKey(VK_F2, 1);
        if (frame > 40 && frame % 7 < 4) scriptedSetKey('W', 1);
        if (frame > 40 && frame % 11 < 2) scriptedSetKey(VK_CONTROL, 1);
        // Sideways movement cycles through -2 to 2 and vertical through -1 to 1; frame 4 gives 2
        // and 0.
        s.mouseDx = frame % 5 - 2;
        s.mouseDy = frame % 3 - 1;
      }
      recordingLog().clearCalls();
      counting = true;
      runFrame();
      // Still counted, unlike in the first frame test. The result is checked only after counting
      // is off, so the assertion's own work stays out.
      const int more = afterFrame();
      counting = false;
      ASSERT_EQ(more, 1) << frame;
    }
    EXPECT_EQ(allocations - before, 0) << (playing ? "playing" : "recording");
    EXPECT_EQ(gameState.screen, SCREEN_PLAYING);
    // Captured and thrown away, which keeps what finishDemo prints out of the test output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(finishDemo(), 1);
    testing::internal::GetCapturedStdout();
    shutDown();
    if (!playing) {
      // The recording says how many frames it holds, for the playback to play them all.
      std::string text;
      std::FILE* in = std::fopen(keys.c_str(), "r");
      ASSERT_NE(in, nullptr);
      char chunk[4096];
      for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, got);
      std::fclose(in);
      EXPECT_NE(text.find("frames=0000000400\n"), std::string::npos);
      // One frame more than played, so that the loop goes on after the last one the test runs.
      const size_t at = text.find("frames=0000000400");
      // 17 characters are "frames=" plus ten digits; the new text is equally long, so nothing
      // after it moves.
      text.replace(at, 17, "frames=0000000401");
      std::FILE* out = std::fopen(keys.c_str(), "w");
      ASSERT_NE(out, nullptr);
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
  }
  // A global hook, cleared so that tests run later in this process do not inherit it.
  afterFrame = nullptr;
  setFramePacing(1);
  fs::current_path(old);
  fs::remove_all(scratch);
}

}  // namespace
