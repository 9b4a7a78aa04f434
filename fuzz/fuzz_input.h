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

// Every option bit the library reads, chosen by the bits of one byte.
inline int options_from(uint8_t bits) {
  static const int all[] = {VELLIX_OPT_SOURCEPOS,   VELLIX_OPT_SOFT_TO_HARD, VELLIX_OPT_SOFT_TO_SPACE,
                            VELLIX_OPT_CHECK_UTF8,  VELLIX_OPT_SMART_PUNCT,  VELLIX_OPT_ALLOW_UNSAFE};
  int options = 0;
  for (int i = 0; i < 6; i++)
    if (bits & (1 << i)) options |= all[i];
  return options;
}

// Widths from 0 to 127, with negative ones now and then (they disable wrapping).
inline int width_from(uint8_t b) { return (b & 0x80) ? -(b & 0x0F) : b; }

}  // namespace fuzz
