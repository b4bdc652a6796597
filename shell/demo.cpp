#include "shell/demo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/digest.h"
#include "base/game_state.h"
#include "base/random.h"
#include "shell/frame.h"
#include "shell/key_script.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// Room for one recorded frame: a KEYS item naming every key and a MOUSE item.
constexpr size_t RECORD_BUFFER = 4096;
// The width of the recording's frames= field, rewritten in place after every frame.
constexpr int FRAMES_FIELD_DIGITS = 10;

struct Shot {
  uint32_t frame;
  std::string path;
  std::vector<uint32_t> pixels;
  int taken;   // 1: the picture was read after its frame
  int failed;  // 1: reading it failed
};

struct Demo {
  CommandLine command;
  const Platform* base;
  Platform table;
  int (*readScene)(uint32_t* argb);

  // Playback.
  KeyScript script;
  uint32_t length;
  int pendingDx, pendingDy;  // the running frame's motion, until the game reads it

  // Recording.
  int fd = -1;
  int created;  // the file did not exist before
  off_t framesField;
  uint8_t keys[256], lastKeys[256];
  int mouseRead;
  int frameDx, frameDy;
  char buffer[RECORD_BUFFER];
  int writeFailed;

  uint32_t frame;                  // frames run so far: the index of the frame running now
  int32_t runningAfterFrame = -1;  // -1 until a frame has run
  std::vector<double> frameMs;
  double loopStart, lastFrameEnd;
  std::vector<Shot> shots;
};

Demo demo;  // not digested: the run's input and output around the game, not game state

double nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

int writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return 0;
    data += done;
    size -= static_cast<size_t>(done);
  }
  return 1;
}

void recordingFailed() {
  if (demo.writeFailed) return;
  demo.writeFailed = 1;
  std::fprintf(stderr, "kestrelmoor: cannot write the recording %s: %s; the game goes on unrecorded\n",
               demo.command.recordPath, std::strerror(errno));
}

// ---- playback: the script's frame in place of the keyboard and mouse ----------

void playReadKeyboard(uint8_t keys[256]) {
  // The live snapshot is still taken, for Escape (and so that nothing pressed
  // during the playback piles up in the platform).
  uint8_t live[256];
  demo.base->readKeyboard(live);
  keyScriptFrame(demo.script, demo.frame, keys, &demo.pendingDx, &demo.pendingDy);
  if (live[VK_ESCAPE] & 0x80) keys[VK_ESCAPE] = 0x80;
}

// The frame's motion goes to its first read, as the headless runner gives it.
void playReadMouseDelta(int* dx, int* dy) {
  if (dx) *dx = demo.pendingDx;
  if (dy) *dy = demo.pendingDy;
  demo.pendingDx = demo.pendingDy = 0;
}

int playHasFocus() { return 1; }

// The mouse is not read, so it is neither hidden nor held in the window.
void playSetMouseLook(int) {}

// ---- recording: what the game read, written after each frame ------------------

void recordReadKeyboard(uint8_t keys[256]) {
  demo.base->readKeyboard(keys);
  std::memcpy(demo.keys, keys, sizeof demo.keys);
  demo.mouseRead = 0;
  demo.frameDx = demo.frameDy = 0;
}

// A frame's motion is what its first read gave: the platform gathers motion
// only between frames, so any later read in the same frame gives none, as a
// script's frame gives none after the first.
void recordReadMouseDelta(int* dx, int* dy) {
  int x = 0, y = 0;
  demo.base->readMouseDelta(&x, &y);
  if (!demo.mouseRead) {
    demo.mouseRead = 1;
    demo.frameDx = x;
    demo.frameDy = y;
  }
  if (dx) *dx = x;
  if (dy) *dy = y;
}

void writeFramesField(uint32_t frames) {
  char field[FRAMES_FIELD_DIGITS + 1];
  std::snprintf(field, sizeof field, "%0*" PRIu32, FRAMES_FIELD_DIGITS, frames);
  if (pwrite(demo.fd, field, FRAMES_FIELD_DIGITS, demo.framesField) != FRAMES_FIELD_DIGITS) recordingFailed();
}

