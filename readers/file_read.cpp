/*
 * Opens, probes and loads data files, and resolves paths whose letter case is off. readWholeFile
 * and probeDataFile both go through openDataFile, which turns to findFileIgnoringCase when the
 * exact name is missing, so a probe and a read resolve a path alike. A failed read is recorded
 * once per thread: readWholeFile clears the record, sets the state and leaves the words to
 * failRead. A probe leaves that record alone and hands its result straight back.
 */
#include "readers/file_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

thread_local ReadFailure readFailure;

int fileExists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// Opens a data file for reading without blocking: the exact name, else one
// differing in letter case. The descriptor in `fd` for a regular file; else
// the state, with errno kept from the failed open.
DataFileState openDataFile(const char* path, int& fd) {
  fd = -1;
  if (!path || !*path) return DATA_FILE_MISSING;
  int f = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // Other errors, such as a refused permission, skip the search: the name exists, so another
  // spelling must not stand in for it.
  if (f < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    char found[4096];
    if (!findFileIgnoringCase(path, found, sizeof found)) {
      errno = ENOENT;
      return DATA_FILE_MISSING;
    }
    f = open(found, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (f < 0) return errno == ENOENT ? DATA_FILE_MISSING : DATA_FILE_UNREADABLE;
  struct stat st;
  // Checked on the open descriptor, so the answer holds for the very file that will be read. A
  // folder opens without error and is caught here.
  if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(f);
    return DATA_FILE_NOT_REGULAR;
  }
  fd = f;
  return DATA_FILE_READABLE;
}

}  // namespace

const ReadFailure& lastReadFailure() { return readFailure; }

void clearReadFailure() { readFailure = ReadFailure{}; }

int failRead(const char* format, ...) {
  // A caller may add a general reason after a specific one; the later one is dropped here. Longer
  // text is cut to fit the array.
  if (readFailure.reason[0]) return 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(readFailure.reason, sizeof readFailure.reason, format, args);
  va_end(args);
  return 0;
}

int readWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  clearReadFailure();
  int fd = -1;
  const DataFileState state = openDataFile(path, fd);
  if (state != DATA_FILE_READABLE) {
    // Failures after a successful open leave the state at DATA_FILE_READABLE, with only the reason
    // set.
    readFailure.state = state;
    if (state == DATA_FILE_MISSING) return failRead("missing");
    if (state == DATA_FILE_NOT_REGULAR) return failRead("not a regular file");
    return failRead("%s", std::strerror(errno));
  }
  int ok = 0;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    failRead("%s", std::strerror(errno));
  } else if (static_cast<uint64_t>(st.st_size) > MAX_FILE_BYTES) {
    failRead("%lld bytes, more than the %zu MiB a data file may hold", static_cast<long long>(st.st_size),
             MAX_FILE_BYTES >> 20);
  } else if (st.st_size >= 0) {
    // Filled aside and swapped in only when complete, so a failed read leaves the caller's bytes
    // as they were. An empty file succeeds with no bytes.
    std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
    size_t got = 0;
    ok = 1;
    while (got < data.size()) {
      const ssize_t n = read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = 0;  // an error, or the file shrank while it was read
        failRead("%s", n < 0 ? std::strerror(errno) : "it shrank while it was read");
        break;
      }
      got += static_cast<size_t>(n);
    }
    if (ok) bytes.swap(data);
  }
  close(fd);
  return ok;
}

DataFileState probeDataFile(const char* path, char* reason, size_t reasonSize) {
  int fd = -1;
  const DataFileState state = openDataFile(path, fd);
  // errno still belongs to the failed open, as nothing was opened that needed closing.
  if (state == DATA_FILE_UNREADABLE && reason && reasonSize)
    std::snprintf(reason, reasonSize, "%s", std::strerror(errno));
  if (fd >= 0) close(fd);
  return state;
}

int findFileIgnoringCase(const char* path, char* out, size_t outSize) {
  if (!path || !*path || !out || outSize == 0) return 0;
  std::string found;
  if (fileExists(path)) {
    found = path;
  } else {
    // Walk the path one component at a time, taking the exact name where it
    // exists and otherwise the first directory entry equal to it ignoring case.
    std::string_view rest(path);
    // With /data/tex.bmp on disk, "/Data//Tex.bmp" grows as "/", "/data/", "/data/tex.bmp"; empty
    // parts between slashes are skipped.
    if (rest.front() == '/') found = "/";
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      const std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (part.empty()) continue;
      std::string candidate = found + std::string(part);
      if (!fileExists(candidate.c_str())) {
        DIR* dir = opendir(found.empty() ? "." : found.c_str());
        if (!dir) return 0;
        bool match = false;
        const std::string name(part);
        // Entries come in no set order, so of two spellings either may win, and the walk never
        // goes back to try the other.
        while (const dirent* e = readdir(dir)) {
          if (strcasecmp(e->d_name, name.c_str()) == 0) {
            candidate = found + e->d_name;
            match = true;
            break;
          }
        }
        closedir(dir);
        if (!match) return 0;
      }
      found = candidate;
      if (!rest.empty()) found += '/';
    }
    // A listed entry can be a link to nothing, so the result is checked again.
    if (found.empty() || !fileExists(found.c_str())) return 0;
  }
  if (found.size() + 1 > outSize) return 0;
  std::memcpy(out, found.c_str(), found.size() + 1);
  return 1;
}

int splitPath(const char* path, char* name, size_t nameCapacity, char* directory, size_t directoryCapacity) {
  if (!path) return 0;
  size_t length = std::strlen(path);
  size_t cut = 0;  // characters of the directory part
  // Counting one past the character keeps the separator in the directory: "tex/a.bmp" gives cut 4,
  // "tex/" and "a.bmp".
  for (size_t i = length; i > 0; --i) {
    if (path[i - 1] == '/' || path[i - 1] == '\\') {
      cut = i;
      break;
    }
  }
  if (name && length - cut + 1 > nameCapacity) return 0;
  if (directory && cut + 1 > directoryCapacity) return 0;
  if (name) {
    std::memcpy(name, path + cut, length - cut);
    name[length - cut] = '\0';
  }
  if (directory) {
    std::memcpy(directory, path, cut);
    directory[cut] = '\0';
  }
  return 1;
}
