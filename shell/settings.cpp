/*
 * Loads the game's settings from a small key=value file and saves them back. loadSettings reads
 * the file into a fixed buffer and lets parseSettings lay its lines over a copy of the defaults,
 * which replaces the shared `settings` once parsing is done. saveSettings formats `settings` and
 * swaps the new file into place. Both take the path from settingsPath, and formatSettings must
 * keep writing what parseSettings accepts. A save rewrites the whole file, so comments and unknown
 * lines added by hand are lost.
 */
#include "shell/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

Settings settings = DEFAULT_SETTINGS;  // not digested: the window around the game, not game state

namespace {

int saveFailureReported;  // not digested: whether the last failed write has been named

// Callers pass count++ whether or not there is room, so parseSettings still returns the full
// number of ignored lines when the list is full or null. a and b fill up to two %s in format.
void problem(SettingsProblem* problems, int maxProblems, int count, int line, const char* format, const char* a = "",
             const char* b = "") {
  if (count >= maxProblems || !problems) return;
  problems[count].line = line;
  std::snprintf(problems[count].reason, sizeof problems[count].reason, format, a, b);
}

// A decimal number of at most 9 digits, nothing else.
int parseWhole(const char* text, int* out) {
  if (!*text) return 0;
  int value = 0, digits = 0;
  for (const char* p = text; *p; ++p) {
    // Nine digits reach 999999999 at most, which fits an int, so the sum below cannot overflow.
    // Leading zeros count as digits too.
    if (*p < '0' || *p > '9' || ++digits > 9) return 0;
    value = value * 10 + (*p - '0');
  }
  *out = value;
  return 1;
}

// Narrows the range without writing; the caller puts in the terminator. Dropping a trailing
// carriage return lets files with CRLF line ends parse.
void trim(char*& start, char*& end) {
  while (start < end && (*start == ' ' || *start == '\t')) ++start;
  while (end > start && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
}

// The part of one value that is shown in a message: printable and short.
void quoted(const char* text, char* out, size_t size) {
  size_t n = 0;
  for (; text[n] && n + 1 < size && n < 40; ++n) out[n] = text[n];
  out[n] = '\0';
}

}  // namespace

// Handles one line per turn, and a refused line leaves out untouched, so its setting keeps what an
// earlier line or the caller gave it. When a key appears twice, the last usable line wins.
int parseSettings(const char* text, size_t size, Settings& out, SettingsProblem* problems, int maxProblems) {
  int count = 0;
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < size) {
    ++lineNumber;
    size_t end = pos;
    while (end < size && text[end] != '\n') ++end;
    const size_t length = end - pos;
    const char* lineStart = text + pos;
    // Moves on before the line is looked at, because the branches below leave by continue.
    pos = end + 1;

    char line[256];
    if (length >= sizeof line) {
      problem(problems, maxProblems, count++, lineNumber, "line too long, ignored");
      continue;
    }
    int binary = 0;
    // Bytes from 0x80 up pass, so UTF-8 comments are accepted. A zero byte counts as binary, which
    // lets the string functions below rely on the terminator to mark the line's end.
    for (size_t i = 0; i < length; ++i) {
      const unsigned char c = static_cast<unsigned char>(lineStart[i]);
      if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) binary = 1;
    }
    if (binary) {
      problem(problems, maxProblems, count++, lineNumber, "not text, ignored");
      continue;
    }
    std::memcpy(line, lineStart, length);
    line[length] = '\0';
    char* start = line;
    char* stop = line + length;
    trim(start, stop);
    *stop = '\0';
    if (start == stop || *start == '#' || *start == ';') continue;

