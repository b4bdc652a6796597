/*
 * Checks how settings text is parsed and formatted, then how the settings file is found, loaded
 * and saved. The SettingsParse tests hand buffers straight to parseSettings and touch no disk. The
 * SettingsFile tests work on the global `settings` and on a scratch folder reached through
 * XDG_CONFIG_HOME and HOME, and read reported problems back from the scripted platform. The last
 * two drive the message loop with queued events and then look at the settings and at what is on
 * disk.
 */
#include "shell/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/scripted_platform.h"
#include "shell/frame.h"
#include "tests/shell/shell_fixture.h"

namespace {

struct ParseCase {
  const char* name;
  // A std::string with its own length, because the binary case holds zero bytes that would end a C
  // string early.
  std::string text;
  Settings expected;
  // How many lines are refused in all, not only the one that firstReason describes.
  int problems;
  const char* firstReason;  // contained in the first problem's reason; null: none expected
  int firstLine;
};

const Settings D = DEFAULT_SETTINGS;

// A refused line leaves its setting at the default while the good lines around it still count:
// with "colour=blue" between a width of 1000 and a height of 700, both sizes are taken and one
// problem is counted. The limits are inclusive, so 160 and 16384 pass where 0 and 16385 do not. In
// the binary case "\x7f" stands apart from "ELF" because E is a hex digit and would be read as
// part of the escape.
const ParseCase PARSE_CASES[] = {
    {"empty", "", D, 0, nullptr, 0},
    {"comments_and_blank_lines", "# a comment\n\n; another\n   \n", D, 0, nullptr, 0},
    {"every_setting",
     "window_width=1280\nwindow_height=720\nfullscreen=1\nfilter=nearest\n",
     {1280, 720, 1, PRESENT_FILTER_NEAREST},
     0,
     nullptr,
     0},
    {"spaces_crlf_and_no_final_newline",
     "  window_width = 1024 \r\nfilter=linear\r\nfullscreen =0",
     {1024, 600, 0, PRESENT_FILTER_LINEAR},
     0,
     nullptr,
     0},
    {"binary",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0\0\n\xff\xfe\x00\x01window_width=1000\n",
                 30),
     D, 2, "not text", 1},
    {"unknown_key_beside_good_ones",
     "window_width=1000\ncolour=blue\nwindow_height=700\n",
     {1000, 700, 0, PRESENT_FILTER_LINEAR},
     1,
     "unknown setting \"colour\"",
     2},
    {"zero_width", "window_width=0\n", D, 1, "window_width must be a whole number from 160 to 16384", 1},
    {"negative_height", "window_height=-600\n", D, 1, "window_height must be a whole number from 120 to 16384", 1},
    {"huge_width", "window_width=99999999999999\n", D, 1, "window_width must be a whole number", 1},
    {"too_wide", "window_width=16385\n", D, 1, "window_width must be", 1},
    {"width_with_unit", "window_width=800px\n", D, 1, "window_width must be", 1},
    {"empty_value", "window_height=\n", D, 1, "window_height must be", 1},
    {"smallest_and_largest_sizes",
     "window_width=160\nwindow_height=16384\n",
     {160, 16384, 0, PRESENT_FILTER_LINEAR},
     0,
     nullptr,
     0},
    {"fullscreen_word", "fullscreen=yes\n", D, 1, "fullscreen must be 0 or 1, not \"yes\"", 1},
    {"unknown_filter", "filter=bilinear\n", D, 1, "filter must be linear or nearest, not \"bilinear\"", 1},
    {"no_equals", "\n\nwindow_width 1000\n", D, 1, "not a setting (key=value)", 3},
    {"line_too_long", std::string("window_width=") + std::string(300, '1') + "\n", D, 1, "line too long", 1},
    {"a_section_header", "[window]\nwindow_width=900\n", {900, 600, 0, PRESENT_FILTER_LINEAR}, 1, "not a setting", 1},
};

