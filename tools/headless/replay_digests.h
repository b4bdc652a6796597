// The digests of a replay: every digested table at each checkpoint frame,
// written to and compared with the golden files under tests/replay/.
//
//   frame 9 actorTable=0123456789abcdef camera=... gameState=... random=...
//
// One line per checkpoint, the tables in list order; '#' lines are comments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct TableDigest {
  std::string name;
  uint64_t digest;
};

struct Checkpoint {
  uint32_t frame;
  std::vector<TableDigest> tables;
};

// Every digested table as it is now.
Checkpoint takeCheckpoint(uint32_t frame);
void writeCheckpoints(std::FILE* out, const std::vector<Checkpoint>& checkpoints);
// 1 with the file's checkpoints; 0 (with the reason on standard error) when
// it cannot be read or a line is malformed.
int readCheckpoints(const char* path, std::vector<Checkpoint>& checkpoints);
// 1 when both lists are the same. Otherwise 0, and out gets the first
// checkpoint that differs and, there, every table that differs (or is
// missing on one side) and the ones that are still the same.
int compareCheckpoints(const std::vector<Checkpoint>& expected, const std::vector<Checkpoint>& actual,
                       std::string& out);