    char* equals = std::strchr(start, '=');
    if (!equals) {
      problem(problems, maxProblems, count++, lineNumber, "not a setting (key=value), ignored");
      continue;
    }
    // Splits at the first equals sign: "filter = nearest" gives "filter" and "nearest", and a
    // second sign would stay in the value.
    char* keyEnd = equals;
    char* valueStart = equals + 1;
    char* valueEnd = stop;
    trim(start, keyEnd);
    trim(valueStart, valueEnd);
    *keyEnd = '\0';
    *valueEnd = '\0';
    char shown[48];
    quoted(valueStart, shown, sizeof shown);

    int number = 0;
    if (std::strcmp(start, "window_width") == 0 || std::strcmp(start, "window_height") == 0) {
      const int width = start[7] == 'w';
      const int low = width ? SETTINGS_MIN_WINDOW_WIDTH : SETTINGS_MIN_WINDOW_HEIGHT;
      // window_height=130 passes and window_width=130 does not, as the lower limits are 120 and
      // 160.
      if (!parseWhole(valueStart, &number) || number < low || number > SETTINGS_MAX_WINDOW_SIDE) {
        char range[64];
        std::snprintf(range, sizeof range, "%d to %d", low, SETTINGS_MAX_WINDOW_SIDE);
        problem(problems, maxProblems, count++, lineNumber, "%s must be a whole number from %s, ignored", start, range);
        continue;
      }
      (width ? out.windowWidth : out.windowHeight) = number;
    } else if (std::strcmp(start, "fullscreen") == 0) {
      if (std::strcmp(valueStart, "0") != 0 && std::strcmp(valueStart, "1") != 0) {
        problem(problems, maxProblems, count++, lineNumber, "fullscreen must be 0 or 1, not \"%s\", ignored", shown);
        continue;
      }
      out.fullscreen = valueStart[0] == '1';
    } else if (std::strcmp(start, "filter") == 0) {
      if (std::strcmp(valueStart, "linear") == 0) {
        out.filter = PRESENT_FILTER_LINEAR;
      } else if (std::strcmp(valueStart, "nearest") == 0) {
        out.filter = PRESENT_FILTER_NEAREST;
      } else {
        problem(problems, maxProblems, count++, lineNumber, "filter must be linear or nearest, not \"%s\", ignored",
                shown);
        continue;
      }
    } else {
      char key[48];
      quoted(start, key, sizeof key);
      problem(problems, maxProblems, count++, lineNumber, "unknown setting \"%s\", ignored", key);
    }
  }
  return count;
}

// A nonzero fullscreen is written as 1 and a filter other than nearest as linear, so the text
// stays within the words parseSettings knows.
size_t formatSettings(const Settings& s, char* out, size_t size) {
  const int n = std::snprintf(out, size,
                              "# kestrelmoor settings, written by the game when one changes\n"
                              "window_width=%d\nwindow_height=%d\nfullscreen=%d\nfilter=%s\n",
                              s.windowWidth, s.windowHeight, s.fullscreen ? 1 : 0,
                              s.filter == PRESENT_FILTER_NEAREST ? "nearest" : "linear");
  return n > 0 && static_cast<size_t>(n) < size ? static_cast<size_t>(n) : 0;
}

// A relative XDG_CONFIG_HOME is ignored in favour of HOME. A path that does not fit counts as no
// path, so a cut-off name is not opened.
int settingsPath(char* out, size_t size) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  int n;
  if (config && config[0] == '/') {
    n = std::snprintf(out, size, "%s/kestrelmoor/settings.ini", config);
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return 0;
    n = std::snprintf(out, size, "%s/.config/kestrelmoor/settings.ini", home);
  }
  return n > 0 && static_cast<size_t>(n) < size;
}

