// The program's command line: live play with nothing; --play FILE to play a
// key script in place of the keyboard and mouse (--fast to time it);
// --record FILE to write the game as played; --digest, --shot FRAME:FILE.png;
// --fullscreen and --window WIDTHxHEIGHT for this run's window; --help and
// --version alone. Parsing only: nothing is opened here.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MAX_SHOTS = 64;

struct ShotRequest {
  uint32_t frame;  // counted from 0, the first frame the program runs
  const char* path;
};

struct CommandLine {
  const char* playPath;    // null: live play
  const char* recordPath;  // null: nothing recorded
  int overwrite;           // --record may replace an existing file
  int fast;                // --play without waiting between frames, timed
  int digest;              // print the digest line of every table at exit
  int shotCount;
  ShotRequest shots[MAX_SHOTS];
  int fullscreen;                 // start in desktop fullscreen
  int windowWidth, windowHeight;  // 0: the size the settings give
};

enum CommandLineResult : int32_t {
  COMMAND_RUN = 0,      // play, as the options say
  COMMAND_HELP = 1,     // print the help and end with 0
  COMMAND_VERSION = 2,  // print the version and end with 0
  COMMAND_REFUSED = 3,  // print `error`, then the usage where *usage is 1; end with 2
};

// Reads argv[1..argc-1] into `out` (zeroed first). For COMMAND_REFUSED,
// `error` holds one line without a newline.
CommandLineResult parseCommandLine(int argc, const char* const* argv, CommandLine& out, char* error, size_t errorSize,
                                   int* usage);

// The short usage (refusals) and the full help (--help), each ending in a newline.
extern const char COMMAND_USAGE[];
extern const char COMMAND_HELP_TEXT[];
