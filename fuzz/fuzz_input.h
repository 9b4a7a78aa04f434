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

// The option bits the library reads: bits 0 to 5 of the head byte choose
// the core ones. Bit 6 reads one more byte, whose bits choose the extensions
// one each, and adds every bit the library does not read (the sign bit too),
// which must change nothing; an extension byte of 0xFF is what bit 6 alone
// meant before extensions were chosen singly. Bit 7 is left to the target.
inline int options_from(uint8_t head, input &in) {
  static const int core[] = {VELLIX_OPT_SOURCEPOS,     VELLIX_OPT_SOFT_TO_HARD,
                             VELLIX_OPT_SOFT_TO_SPACE, VELLIX_OPT_CHECK_UTF8,
                             VELLIX_OPT_SMART_PUNCT,   VELLIX_OPT_ALLOW_UNSAFE};
  static const int extensions[] = {VELLIX_OPT_TABLES,       VELLIX_OPT_STRIKETHROUGH,
                                   VELLIX_OPT_TASKLISTS,    VELLIX_OPT_AUTOLINKS,
                                   VELLIX_OPT_FOOTNOTES,    VELLIX_OPT_HEADING_IDS,
                                   VELLIX_OPT_FRONT_MATTER, VELLIX_OPT_TAGFILTER};
  int options = 0, known = 0;
  for (int i = 0; i < 6; i++) {
    known |= core[i];
    if (head & (1 << i)) options |= core[i];
  }
  for (int bit : extensions) known |= bit;
  if (head & 0x40) {
    uint8_t chosen = in.byte();
    for (int i = 0; i < 8; i++)
      if (chosen & (1 << i)) options |= extensions[i];
    options |= ~known;
  }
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