TEST(SettingsParse, TableOfFiles) {
  for (const ParseCase& c : PARSE_CASES) {
    SCOPED_TRACE(c.name);
    Settings s = DEFAULT_SETTINGS;
    SettingsProblem problems[SETTINGS_MAX_PROBLEMS];
    const int count = parseSettings(c.text.data(), c.text.size(), s, problems, SETTINGS_MAX_PROBLEMS);
    EXPECT_EQ(count, c.problems);
    EXPECT_EQ(s.windowWidth, c.expected.windowWidth);
    EXPECT_EQ(s.windowHeight, c.expected.windowHeight);
    EXPECT_EQ(s.fullscreen, c.expected.fullscreen);
    EXPECT_EQ(s.filter, c.expected.filter);
    // With a count of 0 there is no first problem to look at; the mismatch has already been
    // recorded by the count check above.
    if (c.firstReason && count > 0) {
      EXPECT_NE(std::strstr(problems[0].reason, c.firstReason), nullptr) << problems[0].reason;
      EXPECT_NE(std::strstr(problems[0].reason, "ignored"), nullptr) << problems[0].reason;
      EXPECT_EQ(problems[0].line, c.firstLine);
    }
  }
}

TEST(SettingsParse, ManyBadLinesAreCountedBeyondThoseDescribed) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "nonsense\n";
  Settings s = DEFAULT_SETTINGS;
  SettingsProblem problems[3] = {};
  EXPECT_EQ(parseSettings(text.data(), text.size(), s, problems, 3), 20);
  EXPECT_EQ(problems[2].line, 3);
}

TEST(SettingsParse, WhatIsFormattedReadsBackTheSame) {
  const Settings cases[] = {
      DEFAULT_SETTINGS, {1920, 1080, 1, PRESENT_FILTER_NEAREST}, {160, 120, 0, PRESENT_FILTER_LINEAR}};
  for (const Settings& written : cases) {
    char text[512];
    const size_t size = formatSettings(written, text, sizeof text);
    ASSERT_GT(size, 0u);
    // Width 1, height 1 and fullscreen 7 occur in none of the cases, so a key left out of the text
    // would show as a mismatch. For the filter, which starts as linear, the nearest case does
    // this.
    Settings read = {1, 1, 7, PRESENT_FILTER_LINEAR};
    // A null array of size 0 asks for the count alone.
    EXPECT_EQ(parseSettings(text, size, read, nullptr, 0), 0) << text;
    EXPECT_EQ(read.windowWidth, written.windowWidth);
    EXPECT_EQ(read.windowHeight, written.windowHeight);
    EXPECT_EQ(read.fullscreen, written.fullscreen);
    EXPECT_EQ(read.filter, written.filter);
  }
}

// ---- the file --------------------------------------------------------------

std::string readFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a comparison with the expected text
  // fails instead of the read.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file and closes it on return, so a load that follows sees all of the text.
// The folder must already be there, hence makeFolder first in the tests that write settings.ini.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Every test gets its own scratch XDG_CONFIG_HOME; HOME too, so nothing reaches the real one.
class SettingsFile : public ShellTest {
 protected:
  // Only the scratch root is created. The config folder is left out on purpose, since the
  // missing-file and saving tests depend on its absence.
  void SetUp() override {
    ShellTest::SetUp();
    // Must be a writable array: mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/km-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("HOME", (root_ + "/home").c_str(), 1);
    folder_ = root_ + "/config/kestrelmoor";
    file_ = folder_ + "/settings.ini";
  }
  // `settings` is a global that ShellTest does not reset, so the defaults are put back here for
  // the tests that follow.
  void TearDown() override {
    std::system(("rm -rf " + root_).c_str());
    settings = DEFAULT_SETTINGS;
  }
  // One mkdir per level, since mkdir does not create parents.
  void makeFolder() {
    mkdir((root_ + "/config").c_str(), 0700);
    mkdir(folder_.c_str(), 0700);
  }
  // One problem per line, streamed into failed assertions to show what was really reported.
  std::string problems() {
    std::string all;
    for (int i = 0; i < script().problemCount; ++i) all += std::string(script().problems[i]) + "\n";
    return all;
  }
  std::string root_, folder_, file_;
};

