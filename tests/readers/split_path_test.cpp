/*
 * Checks that splitPath cuts a path after its last slash or backslash, keeping that separator in
 * the directory part, and that a result too long for its buffer makes the call return 0 with both
 * buffers unchanged.
 */
#include <gtest/gtest.h>

#include "readers/file_read.h"

namespace {

TEST(SplitPath, Table) {
  struct Case {
    const char* name;
    const char* path;
    const char* directory;
    const char* file;
  } cases[] = {
      {"level path", "./datlib/map/kmr_vob_map0.x", "./datlib/map/", "kmr_vob_map0.x"},
      {"backslashes", "datlib\\map\\town.x", "datlib\\map\\", "town.x"},
      {"last separator of either kind", "a/b\\c/d\\e.x", "a/b\\c/d\\", "e.x"},
      {"bare name", "town.x", "", "town.x"},
      {"empty", "", "", ""},
      {"trailing separator", "datlib/", "datlib/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both buffers start non-empty, so an expected "" passes only if splitPath really wrote a
    // terminator.
    char dir[64] = "x", name[64] = "x";
    ASSERT_EQ(splitPath(c.path, name, sizeof name, dir, sizeof dir), 1);
    EXPECT_STREQ(dir, c.directory);
    EXPECT_STREQ(name, c.file);
    char only[64] = "x";
    ASSERT_EQ(splitPath(c.path, nullptr, 0, only, sizeof only), 1);
    EXPECT_STREQ(only, c.directory);
  }
}

TEST(SplitPath, RefusesOutputsThatDoNotFitAndWritesNothing) {
  // The directory needs 14 bytes with its terminator and has 8; "x.x" alone would fit, yet it must
  // not be written either.
  char dir[8] = "keep", name[8] = "keep";
  EXPECT_EQ(splitPath("./datlib/map/x.x", name, sizeof name, dir, sizeof dir), 0);
  EXPECT_STREQ(dir, "keep");
  EXPECT_STREQ(name, "keep");
  // Exactly full (seven characters and the terminator) fits.
  EXPECT_EQ(splitPath("abcdef/abcdefg", name, sizeof name, dir, sizeof dir), 1);
  EXPECT_STREQ(dir, "abcdef/");
  EXPECT_STREQ(name, "abcdefg");
}

}  // namespace
