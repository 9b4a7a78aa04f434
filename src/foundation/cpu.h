// cpu.h: whether the processor running the library offers the wider scanning instructions.
#pragma once

// The wide scans are AVX2 code in functions of their own, compiled for it
// whatever the build's baseline, and entered only when the processor says it
// has AVX2; every other processor takes the baseline code, which gives the
// same results.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELLIX_WIDE_SCANS 1
#else
#define VELLIX_WIDE_SCANS 0
#endif

namespace vellix {

// Set by tests to run the baseline scans on a processor that has more, so
// that both kinds are checked against each other on one machine. Written
// only while no parse or render runs.
extern bool wide_scans_disabled;

// The answer comes from the processor model that the compiler's run-time
// support reads when the library is loaded: a load and a bit test, cheap
// enough to ask once per block or per text node.
inline bool wide_scans_available() {
#if VELLIX_WIDE_SCANS
  return !wide_scans_disabled && __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace vellix
