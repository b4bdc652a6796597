// Reading a whole data file into memory, for the picture and mesh readers, and
// finding a data file whose name differs only in letter case, and splitting a
// path into its folder and name. Only regular files are read: a data file is
// opened without waiting, so a pipe or a device in its place is refused like
// a missing file instead of blocking the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest file (and the largest inflated mesh) the readers accept.
constexpr size_t MAX_FILE_BYTES = 64u << 20;

// Reads a whole regular file of at most MAX_FILE_BYTES: the exact name first,
// then a name differing only in letter case. 1 with `bytes` filled, or 0.
int readWholeFile(const char* path, std::vector<uint8_t>& bytes);

// How a data file stands before it is read, found as readWholeFile finds it.
enum DataFileState : int {
  DATA_FILE_READABLE = 0,
  DATA_FILE_MISSING = 1,      // neither the name nor one differing in letter case exists
  DATA_FILE_NOT_REGULAR = 2,  // a folder, pipe, socket or device in its place
  DATA_FILE_UNREADABLE = 3,   // there, but opening it fails (permissions, a loop of links, ...)
};
// The state, and for an unreadable file the system's reason in `reason`
// (capacity reasonSize; may be null).
DataFileState probeDataFile(const char* path, char* reason, size_t reasonSize);

// Why the last read or decode that failed on this thread failed: how the
// file stood and, for one that was there and readable, the reason in a few
// words ("cut short", "not a BMP or DDS picture"); for an unreadable one the
// system's words. Every reader's entry point (readWholeFile, the decode and
// load functions) forgets the previous failure when it starts, and the first
// reason given after that is the one kept, so the innermost cause wins.
struct ReadFailure {
  DataFileState state = DATA_FILE_READABLE;
  char reason[128] = "";
};
const ReadFailure& lastReadFailure();
void clearReadFailure();
// For the readers: keeps `reason` (printf-style) unless one is already kept
// since the last clear; returns 0 so that `return failRead("...")` reads well.
int failRead(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Finds a file by path, matching each path component case-insensitively where
// the exact name does not exist. Writes the found path into `out` (capacity
// outSize) and returns 1, or returns 0.
int findFileIgnoringCase(const char* path, char* out, size_t outSize);

// Splits path at its last '/' or '\' into the directory (separator included)
// and the name; without a separator the name is the whole path and the
// directory empty. Either output may be null. Returns 0 and writes nothing when
// an output would not fit its capacity.
int splitPath(const char* path, char* name, size_t nameCapacity, char* directory, size_t directoryCapacity);
