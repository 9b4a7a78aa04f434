// check_test.cpp: a failed VELLIX_ASSERT reports its condition and place, and aborts.
#define VELLIX_ASSERTS 1
#include "foundation/check.h"

#include <gtest/gtest.h>

TEST(CheckDeathTest, FailedAssertionNamesItsConditionAndAborts) {
  int two = 2;
  VELLIX_ASSERT(two == 2);
  EXPECT_DEATH(VELLIX_ASSERT(two == 3),
               "^\\[vellix\\] assertion failed: two == 3 \\(.*check_test\\.cpp:[0-9]+\\)\n$");
}
