/*
 * Checks how a picture of 800 by 600 is centred in windows of other sizes. A table gives exact
 * rectangles, including windows without area, and a sweep over many sizes checks the rules that
 * hold for all of them.
 */
#include "gfx/picture_fit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
  const char* name;
  int windowW, windowH;
  PictureRect expected;
};

// At 1920 by 1080 the height decides: 1080 * 4 / 3 = 1440 wide, and the 480 left over make two
// bars of 240.
const FitCase FIT_CASES[] = {
    {"same_size", 800, 600, {0, 0, 800, 600}},
    {"twice", 1600, 1200, {0, 0, 1600, 1200}},
    {"wide_screen_bars_left_and_right", 1920, 1080, {240, 0, 1440, 1080}},
    {"tall_window_bars_above_and_below", 800, 1000, {0, 200, 800, 600}},
    {"sixteen_by_ten", 1920, 1200, {160, 0, 1600, 1200}},
    {"smaller_than_the_picture", 400, 400, {0, 50, 400, 300}},
    {"odd_bar_rounds_down_on_the_left", 801, 600, {0, 0, 800, 600}},
    {"rounded_height", 1001, 600, {100, 0, 800, 600}},
    {"no_area", 0, 600, {0, 0, 0, 0}},
    {"negative", -5, -5, {0, 0, 0, 0}},
};

TEST(FitPicture, TableOfWindows) {
  for (const FitCase& c : FIT_CASES) {
    SCOPED_TRACE(c.name);
    const PictureRect r = fitPicture(c.windowW, c.windowH, 800, 600);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

TEST(FitPicture, AspectIsKeptWithinAPixelEverywhere) {
  for (int w = 160; w <= 4000; w += 37)
    for (int h = 120; h <= 3000; h += 41) {
      const PictureRect r = fitPicture(w, h, 800, 600);
      ASSERT_TRUE(r.width == w || r.height == h) << w << "x" << h;
      ASSERT_LE(r.x + r.width, w);
      ASSERT_LE(r.y + r.height, h);
      // One pixel of height counts 4 here, hence the tolerance.
      ASSERT_NEAR(r.width * 3.0, r.height * 4.0, 4.0) << w << "x" << h;
      // An odd remainder makes the two bars differ by one pixel.
      ASSERT_LE(std::abs((w - r.width) - 2 * r.x), 1);
      ASSERT_LE(std::abs((h - r.height) - 2 * r.y), 1);
    }
}

}  // namespace
