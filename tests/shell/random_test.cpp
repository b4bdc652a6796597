/*
 * Checks the seeded random generator through its draws alone. Seeding sets where the sequence
 * starts, so each test seeds first and its counts come out the same on every run.
 */
#include "base/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<int32_t> draws(uint32_t seed, int n) {
  seedRandom(seed);
  std::vector<int32_t> out;
  for (int i = 0; i < n; i++) out.push_back(rnd());
  return out;
}

TEST(Random, DrawsCoverZeroTo32767AndASeedRepeatsItsSequence) {
  // 200000 draws over 32768 values give about six of each, enough for both end values to turn up.
  std::vector<int32_t> a = draws(12345, 200000);
  int32_t lo = RANDOM_MAX, hi = 0;
  for (int32_t v : a) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, RANDOM_MAX);
  EXPECT_EQ(draws(12345, 200000), a);
  // A neighbouring seed must part from the first sequence within 50 draws.
  EXPECT_NE(draws(12346, 50), std::vector<int32_t>(a.begin(), a.begin() + 50));
}

TEST(Random, ReducedDrawsAndAnglesStayInTheirRanges) {
  seedRandom(7);
  std::vector<int> seen(401, 0);
  for (int i = 0; i < 100000; i++) {
    int32_t v = rnd(401);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 401);
    seen[v]++;
  }
  for (int count : seen) EXPECT_GT(count, 150);  // about 250 each
  for (int i = 0; i < 2000; i++) {
    float angle = randomAngle();
    float degrees = angle / RANDOM_DEGREE;
    ASSERT_GE(angle, 0.0f);
    ASSERT_LT(angle, 6.2832f);
    ASSERT_NEAR(degrees, std::round(degrees), 1e-3f);  // whole degrees
  }
}

}  // namespace
