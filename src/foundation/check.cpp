// check.cpp: the report of a failed VELLIX_ASSERT.
#include "foundation/check.h"

#include <cstdio>
#include <cstdlib>

namespace vellix {

void assertion_failed(const char *cond, const char *file, int line) {
  std::fprintf(stderr, "[vellix] assertion failed: %s (%s:%d)\n", cond, file, line);
  std::abort();
}

}  // namespace vellix