TEST_F(SettingsFile, PathFollowsXdgConfigHomeElseHome) {
  char path[512];
  ASSERT_TRUE(settingsPath(path, sizeof path));
  EXPECT_EQ(std::string(path), file_);
  // A relative XDG_CONFIG_HOME is passed over for HOME/.config; with neither variable set there is
  // no path and the call returns false.
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  ASSERT_TRUE(settingsPath(path, sizeof path));
  EXPECT_EQ(std::string(path), root_ + "/home/.config/kestrelmoor/settings.ini");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_FALSE(settingsPath(path, sizeof path));
}

TEST_F(SettingsFile, MissingFileMeansDefaultsAndSilence) {
  // These values differ from the defaults, so the 800 and 0 below show that a load puts the
  // defaults back and does not just leave the settings alone.
  settings = {1000, 700, 1, PRESENT_FILTER_NEAREST};
  loadSettings();
  EXPECT_EQ(settings.windowWidth, 800);
  EXPECT_EQ(settings.fullscreen, 0);
  EXPECT_EQ(script().problemCount, 0);
}

TEST_F(SettingsFile, DamagedLinesAreNamedWithFileAndLineAndTheRestIsUsed) {
  makeFolder();
  writeFile(file_, "window_width=1024\nwindow_height=99999\nsize=big\n");
  loadSettings();
  EXPECT_EQ(settings.windowWidth, 1024);
  EXPECT_EQ(settings.windowHeight, 600);
  ASSERT_EQ(script().problemCount, 2) << problems();
  // rfind with position 0 can match only at the start, which makes this a "begins with" test.
  EXPECT_EQ(std::string(script().problems[0]).rfind(file_ + ":2: window_height must be", 0), 0u) << problems();
  EXPECT_EQ(std::string(script().problems[1]), file_ + ":3: unknown setting \"size\", ignored");
}