void recordFrame(uint32_t frame) {
  if (demo.fd < 0 || demo.writeFailed) return;
  size_t used = 0;
  char* out = demo.buffer;
  const size_t room = sizeof demo.buffer;
  if (std::memcmp(demo.keys, demo.lastKeys, sizeof demo.keys) != 0) {
    used += static_cast<size_t>(std::snprintf(out + used, room - used, "%" PRIu32 ":KEYS:", frame));
    int named = 0;
    for (int vk = 0; vk < 256; vk++) {
      if (!(demo.keys[vk] & 0x80)) continue;
      used += static_cast<size_t>(std::snprintf(out + used, room - used, "%s%s", named ? "+" : "", keyName(vk)));
      named = 1;
    }
    if (!named) used += static_cast<size_t>(std::snprintf(out + used, room - used, "NONE"));
    std::memcpy(demo.lastKeys, demo.keys, sizeof demo.keys);
  }
  if (demo.frameDx != 0 || demo.frameDy != 0)
    used += static_cast<size_t>(std::snprintf(out + used, room - used, "%s%" PRIu32 ":MOUSE:%d:%d", used ? " " : "",
                                              frame, demo.frameDx, demo.frameDy));
  if (used > 0) {
    out[used++] = '\n';
    if (!writeAll(demo.fd, out, used)) {
      recordingFailed();
      return;
    }
  }
  // The count last: a recording cut off between the two still plays its whole frames.
  writeFramesField(frame + 1);
}

// ---- each frame's end ------------------------------------------------------------

int demoAfterFrame() {
  const uint32_t frame = demo.frame;
  if (demo.command.fast) {
    const double end = nowMs();
    if (frame < demo.frameMs.size()) demo.frameMs[frame] = end - demo.lastFrameEnd;
    demo.lastFrameEnd = end;
  }
  demo.runningAfterFrame = gameState.running;
  for (Shot& shot : demo.shots) {
    if (shot.frame != frame || shot.taken || shot.failed) continue;
    if (demo.readScene && demo.readScene(shot.pixels.data()))
      shot.taken = 1;
    else
      shot.failed = 1;
  }
  if (demo.command.recordPath) recordFrame(frame);
  demo.frame++;
  return demo.command.playPath ? demo.frame < demo.length : 1;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int openRecording(char* error, size_t errorSize) {
  const char* path = demo.command.recordPath;
  struct stat st;
  const int exists = lstat(path, &st) == 0;
  if (exists && !demo.command.overwrite) {
    std::snprintf(error, errorSize, "the recording %s exists already: give --overwrite to replace it", path);
    return 0;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    std::snprintf(error, errorSize, "the recording %s is not a regular file: it is not replaced", path);
    return 0;
  }
  // Never blocking, and never following a link that appeared meanwhile into a new place.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (exists ? O_TRUNC : O_EXCL);
  demo.fd = open(path, flags, 0644);
  if (demo.fd < 0) {
    std::snprintf(error, errorSize, "cannot write the recording %s: %s", path, std::strerror(errno));
    return 0;
  }
  demo.created = !exists;
  return 1;
}

}  // namespace

int prepareDemo(const CommandLine& command, char* error, size_t errorSize) {
  if (demo.fd >= 0) close(demo.fd);
  demo.script = KeyScript();
  demo.shots.clear();
  demo.frameMs.clear();
  demo.command = command;
  demo.base = nullptr;
  demo.length = 0;
  demo.pendingDx = demo.pendingDy = 0;
  demo.fd = -1;
  demo.created = 0;
  demo.framesField = 0;
  std::memset(demo.keys, 0, sizeof demo.keys);
  std::memset(demo.lastKeys, 0, sizeof demo.lastKeys);
  demo.mouseRead = 0;
  demo.frameDx = demo.frameDy = 0;
  demo.writeFailed = 0;
  demo.frame = 0;
  demo.runningAfterFrame = -1;

  if (command.playPath) {
    if (!readKeyScript(command.playPath, demo.script, error, errorSize)) return 0;
    demo.length = keyScriptLength(demo.script);
    if (command.fast) demo.frameMs.assign(demo.length, 0.0);
  }
  for (int i = 0; i < command.shotCount; i++) {
    const ShotRequest& request = command.shots[i];
    if (command.playPath && request.frame >= demo.length) {
      std::snprintf(error, errorSize, "--shot %" PRIu32 ":%s: the key script %s plays frames 0 to %" PRIu32 " only",
                    request.frame, request.path, command.playPath, demo.length ? demo.length - 1 : 0);
      if (demo.length == 0)
        std::snprintf(error, errorSize, "--shot %" PRIu32 ":%s: the key script %s plays no frame", request.frame,
                      request.path, command.playPath);
      return 0;
    }
    const std::string folder = folderOf(request.path);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(folder.c_str(), W_OK) != 0) {
      std::snprintf(error, errorSize, "--shot %" PRIu32 ":%s: cannot write into the folder %s", request.frame,
                    request.path, folder.c_str());
      return 0;
    }
    demo.shots.push_back({request.frame, request.path, std::vector<uint32_t>(size_t(SHOT_WIDTH) * SHOT_HEIGHT), 0, 0});
  }
  // Last, so that nothing is left behind when another part is refused.
  if (command.recordPath && !openRecording(error, errorSize)) return 0;
  return 1;
}

