// The player's settings that last between runs: the window's size, fullscreen
// and the filter that scales the picture. They live in
// $XDG_CONFIG_HOME/kestrelmoor/settings.ini (~/.config when that is not set),
// one `key=value` a line:
//
//   window_width=800
//   window_height=600
//   fullscreen=0
//   filter=linear        (or nearest)
//
// A missing file means the defaults. A line that cannot be used (not text, no
// `=`, an unknown key, a value out of range) is named on standard error with
// its number and ignored, its setting keeping the default. The file is written
// only when a setting changes, whole, to a temporary file that is then renamed
// over it, so a crash never leaves half a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/device.h"

constexpr int SETTINGS_MIN_WINDOW_WIDTH = 160;
constexpr int SETTINGS_MIN_WINDOW_HEIGHT = 120;
constexpr int SETTINGS_MAX_WINDOW_SIDE = 16384;
// A settings file larger than this is not read at all.
constexpr size_t SETTINGS_MAX_FILE_BYTES = 64u << 10;
// Problems named one by one; the rest are counted in one more line.
constexpr int SETTINGS_MAX_PROBLEMS = 8;

struct Settings {
  int windowWidth, windowHeight;
  int fullscreen;
  PresentFilter filter;
};

constexpr Settings DEFAULT_SETTINGS = {PICTURE_WIDTH, PICTURE_HEIGHT, 0, PRESENT_FILTER_LINEAR};

// One line that was ignored: its number (1 on) and why.
struct SettingsProblem {
  int line;
  char reason[160];
};

// Reads settings from text (size bytes, need not end in a newline) over
// `out`, which the caller fills with the defaults. Returns the number of lines
// ignored; the first maxProblems are described in problems.
int parseSettings(const char* text, size_t size, Settings& out, SettingsProblem* problems, int maxProblems);

// The file's text for these settings, with a first comment line; the length
// written, or 0 when it does not fit.
size_t formatSettings(const Settings& s, char* out, size_t size);

// Where the file is: 1 with the path, 0 when there is no configuration folder
// (neither an absolute XDG_CONFIG_HOME nor HOME).
int settingsPath(char* out, size_t size);

// The settings in use this run.
extern Settings settings;

// Reads the file into `settings` (defaults first) and names on standard error
// what it ignored, or why the file could not be read.
void loadSettings();
// Writes `settings` to the file: 1 when written. A failure is named on
// standard error once, until a later write succeeds.
int saveSettings();
