#include "readers/file_read.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

int fileExists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

}  // namespace

int readWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  if (!path) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    char found[4096];
    if (!findFileIgnoringCase(path, found, sizeof found)) return 0;
    f = std::fopen(found, "rb");
    if (!f) return 0;
  }
  int ok = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long len = std::ftell(f);
    if (len >= 0 && size_t(len) <= MAX_FILE_BYTES && std::fseek(f, 0, SEEK_SET) == 0) {
      bytes.resize(size_t(len));
      ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
  }
  std::fclose(f);
  return ok;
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
