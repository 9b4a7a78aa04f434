// bytesets.h: sets of byte values built at compile time, for scanning loops and recognisers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vellix {

// One flag per byte value. Sets are built from the bytes they hold, so each
// reads like the grammar or the loop it serves.
using byte_set = std::array<bool, 256>;

constexpr byte_set bytes_of(std::string_view members) {
  byte_set s{};
  for (char c : members) s[static_cast<unsigned char>(c)] = true;
  return s;
}

constexpr byte_set byte_range(unsigned lo, unsigned hi) {
  byte_set s{};
  for (unsigned c = lo; c <= hi; c++) s[c] = true;
  return s;
}

constexpr byte_set operator|(byte_set a, const byte_set &b) {
  for (unsigned c = 0; c < 256; c++) a[c] = a[c] || b[c];
  return a;
}

// A set as one byte per value, for scanning loops: eight entries can be
// ORed before one test with no conversion, so long runs of bytes outside the
// set pay one branch per eight bytes instead of one per byte.
using byte_flags = std::array<uint8_t, 256>;

constexpr byte_flags flags_of(const byte_set &set) {
  byte_flags t{};
  for (unsigned c = 0; c < 256; c++) t[c] = set[c];
  return t;
}

// The first index in [i, len) whose byte is flagged, or len.
inline int32_t skip_unflagged(const unsigned char *in, int32_t i, int32_t len,
                              const byte_flags &flags) {
  const uint8_t *f = flags.data();
  while (len - i >= 8 && (f[in[i]] | f[in[i + 1]] | f[in[i + 2]] | f[in[i + 3]] | f[in[i + 4]] |
                          f[in[i + 5]] | f[in[i + 6]] | f[in[i + 7]]) == 0)
    i += 8;
  while (i < len && !f[in[i]]) i++;
  return i;
}

}  // namespace vellix
