// Skipping a test whose surroundings are missing: a display for the pixel and
// window tests, the faces scripts/deps installs for the font tests. A plain
// test run on a bare machine skips them; the test command, which always
// provides both, sets KM_NO_SKIP=1 so that a missing display or face fails
// the test instead of letting it pass untested.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool skipsAreFailures() {
  const char* v = std::getenv("KM_NO_SKIP");
  return v && *v && std::strcmp(v, "0") != 0;
}

// Leaves the calling test (or its SetUp) as a skip, or as a failure under KM_NO_SKIP.
#define KM_SKIP(why)                                                               \
  do {                                                                             \
    if (skipsAreFailures()) {                                                      \
      GTEST_FAIL() << why << " (KM_NO_SKIP is set: this test may not be skipped)"; \
    } else {                                                                       \
      GTEST_SKIP() << why;                                                         \
    }                                                                              \
  } while (0)
