// Reading a whole data file into memory, for the picture and mesh readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest file (and the largest inflated mesh) the readers accept.
constexpr size_t MAX_FILE_BYTES = 64u << 20;

// Reads a whole file of at most MAX_FILE_BYTES: the exact name first, then a
// name differing only in letter case. 1 with `bytes` filled, or 0.
int readWholeFile(const char* path, std::vector<uint8_t>& bytes);