void loadSettings() {
  settings = DEFAULT_SETTINGS;
  char path[1024];
  if (!settingsPath(path, sizeof path)) return;
  char line[1400];
  // Opened without waiting, so that a pipe in the file's place cannot hold up the start.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      std::snprintf(line, sizeof line, "cannot read the settings %s: %s; using the defaults", path,
                    std::strerror(errno));
      platform->reportProblem(line);
    }
    return;
  }
  struct stat st;
  static char text[SETTINGS_MAX_FILE_BYTES];  // not digested: start-up scratch
  ssize_t got = -1;
  // The tests run on the open descriptor, so they describe the very file that is read. got is set
  // by the last step alone, and cannot be negative if refused is still null.
  const char* refused = nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    refused = "not a regular file";
  else if (st.st_size > static_cast<off_t>(SETTINGS_MAX_FILE_BYTES))
    refused = "larger than 64 KiB";
  else if ((got = read(fd, text, sizeof text)) < 0)
    refused = std::strerror(errno);
  close(fd);
  if (refused) {
    std::snprintf(line, sizeof line, "cannot read the settings %s: %s; using the defaults", path, refused);
    platform->reportProblem(line);
    return;
  }
  SettingsProblem problems[SETTINGS_MAX_PROBLEMS];
  Settings read = DEFAULT_SETTINGS;
  const int count = parseSettings(text, static_cast<size_t>(got), read, problems, SETTINGS_MAX_PROBLEMS);
  for (int i = 0; i < count && i < SETTINGS_MAX_PROBLEMS; ++i) {
    std::snprintf(line, sizeof line, "%s:%d: %s", path, problems[i].line, problems[i].reason);
    platform->reportProblem(line);
  }
  // With 11 ignored lines, eight are named and this line says 3 more.
  if (count > SETTINGS_MAX_PROBLEMS) {
    std::snprintf(line, sizeof line, "%s: %d more lines ignored", path, count - SETTINGS_MAX_PROBLEMS);
    platform->reportProblem(line);
  }
  settings = read;
}

namespace {

// Makes every folder of path's parent that is missing (mode 0700, as a
// configuration folder should be): 1 when the parent is there.
int makeParents(const char* path) {
  char folder[1024];
  const int n = std::snprintf(folder, sizeof folder, "%s", path);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof folder) return 0;
  // Cuts off the file name, then makes the folders from the top down, as mkdir makes one level at
  // a time.
  char* slash = std::strrchr(folder, '/');
  if (!slash || slash == folder) return 1;
  *slash = '\0';
  for (char* p = folder + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    const int made = mkdir(folder, 0700) == 0 || errno == EEXIST;
    *p = '/';
    if (!made) return 0;
  }
  return mkdir(folder, 0700) == 0 || errno == EEXIST;
}

int writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 1;
}

}  // namespace

int saveSettings() {
  char path[1024];
  char line[1400];
  if (!settingsPath(path, sizeof path)) {
    if (!saveFailureReported)
      platform->reportProblem("cannot save the settings: neither XDG_CONFIG_HOME nor HOME names a folder");
    saveFailureReported = 1;
    return 0;
  }
  char temporary[1100];
  // The process id keeps two running games off each other's temporary file, and staying in the
  // same folder lets rename replace the old file in one step.
  std::snprintf(temporary, sizeof temporary, "%s.%ld.tmp", path, static_cast<long>(getpid()));
  char text[512];
  const size_t size = formatSettings(settings, text, sizeof text);
  int written = 0;
  int fd = -1;
  if (size > 0 && makeParents(path)) {
    fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      // The data is flushed to disk before the rename, so the final name is not given to a file
      // whose contents are still unwritten. close stands first in its condition so that it runs
      // even after a failed write.
      written = writeAll(fd, text, size) && fsync(fd) == 0;
      written = close(fd) == 0 && written;
      written = written && rename(temporary, path) == 0;
    }
  }
  // Taken before unlink, which may change errno.
  const int cause = errno;
  if (fd >= 0 && !written) unlink(temporary);
  if (written) {
    saveFailureReported = 0;
    return 1;
  }
  if (!saveFailureReported) {
    std::snprintf(line, sizeof line, "cannot save the settings in %s: %s", path, std::strerror(cause));
    platform->reportProblem(line);
  }
  saveFailureReported = 1;
  return 0;
}
