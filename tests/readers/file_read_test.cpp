// Data files are read only when they are regular files: whatever else stands
// in a data file's place (a folder, a pipe, a loop of links) is refused at
// once, and the probe says which of missing, not a regular file or unreadable
// it is, finding names the way the reader does.
#include "readers/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DataFileTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("km_file_read_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "model");
    std::ofstream(dir / "model" / "w_mg.x", std::ios::binary) << "xof 0303txt";
    std::ofstream(dir / "model" / "Shot.X", std::ios::binary) << "shot";
    std::ofstream(dir / "empty.bmp", std::ios::binary);
    fs::create_directories(dir / "folder.bmp");
    ASSERT_EQ(mkfifo((dir / "pipe.dds").c_str(), 0600), 0);
    fs::create_symlink(dir / "nowhere.bmp", dir / "dangling.bmp");
    fs::create_symlink(dir / "loop2.bmp", dir / "loop1.bmp");
    fs::create_symlink(dir / "loop1.bmp", dir / "loop2.bmp");
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(DataFileTest, ReadsRegularFilesAndRefusesEverythingElse) {
  struct Case {
    const char* name;
    const char* file;
    DataFileState state;
    const char* bytes;  // what a read gives when the file is readable
  } cases[] = {
      {"regular file", "model/w_mg.x", DATA_FILE_READABLE, "xof 0303txt"},
      {"name differing in letter case", "model/shot.x", DATA_FILE_READABLE, "shot"},
      {"empty file", "empty.bmp", DATA_FILE_READABLE, ""},
      {"missing file", "model/w_c4.x", DATA_FILE_MISSING, nullptr},
      {"missing folder", "bb/smoke.dds", DATA_FILE_MISSING, nullptr},
      {"link to nothing", "dangling.bmp", DATA_FILE_MISSING, nullptr},
      {"folder in its place", "folder.bmp", DATA_FILE_NOT_REGULAR, nullptr},
      {"named pipe in its place", "pipe.dds", DATA_FILE_NOT_REGULAR, nullptr},
      {"loop of links", "loop1.bmp", DATA_FILE_UNREADABLE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.file).string();
    char reason[128] = "";
    EXPECT_EQ(probeDataFile(path.c_str(), reason, sizeof reason), c.state);
    if (c.state == DATA_FILE_UNREADABLE) {
      EXPECT_STRNE(reason, "");
    }
    std::vector<uint8_t> bytes = {1, 2, 3};
    const int read = readWholeFile(path.c_str(), bytes);
    if (c.bytes) {
      EXPECT_EQ(read, 1);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
    } else {
      EXPECT_EQ(read, 0);
      EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));  // left as it was
    }
  }
}

TEST_F(DataFileTest, AFileLargerThanTheReadersTakeIsRefused) {
  const fs::path big = dir / "big.x";
  { std::ofstream(big, std::ios::binary) << "x"; }
  fs::resize_file(big, MAX_FILE_BYTES + 1);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(readWholeFile(big.c_str(), bytes), 0);
  fs::resize_file(big, MAX_FILE_BYTES);
  EXPECT_EQ(readWholeFile(big.c_str(), bytes), 1);
  EXPECT_EQ(bytes.size(), MAX_FILE_BYTES);
}

}  // namespace
