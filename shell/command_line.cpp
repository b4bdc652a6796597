/*
 * Turns argv into a CommandLine in two steps: the arguments are read one by one, each value
 * checked for its form, and then the combinations are judged, which needs all of them read. Both
 * steps report trouble through one helper that writes the error line and says whether the usage
 * follows, and the first refusal ends the parse. The stored paths point into argv, so argv must
 * outlive the result.
 */
#include "shell/command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/settings.h"

// The help text opens with these same lines, so a changed option has to be edited in both.
const char COMMAND_USAGE[] =
    "usage: kestrelmoor [--fullscreen] [--window WIDTHxHEIGHT]\n"
    "                   [--play FILE [--fast] | --record FILE [--overwrite]] [--digest] [--shot FRAME:FILE.png]...\n"
    "       kestrelmoor --help | --version\n";

// The limits are written out here as plain text: a change to MAX_SHOTS or to the window limits in
// the settings must be carried over by hand.
const char COMMAND_HELP_TEXT[] =
    "usage: kestrelmoor [--fullscreen] [--window WIDTHxHEIGHT]\n"
    "                   [--play FILE [--fast] | --record FILE [--overwrite]] [--digest] [--shot FRAME:FILE.png]...\n"
    "       kestrelmoor --help | --version\n"
    "\n"
    "Plays the game at 20 frames per second, its 800 x 600 picture scaled to the\n"
    "window with its aspect kept. Run it in the folder that holds datlib\n"
    "(build/release/run after a build; the installed kestrelmoor command does it).\n"
    "Frames are counted from 0, the first frame the program runs, as in key scripts\n"
    "and in kestrelmoor-headless. Alt+Enter or F11 toggles fullscreen, PrintScreen\n"
    "saves a screenshot, Pause or P pauses.\n"
    "\n"
    "  --fullscreen      start in fullscreen on the whole desktop.\n"
    "  --window WIDTHxHEIGHT\n"
    "                    the window's size when not fullscreen, from 160x120 to\n"
    "                    16384x16384 (otherwise the size settings.ini keeps).\n"
    "  --play FILE       play the key script FILE in place of the keyboard and mouse,\n"
    "                    from its seed=, for its frames= (or to the last frame its\n"
    "                    items name), then end with 0. Escape and closing the window\n"
    "                    still end it; other input is ignored, and the frames go on\n"
    "                    while the window is in the background.\n"
    "  --fast            with --play: run every frame as soon as the one before has\n"
    "                    ended, then print the frames, the wall time and the median,\n"
    "                    95th percentile and longest frame time.\n"
    "  --record FILE     play live and write the game as played to FILE, a key script\n"
    "                    for --play and kestrelmoor-headless --script, written as it\n"
    "                    goes: a killed game keeps every whole frame. An existing FILE\n"
    "                    is refused.\n"
    "  --overwrite       with --record: replace FILE if it exists.\n"
    "  --digest          at exit print the digest of every game table as the last\n"
    "                    frame left them, the line kestrelmoor-headless prints.\n"
    "  --shot FRAME:FILE.png\n"
    "                    after frame FRAME is drawn, keep the 800 x 600 picture and\n"
    "                    write it to FILE.png at exit; may be given up to 64 times.\n"
    "  --help            print this help and end.\n"
    "  --version         print the version and end.\n"
    "\n"
    "Exit status: 0 after a normal end, 1 when the game cannot start (no graphics\n"
    "device) or a recording or a picture could not be written, 2 for a command line\n"
    "or a key script that is refused (before any window opens).\n";

namespace {

// Returns 0 in every case, so a parser can set the error and fail in one statement. A format may
// hold up to two %s, filled from a and b. Text from the command line goes in as a or b, not as the
// format, so a % in it is printed as it stands.
int refuse(char* error, size_t size, int* usage, int withUsage, const char* format, const char* a = "",
           const char* b = "") {
  std::snprintf(error, size, format, a, b);
  *usage = withUsage;
  return 0;
}

// WIDTHxHEIGHT, each a whole decimal number within the window's limits.
int parseWindowSize(const char* text, int* width, int* height) {
  // Collected locally, so a refused text leaves the caller's width and height as they were.
  int values[2] = {0, 0};
  const char* p = text;
  for (int part = 0; part < 2; ++part) {
    int digits = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
      // Five digits keep the value at 99999 or below, which an int holds; a sixth refuses the text
      // even if it is a leading zero, as in 000800.
      if (++digits > 5) return 0;
      values[part] = values[part] * 10 + (*p - '0');
    }
    // Catches an empty text, "x600", "800x" and a sign or space before a number.
    if (digits == 0) return 0;
    // Steps past the x after the width only: "800x600" gives 800, then 600. A capital X is
    // refused.
    if (part == 0 && *p++ != 'x') return 0;
  }
  if (*p) return 0;
  if (values[0] < SETTINGS_MIN_WINDOW_WIDTH || values[1] < SETTINGS_MIN_WINDOW_HEIGHT ||
      values[0] > SETTINGS_MAX_WINDOW_SIDE || values[1] > SETTINGS_MAX_WINDOW_SIDE)
    return 0;
  *width = values[0];
  *height = values[1];
  return 1;
}

