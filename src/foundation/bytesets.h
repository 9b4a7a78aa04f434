// bytesets.h: sets of byte values built at compile time, for scanning loops and recognisers.
#pragma once

#include <array>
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

}  // namespace vellix
