// counting_mem.h: an allocator record for tests that counts live blocks and calls.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "vellix.h"

namespace vellix_test {

// One global count per test process; tests reset it, run, and require zero
// live blocks afterwards. Not thread-safe: single-threaded tests only.
struct counting_stats {
  long live = 0;      // blocks obtained and not yet freed
  long calls = 0;     // calls of calloc and realloc(NULL, n)
  long reallocs = 0;  // calls of realloc on an existing block
};

inline counting_stats &stats() {
  static counting_stats s;
  return s;
}

inline void *counting_calloc(int32_t count, int32_t size) {
  stats().live++;
  stats().calls++;
  return std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
}

inline void *counting_realloc(void *ptr, int32_t size) {
  if (ptr == nullptr) {
    stats().live++;
    stats().calls++;
  } else {
    stats().reallocs++;
  }
  return std::realloc(ptr, static_cast<size_t>(size));
}

inline void counting_free(void *ptr) {
  if (ptr != nullptr) stats().live--;
  std::free(ptr);
}

inline vellix_mem *counting_mem() {
  static vellix_mem mem = {counting_calloc, counting_realloc, counting_free};
  return &mem;
}

inline void reset_counts() { stats() = counting_stats{}; }

}  // namespace vellix_test
