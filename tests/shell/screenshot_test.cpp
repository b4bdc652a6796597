/*
 * Checks where screenshots go and what is in them, using real files in a temporary folder. The
 * fixture points HOME there and unsets the XDG variables, so the folder search sees only what a
 * test creates. Some tests ask for the folder or write given pixels directly. Others run the whole
 * save from the recording device's frame colour and then look at the PNG or at the problem
 * reported to the scripted platform.
 */
#include "shell/screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/recording_device.h"
#include "platform/scripted_platform.h"
#include "tests/shell/shell_fixture.h"

// The test reads the PNG files back with its own copy of the decoder.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

class Screenshot : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/km-shots-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char* v : {"XDG_PICTURES_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) unsetenv(v);
    setenv("HOME", (root_ + "/home").c_str(), 1);
    mkdir((root_ + "/home").c_str(), 0755);
  }
  void TearDown() override { std::system(("rm -rf " + root_).c_str()); }
  // Turns a failed search into "(none)", so that every outcome can be compared as a string. The
  // search runs afresh on each call and sees changes made to the environment in between.
  std::string folder() {
    char out[1024];
    if (!screenshotFolder(out, sizeof out)) return "(none)";
    return out;
  }
  std::string root_;
};

TEST_F(Screenshot, FolderIsThePicturesFolderElseTheDataFolder) {
  const std::string home = root_ + "/home";
  // Nothing there: the data folder below HOME.
  EXPECT_EQ(folder(), home + "/.local/share/kestrelmoor/screenshots");
  // This folder has not been made, yet it is the answer: the data folder need not exist, while a
  // pictures folder counts only once it does.
  setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  EXPECT_EQ(folder(), root_ + "/data/kestrelmoor/screenshots");
  // ~/Pictures, once it exists.
  mkdir((home + "/Pictures").c_str(), 0755);
  EXPECT_EQ(folder(), home + "/Pictures/kestrelmoor");
  // The pictures folder user-dirs.dirs names, once that exists.
  mkdir((home + "/.config").c_str(), 0755);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next search reads it.
  std::ofstream(home + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                  << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                  << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  // Bilder is named but not there yet, so ~/Pictures still wins.
  EXPECT_EQ(folder(), home + "/Pictures/kestrelmoor");
  mkdir((home + "/Bilder").c_str(), 0755);
  EXPECT_EQ(folder(), home + "/Bilder/kestrelmoor");
  // XDG_PICTURES_DIR in the environment comes first, if it is a folder.
  setenv("XDG_PICTURES_DIR", (root_ + "/elsewhere").c_str(), 1);
  EXPECT_EQ(folder(), home + "/Bilder/kestrelmoor");
  mkdir((root_ + "/elsewhere").c_str(), 0755);
  EXPECT_EQ(folder(), root_ + "/elsewhere/kestrelmoor");
  // Without HOME and XDG folders there is nowhere.
  unsetenv("XDG_PICTURES_DIR");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_EQ(folder(), "(none)");
}

// Opaque test picture with x in red, y in green and their XOR in blue, each cut to 8 bits. Pixel
// (300, 5) is 0xFF2C0529. Swapped channels or shifted rows therefore show up as wrong pixels.
std::vector<uint32_t> pattern(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) |
                                           (static_cast<uint32_t>(y & 0xFF) << 8) | ((x ^ y) & 0xFF);
  return px;
}

TEST_F(Screenshot, PictureIsWrittenAsAPngNamedByTimeAndNeverOverwritten) {
  const std::vector<uint32_t> px = pattern(800, 600);
  // Neither shots nor deeper exists, so the writer has to make both levels.
  const std::string dir = root_ + "/shots/deeper";
  const long long when = 1797000000;  // a fixed instant, named in local time
  char first[1200], second[1200];
  ASSERT_TRUE(writeScreenshot(dir.c_str(), px.data(), 800, 600, when, first, sizeof first)) << first;
  // The same instant gives the same name, which forces the "-2" ending.
  ASSERT_TRUE(writeScreenshot(dir.c_str(), px.data(), 800, 600, when, second, sizeof second)) << second;
  char stamp[32];
  const time_t t = static_cast<time_t>(when);
  struct tm local;
  localtime_r(&t, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  EXPECT_EQ(std::string(first), dir + "/kestrelmoor-" + stamp + ".png");
  EXPECT_EQ(std::string(second), dir + "/kestrelmoor-" + stamp + "-2.png");

  int w = 0, h = 0, channels = 0;
  // The 3 asks for RGB whatever the file holds, so pixel i starts at byte i * 3.
  unsigned char* decoded = stbi_load(first, &w, &h, &channels, 3);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  int wrong = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    wrong += decoded[i * 3] != ((px[i] >> 16) & 0xFF) || decoded[i * 3 + 1] != ((px[i] >> 8) & 0xFF) ||
             decoded[i * 3 + 2] != (px[i] & 0xFF);
  }
  EXPECT_EQ(wrong, 0);
  stbi_image_free(decoded);
}

TEST_F(Screenshot, AFailureIsOneLineAndTheGameGoesOn) {
  // The data folder's place is taken by a regular file.
  setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  // A regular file at this path makes it impossible to create folders below it.
  std::ofstream(root_ + "/data") << "x";
  recordingLog().frameColor = 0xFF336699u;
  saveScreenshot();
  ASSERT_EQ(script().problemCount, 1);
  const std::string line = script().problems[0];
  // rfind with position 0 matches only at the start, so whatever follows the folder's path is left
  // open.
  EXPECT_EQ(
      line.rfind("cannot save the screenshot: cannot make the folder " + root_ + "/data/kestrelmoor/screenshots", 0),
      0u)
      << line;
}

TEST_F(Screenshot, TheDevicesPictureIsWhatIsSaved) {
  recordingLog().frameColor = 0xFF336699u;
  saveScreenshot();
  EXPECT_EQ(script().problemCount, 0);
  const std::string dir = root_ + "/home/.local/share/kestrelmoor/screenshots";
  std::string found = std::string(dir) + "/";
  // The file is named by the time of saving, which the test does not know, so it takes the first
  // name listed.
  FILE* ls = popen(("ls " + dir).c_str(), "r");
  char name[256] = "";
  ASSERT_NE(std::fgets(name, sizeof name, ls), nullptr);
  pclose(ls);
  // fgets keeps the newline, which would spoil the path.
  name[std::strcspn(name, "\n")] = '\0';
  int w = 0, h = 0, channels = 0;
  unsigned char* decoded = stbi_load((found + name).c_str(), &w, &h, &channels, 3);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(w * h, 800 * 600);
  EXPECT_EQ(decoded[0], 0x33);
  // The last byte of the picture, index 1439999, is the blue of the bottom right pixel.
  EXPECT_EQ(decoded[(800 * 600 - 1) * 3 + 2], 0x99);
  stbi_image_free(decoded);
}

}  // namespace
