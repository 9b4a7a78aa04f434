// fuzz_input.h: takes option bits, widths and sizes from the front of a fuzz input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vellix.h"

// The regression tests compile all targets into one program, each under its
// own entry name; the fuzzers use libFuzzer's.
#ifndef FUZZ_ENTRY
#define FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace fuzz {

// Reads fixed-size fields off the front of the input; once it is used up,
// every further field reads as zero.
struct input {
  const uint8_t *data;
  size_t size;

  uint8_t byte() {
    if (size == 0) return 0;
    size--;
    return *data++;
  }
  uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
};

// The option bits the library reads, chosen by bits 0 to 5 of one byte;
// bit 6 adds every extension and every bit the library does not read (the
// sign bit too), which must change nothing. Bit 7 is left to the target.
inline int options_from(uint8_t bits) {
  static const int all[] = {VELLIX_OPT_SOURCEPOS,     VELLIX_OPT_SOFT_TO_HARD,
                            VELLIX_OPT_SOFT_TO_SPACE, VELLIX_OPT_CHECK_UTF8,
                            VELLIX_OPT_SMART_PUNCT,   VELLIX_OPT_ALLOW_UNSAFE};
  int options = 0, known = 0;
  for (int i = 0; i < 6; i++) {
    known |= all[i];
    if (bits & (1 << i)) options |= all[i];
  }
  if (bits & 0x40) options |= ~known;
  return options;
}

// Widths from 0 to 127; with the high bit, one of the values at the edges:
// negative ones (they disable wrapping like 0), the extremes of int, and
// widths of one to three that break at every space.
inline int width_from(uint8_t b) {
  static const int edges[8] = {-1, -40, INT32_MIN, INT32_MAX, 1, 2, 3, 100000};
  return (b & 0x80) ? edges[b & 7] : b;
}

}  // namespace fuzz
