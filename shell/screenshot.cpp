/*
 * Writes the device's current picture to a PNG on disk, or reports one line saying why it could
 * not. saveScreenshot finds the folder, has the frame read into pictureArgb and passes both to
 * writeScreenshot, which makes the folder, claims an unused file name, packs the pixels to RGB and
 * runs stb_image_write. The encoder hands its bytes to writeToFile, which keeps the first error
 * for writeScreenshot to find afterwards. The encoder's arena and the picture buffers are static,
 * so two pictures must not be written at once.
 */
#include "shell/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "gfx/device.h"
#include "platform/platform.h"

namespace {

// stb_image_write takes its memory from here: a bump arena emptied before
// each picture. Deflating one 800 by 600 picture needs about 15 MiB at most.
constexpr size_t ENCODER_ARENA_BYTES = 40u << 20;
alignas(16) unsigned char encoderArena[ENCODER_ARENA_BYTES];  // not digested: encoder scratch
size_t encoderUsed;                                           // not digested: encoder scratch

// Rounds the offset up to a multiple of 16: after a 20-byte block at 0 the next one starts at 32.
// Comparing start with the capacity minus size, once size is known to fit, keeps a huge request
// from wrapping round. A refused request leaves encoderUsed as it was.
void* arenaAllocate(size_t size) {
  const size_t start = (encoderUsed + 15) & ~static_cast<size_t>(15);
  if (size > ENCODER_ARENA_BYTES || start > ENCODER_ARENA_BYTES - size) return nullptr;
  encoderUsed = start + size;
  return encoderArena + start;
}

// Copies into a new block and never grows in place, so the old block stays used until the next
// reset of encoderUsed.
void* arenaReallocate(void* old, size_t oldSize, size_t newSize) {
  void* fresh = arenaAllocate(newSize);
  if (fresh && old) std::memcpy(fresh, old, oldSize < newSize ? oldSize : newSize);
  return fresh;
}

}  // namespace

#define STBIW_MALLOC(size) arenaAllocate(size)
#define STBIW_REALLOC_SIZED(old, oldSize, newSize) arenaReallocate(old, oldSize, newSize)
#define STBIW_FREE(p) ((void)(p))
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

uint32_t pictureArgb[PICTURE_WIDTH * PICTURE_HEIGHT];          // not digested: screenshot scratch
unsigned char pictureRgb[PICTURE_WIDTH * PICTURE_HEIGHT * 3];  // not digested: screenshot scratch

int isFolder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes path and every missing folder above it.
int makeFolders(const char* path) {
  char folder[1024];
  const int n = std::snprintf(folder, sizeof folder, "%s", path);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof folder) return 0;
  for (char* p = folder + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    // For /a/b/c the loop makes /a and /a/b, and the last mkdir makes /a/b/c. EEXIST is also what
    // a plain file gives, which is why the finished path is checked with isFolder.
    const int made = mkdir(folder, 0755) == 0 || errno == EEXIST;
    *p = '/';
    if (!made) return 0;
  }
  return (mkdir(folder, 0755) == 0 || errno == EEXIST) && isFolder(folder);
}

// XDG_PICTURES_DIR as user-dirs.dirs gives it ("$HOME/Pictures" or an
// absolute path), when the file names one.
int picturesFromUserDirs(const char* home, char* out, size_t size) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  char path[1024];
  if (config && config[0] == '/')
    std::snprintf(path, sizeof path, "%s/user-dirs.dirs", config);
  else
    std::snprintf(path, sizeof path, "%s/.config/user-dirs.dirs", home);
  FILE* f = std::fopen(path, "re");
  if (!f) return 0;
  char line[1024];
  int found = 0;
  while (!found && std::fgets(line, sizeof line, f)) {
    const char* key = "XDG_PICTURES_DIR=\"";
    if (std::strncmp(line, key, std::strlen(key)) != 0) continue;
    char* value = line + std::strlen(key);
    char* close = std::strchr(value, '"');
    if (!close) continue;
    *close = '\0';
    // With home /home/u, "$HOME/Pictures" becomes /home/u/Pictures. Other relative values are
    // passed over and the search goes on to later lines.
    if (std::strncmp(value, "$HOME/", 6) == 0)
      found = std::snprintf(out, size, "%s/%s", home, value + 6) > 0;
    else if (value[0] == '/')
      found = std::snprintf(out, size, "%s", value) > 0;
  }
  std::fclose(f);
  return found;
}

// What writeToFile needs across calls. The encoder's callback returns nothing, so failed carries
// the errno of the first failed write, 0 while there is none.
struct FileSink {
  int fd;
  int failed;
};