TEST_F(SettingsFile, NotAFileIsRefusedWithoutWaiting) {
  makeFolder();
  struct Case {
    const char* name;
    int (*make)(const char*);
  };
  const Case cases[] = {
      {"folder", [](const char* p) { return mkdir(p, 0700); }},
      {"pipe", [](const char* p) { return mkfifo(p, 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous round made, because mkfifo fails on a name that exists.
    std::system(("rm -rf " + file_).c_str());
    ASSERT_EQ(c.make(file_.c_str()), 0);
    // Each round expects exactly one problem, so the count of the round before must go.
    script().problemCount = 0;
    loadSettings();  // a pipe opened for reading would block here
    EXPECT_EQ(settings.windowWidth, 800);
    ASSERT_EQ(script().problemCount, 1);
    EXPECT_NE(std::strstr(script().problems[0], "not a regular file; using the defaults"), nullptr) << problems();
  }
}

TEST_F(SettingsFile, TooLargeAFileIsNotRead) {
  makeFolder();
  // The first line adds 18 bytes to a comment that already fills the limit. That line is valid by
  // itself, so a width of 800 afterwards shows that no part of the file was used.
  writeFile(file_, "window_width=1000\n" + std::string(SETTINGS_MAX_FILE_BYTES, '#'));
  loadSettings();
  EXPECT_EQ(settings.windowWidth, 800);
  ASSERT_EQ(script().problemCount, 1);
  EXPECT_NE(std::strstr(script().problems[0], "larger than 64 KiB"), nullptr) << problems();
}

TEST_F(SettingsFile, SavingMakesTheFoldersAndLeavesNoTemporaryFile) {
  settings = {1600, 1200, 1, PRESENT_FILTER_NEAREST};
  ASSERT_TRUE(saveSettings());
  EXPECT_EQ(readFile(file_),
            "# kestrelmoor settings, written by the game when one changes\n"
            "window_width=1600\nwindow_height=1200\nfullscreen=1\nfilter=nearest\n");
  // ls -A lists dot files too, so a leftover temporary file with a hidden name would also raise
  // the count above 1.
  EXPECT_EQ(std::system(("test $(ls -A " + folder_ + " | wc -l) = 1").c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat(folder_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsFile, AnUnwritableFolderIsNamedOnceAndTheGameGoesOn) {
  // A regular file where the configuration folder should be: no one, root included, can write below it.
  writeFile(root_ + "/config", "not a folder");
  loadSettings();
  EXPECT_EQ(settings.windowWidth, 800);
  EXPECT_EQ(script().problemCount, 0);
  // Two saves with different values both fail, yet only one problem may be reported. The load
  // before them stays silent because it treats the unreachable file like a missing one.
  settings.fullscreen = 1;
  EXPECT_FALSE(saveSettings());
  settings.fullscreen = 0;
  EXPECT_FALSE(saveSettings());
  ASSERT_EQ(script().problemCount, 1) << problems();
  EXPECT_EQ(std::string(script().problems[0]), "cannot save the settings in " + file_ + ": Not a directory");
}

// The message loop writes the file when a setting changes, and only then.
TEST_F(SettingsFile, TheLoopRewritesADamagedFileOnlyWhenASettingChanges) {
  makeFolder();
  const char raw[] = "window_width=12\0\0\0garbage\nfullscreen=maybe\n";
  // The explicit length keeps the zero bytes inside the text; the 1 taken off is the literal's own
  // terminator.
  const std::string damaged(raw, sizeof raw - 1);
  writeFile(file_, damaged);
  loadSettings();
  // Static so that the lambda can read it without a capture. It is assigned separately because a
  // static's initializer runs only once.
  static int closeAt;
  closeAt = 10;
  script().onPoll = [](int poll) {
    if (poll == closeAt) scriptedState().closeRequested = 1;
  };
  // Nothing changes a setting in this first run, so the damaged file must come through byte for
  // byte.
  runMessageLoop();
  EXPECT_EQ(readFile(file_), damaged);

  closeAt = 20;
  script().pollCount = 0;
  script().windowWidth = 1000;
  script().windowHeight = 750;
  // The resize is queued ahead of the toggle, so 1000 x 750 arrives while the game is still
  // windowed. A size that arrives in fullscreen is not kept, as the next test shows.
  scriptedQueueEvent(PLATFORM_EVENT_RESIZED);
  scriptedQueueEvent(PLATFORM_EVENT_TOGGLE_FULLSCREEN);
  runMessageLoop();
  EXPECT_EQ(script().fullscreen, 1);
  EXPECT_EQ(readFile(file_),
            "# kestrelmoor settings, written by the game when one changes\n"
            "window_width=1000\nwindow_height=750\nfullscreen=1\nfilter=linear\n");
}

TEST_F(SettingsFile, AFullscreenSizeIsNotKeptAsTheWindowSize) {
  static int closeAt;
  closeAt = 10;
  script().onPoll = [](int poll) {
    if (poll == closeAt) scriptedState().closeRequested = 1;
  };
  // This is the platform's state, not the setting. loadSettings is not called here, so the 800 x
  // 600 expected below are the defaults that TearDown restores between tests.
  script().fullscreen = 1;
  scriptedQueueEvent(PLATFORM_EVENT_RESIZED);
  runMessageLoop();
  EXPECT_EQ(settings.windowWidth, 800);
  EXPECT_EQ(settings.windowHeight, 600);
  // No setting changed, so nothing was written.
  EXPECT_NE(access(file_.c_str(), F_OK), 0);
}

}  // namespace