const Platform* demoPlatform(const Platform* base) {
  demo.base = base;
  if (!demo.command.playPath && !demo.command.recordPath) return base;
  demo.table = *base;
  if (demo.command.playPath) {
    demo.table.readKeyboard = playReadKeyboard;
    demo.table.readMouseDelta = playReadMouseDelta;
    demo.table.hasFocus = playHasFocus;
    demo.table.setMouseLook = playSetMouseLook;
  } else {
    demo.table.readKeyboard = recordReadKeyboard;
    demo.table.readMouseDelta = recordReadMouseDelta;
  }
  return &demo.table;
}

void setDemoSceneReader(int (*read)(uint32_t* argb)) { demo.readScene = read; }

void startDemo() {
  if (demo.command.playPath) seedRandom(demo.script.seed);
  if (demo.fd >= 0) {
    // The seed start-up chose is the generator's state before the first frame.
    char header[512];
    const int lead = std::snprintf(header, sizeof header,
                                   "# kestrelmoor recording: the keys held from each frame whose keyboard differs\n"
                                   "# from the frame before (KEYS) and each frame's mouse motion (MOUSE).\n"
                                   "seed=%" PRIu32 "\nframes=",
                                   randomState());
    demo.framesField = lead;
    std::snprintf(header + lead, sizeof header - static_cast<size_t>(lead), "%0*d\n", FRAMES_FIELD_DIGITS, 0);
    if (!writeAll(demo.fd, header, std::strlen(header))) recordingFailed();
  }
  setFramePacing(demo.command.fast ? 0 : 1);
  afterFrame = demoAfterFrame;
  demo.loopStart = demo.lastFrameEnd = nowMs();
}

int demoHasFrames() { return demo.command.playPath ? demo.length > 0 : 1; }

int finishDemo() {
  int ok = 1;
  afterFrame = nullptr;
  if (demo.command.fast) {
    const double wall = demo.lastFrameEnd - demo.loopStart;
    std::vector<double> sorted(demo.frameMs.begin(),
                               demo.frameMs.begin() + std::min<size_t>(demo.frame, demo.frameMs.size()));
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double p) {
      if (sorted.empty()) return 0.0;
      const long nearest = std::lround(p * static_cast<double>(sorted.size() - 1));
      return sorted[std::min(sorted.size() - 1, static_cast<size_t>(nearest))];
    };
    std::printf("frames %" PRIu32 " wall %.3f s (%.1f frames/s) frame ms: median %.3f p95 %.3f max %.3f\n", demo.frame,
                wall / 1000.0, wall > 0 ? demo.frame * 1000.0 / wall : 0.0, at(0.5), at(0.95),
                sorted.empty() ? 0.0 : sorted.back());
  }
  if (demo.command.digest) {
    // The tables as the last frame left them: a close box clears the run flag
    // between frames, which no key script can play.
    const int32_t running = gameState.running;
    if (demo.runningAfterFrame >= 0) gameState.running = demo.runningAfterFrame;
    std::printf("digest %016" PRIx64 "\n", digestAllTables());
    gameState.running = running;
  }
  std::fflush(stdout);
  if (demo.fd >= 0) {
    if (close(demo.fd) != 0) recordingFailed();
    demo.fd = -1;
    if (demo.writeFailed) ok = 0;
  }
  std::vector<uint8_t> rgb(size_t(SHOT_WIDTH) * SHOT_HEIGHT * 3);
  for (const Shot& shot : demo.shots) {
    if (!shot.taken) {
      std::fprintf(stderr, "kestrelmoor: no picture %s: frame %" PRIu32 " was %s\n", shot.path.c_str(), shot.frame,
                   shot.failed ? "drawn but could not be read back" : "never drawn");
      ok = 0;
      continue;
    }
    for (size_t i = 0; i < shot.pixels.size(); i++) {
      const uint32_t p = shot.pixels[i];
      rgb[i * 3 + 0] = static_cast<uint8_t>(p >> 16);
      rgb[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
      rgb[i * 3 + 2] = static_cast<uint8_t>(p);
    }
    if (!stbi_write_png(shot.path.c_str(), SHOT_WIDTH, SHOT_HEIGHT, 3, rgb.data(), SHOT_WIDTH * 3)) {
      std::fprintf(stderr, "kestrelmoor: cannot write the picture %s\n", shot.path.c_str());
      ok = 0;
    }
  }
  return ok;
}

void abandonDemo() {
  afterFrame = nullptr;
  if (demo.fd < 0) return;
  close(demo.fd);
  demo.fd = -1;
  if (demo.created) unlink(demo.command.recordPath);
}