void writeToFile(void* context, void* data, int size) {
  FileSink& sink = *static_cast<FileSink*>(context);
  const char* p = static_cast<const char*>(data);
  size_t left = size > 0 ? static_cast<size_t>(size) : 0;
  while (!sink.failed && left > 0) {
    const ssize_t n = write(sink.fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is recorded as a full disk to keep failed nonzero.
    if (n <= 0) {
      sink.failed = n < 0 ? errno : ENOSPC;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

// Tries XDG_PICTURES_DIR, then user-dirs.dirs, then ~/Pictures, and takes the first that exists as
// a folder. If pictures stays empty, the data folder is used without checking that it exists,
// since writeScreenshot makes it. A path too long for out gives 0.
int screenshotFolder(char* out, size_t size) {
  const char* home = std::getenv("HOME");
  if (home && home[0] != '/') home = nullptr;
  char pictures[1024] = "";
  const char* env = std::getenv("XDG_PICTURES_DIR");
  if (env && env[0] == '/' && isFolder(env)) {
    std::snprintf(pictures, sizeof pictures, "%s", env);
  } else if (home) {
    char listed[1024];
    if (picturesFromUserDirs(home, listed, sizeof listed) && isFolder(listed))
      std::snprintf(pictures, sizeof pictures, "%s", listed);
    else {
      std::snprintf(listed, sizeof listed, "%s/Pictures", home);
      if (isFolder(listed)) std::snprintf(pictures, sizeof pictures, "%s", listed);
    }
  }
  int n;
  if (pictures[0]) {
    n = std::snprintf(out, size, "%s/kestrelmoor", pictures);
  } else {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
      n = std::snprintf(out, size, "%s/kestrelmoor/screenshots", data);
    else if (home)
      n = std::snprintf(out, size, "%s/.local/share/kestrelmoor/screenshots", home);
    else
      return 0;
  }
  return n > 0 && static_cast<size_t>(n) < size;
}

int writeScreenshot(const char* folder, const uint32_t* argb, int width, int height, long long when, char* pathOut,
                    size_t pathSize) {
  if (!makeFolders(folder)) {
    std::snprintf(pathOut, pathSize, "cannot make the folder %s: %s", folder, std::strerror(errno));
    return 0;
  }
  const time_t t = static_cast<time_t>(when);
  struct tm local;
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  char path[1100];
  int fd = -1;
  // Tries the plain name, then -2 up to -1000. An error other than EEXIST ends the search, as
  // another number would not cure it.
  for (int n = 1; n <= 1000 && fd < 0; ++n) {
    if (n == 1)
      std::snprintf(path, sizeof path, "%s/kestrelmoor-%s.png", folder, stamp);
    else
      std::snprintf(path, sizeof path, "%s/kestrelmoor-%s-%d.png", folder, stamp, n);
    // O_EXCL: a file already there is never replaced, even one made a moment ago by someone else.
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    std::snprintf(pathOut, pathSize, "cannot write %s: %s", path, std::strerror(errno));
    return 0;
  }
  // pictureRgb holds one full picture and no more. The file already exists by now, so this and
  // later failures close and unlink it.
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (pixels > PICTURE_WIDTH * PICTURE_HEIGHT) {
    close(fd);
    unlink(path);
    std::snprintf(pathOut, pathSize, "cannot write %s: picture too large", path);
    return 0;
  }
  for (size_t i = 0; i < pixels; ++i) {
    // 0xFF102030 becomes the bytes 10 20 30 in hexadecimal; the alpha byte is dropped.
    pictureRgb[i * 3 + 0] = static_cast<unsigned char>(argb[i] >> 16);
    pictureRgb[i * 3 + 1] = static_cast<unsigned char>(argb[i] >> 8);
    pictureRgb[i * 3 + 2] = static_cast<unsigned char>(argb[i]);
  }
  encoderUsed = 0;
  FileSink sink = {fd, 0};
  const int encoded = stbi_write_png_to_func(writeToFile, &sink, width, height, 3, pictureRgb, width * 3);
  // A delayed write error may show up first in close, so its result counts too.
  const int closed = close(fd) == 0;
  if (!encoded || sink.failed || !closed) {
    // A write error comes first, then close's errno; an encoder that failed without a write error
    // is taken to have run out of arena.
    const int cause = sink.failed ? sink.failed : (encoded ? errno : ENOMEM);
    unlink(path);
    std::snprintf(pathOut, pathSize, "cannot write %s: %s", path, std::strerror(cause));
    return 0;
  }
  std::snprintf(pathOut, pathSize, "%s", path);
  return 1;
}

void saveScreenshot() {
  char line[1400];
  char folder[1024];
  if (!screenshotFolder(folder, sizeof folder)) {
    platform->reportProblem("cannot save the screenshot: no folder for it (HOME is not set)");
    return;
  }
  if (!gfx->readFrame(pictureArgb)) {
    platform->reportProblem("cannot save the screenshot: the picture cannot be read back");
    return;
  }
  char result[1200];
  if (writeScreenshot(folder, pictureArgb, PICTURE_WIDTH, PICTURE_HEIGHT, static_cast<long long>(std::time(nullptr)),
                      result, sizeof result))
    return;
  std::snprintf(line, sizeof line, "cannot save the screenshot: %s", result);
  platform->reportProblem(line);
}