// FRAME:FILE.png, FRAME a whole decimal number that fits 32 bits.
int parseShot(const char* text, ShotRequest& shot) {
  // The first colon splits the text, so the file name may hold more of them: "12:a:b.png" is frame
  // 12 and "a:b.png".
  const char* colon = std::strchr(text, ':');
  if (!colon || colon == text) return 0;
  // strtoull would accept leading spaces and a sign, and turn "-1" into a huge number, so only
  // digits may reach it.
  for (const char* c = text; c < colon; c++)
    if (!std::isdigit(static_cast<unsigned char>(*c))) return 0;
  // strtoull sets errno on overflow but does not clear it on success, so an old error must not
  // linger.
  errno = 0;
  char* end = nullptr;
  const unsigned long long frame = std::strtoull(text, &end, 10);
  if (errno != 0 || end != colon || frame > UINT32_MAX) return 0;
  const char* path = colon + 1;
  const size_t length = std::strlen(path);
  // Five characters leave at least one before the suffix: "a.png" passes, ".png" does not. It also
  // keeps the suffix pointer inside the text.
  if (length < 5) return 0;
  const char* suffix = path + length - 4;
  if (suffix[0] != '.' || std::tolower(static_cast<unsigned char>(suffix[1])) != 'p' ||
      std::tolower(static_cast<unsigned char>(suffix[2])) != 'n' ||
      std::tolower(static_cast<unsigned char>(suffix[3])) != 'g')
    return 0;
  shot.frame = static_cast<uint32_t>(frame);
  shot.path = path;
  return 1;
}

// Help and version are only noted and the loop goes on, so "--help --foo" is refused for the
// unknown --foo.
int parseOptions(int argc, const char* const* argv, CommandLine& out, char* error, size_t size, int* usage, int* help,
                 int* version) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    // Null after the last argument. An option that uses the value steps i past it, so the value is
    // not read as an option itself.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      *help = 1;
    } else if (std::strcmp(a, "--version") == 0) {
      *version = 1;
    } else if (std::strcmp(a, "--fast") == 0) {
      out.fast = 1;
    } else if (std::strcmp(a, "--digest") == 0) {
      out.digest = 1;
    } else if (std::strcmp(a, "--overwrite") == 0) {
      out.overwrite = 1;
    } else if (std::strcmp(a, "--fullscreen") == 0) {
      out.fullscreen = 1;
    } else if (std::strcmp(a, "--window") == 0) {
      if (!value) return refuse(error, size, usage, 1, "--window needs WIDTHxHEIGHT");
      // A nonzero width marks --window as already given, which relies on the smallest accepted
      // width being above 0.
      if (out.windowWidth) return refuse(error, size, usage, 1, "--window is given twice");
      if (!parseWindowSize(value, &out.windowWidth, &out.windowHeight))
        return refuse(error, size, usage, 1, "--window takes WIDTHxHEIGHT, from 160x120 to 16384x16384, not \"%s\"",
                      value);
      i++;
    } else if (std::strcmp(a, "--play") == 0 || std::strcmp(a, "--record") == 0) {
      // The letter after the two dashes tells --play from --record, and the reference lets both
      // share the checks below.
      const char*& path = a[2] == 'p' ? out.playPath : out.recordPath;
      if (!value || !*value) return refuse(error, size, usage, 1, "%s needs a file", a);
      if (path) return refuse(error, size, usage, 1, "%s is given twice", a);
      path = value;
      i++;
    } else if (std::strcmp(a, "--shot") == 0) {
      if (!value) return refuse(error, size, usage, 1, "--shot needs FRAME:FILE.png");
      // Checked before parseShot writes into the array: the 64th shot fills index 63 and the 65th
      // is refused. This is the one refusal that leaves the usage out.
      if (out.shotCount >= MAX_SHOTS) return refuse(error, size, usage, 0, "at most 64 --shot are taken");
      if (!parseShot(value, out.shots[out.shotCount]))
        return refuse(error, size, usage, 1,
                      "--shot takes FRAME:FILE.png, a frame number and a file name ending in .png, not \"%s\"", value);
      out.shotCount++;
      i++;
    } else {
      return refuse(error, size, usage, 1, "unknown argument \"%s\"", a);
    }
  }
  return 1;
}

}  // namespace

CommandLineResult parseCommandLine(int argc, const char* const* argv, CommandLine& out, char* error, size_t errorSize,
                                   int* usage) {
  // Zero stands for "not given" in every field, and the checks for repeated options and for
  // combinations depend on it.
  std::memset(&out, 0, sizeof out);
  *usage = 0;
  int help = 0, version = 0;
  if (!parseOptions(argc, argv, out, error, errorSize, usage, &help, &version)) return COMMAND_REFUSED;
  if (help || version) {
    // An argc of 2 means the option stands alone. "--help --version" has 3 and is refused, with
    // --help named in the message.
    if (argc == 2) return help ? COMMAND_HELP : COMMAND_VERSION;
    refuse(error, errorSize, usage, 1, "%s takes no other arguments", help ? "--help" : "--version");
    return COMMAND_REFUSED;
  }
  if (out.playPath && out.recordPath) {
    refuse(error, errorSize, usage, 1, "--play and --record do not go together");
    return COMMAND_REFUSED;
  }
  // Playing and recording together is already ruled out, so --fast with --record ends here too.
  if (out.fast && !out.playPath) {
    refuse(error, errorSize, usage, 1, "--fast times a playback: it goes with --play FILE");
    return COMMAND_REFUSED;
  }
  if (out.overwrite && !out.recordPath) {
    refuse(error, errorSize, usage, 1, "--overwrite goes with --record FILE");
    return COMMAND_REFUSED;
  }
  return COMMAND_RUN;
}
