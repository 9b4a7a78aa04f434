// bytesets.h: the recognisers' byte sets, ASCII folding and UTF-8 walking.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "foundation/bytesets.h"
#include "foundation/utf8.h"

namespace vellix::scan {

// Stop sets always hold NUL: the text ends there, whatever the grammar says.
constexpr byte_set stop_at(std::string_view members) {
  return bytes_of(members) | bytes_of({"", 1});
}

inline constexpr byte_set whitespace = bytes_of(" \t\n\v\f\r");
inline constexpr byte_set space_tab = bytes_of(" \t");
inline constexpr byte_set line_end = bytes_of("\n\r");
inline constexpr byte_set letter = byte_range('A', 'Z') | byte_range('a', 'z');
inline constexpr byte_set digit = byte_range('0', '9');
inline constexpr byte_set alnum = letter | digit;
inline constexpr byte_set upper = byte_range('A', 'Z');
inline constexpr byte_set ascii_punct = byte_range(0x21, 0x2F) | byte_range(0x3A, 0x40) |
                                        byte_range(0x5B, 0x60) | byte_range(0x7B, 0x7E);

// Folds A-Z to a-z and nothing else: a bit trick such as c | 0x20 would also
// turn control bytes into ':' or '>' and must not be used for comparisons.
inline constexpr std::array<unsigned char, 256> ascii_lower = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned c = 0; c < 256; c++) t[c] = static_cast<unsigned char>(c);
  for (unsigned c = 'A'; c <= 'Z'; c++) t[c] = static_cast<unsigned char>(c + 32);
  return t;
}();

// True when p begins with the lower-case ASCII word, letters compared without
// case. Stops at the first difference, so never reads past a NUL in p.
inline bool starts_with_nocase(const unsigned char *p, std::string_view word) {
  for (size_t i = 0; i < word.size(); i++)
    if (ascii_lower[p[i]] != static_cast<unsigned char>(word[i])) return false;
  return true;
}

// Length of the well-formed multi-byte character at p (lead byte >= 0x80),
// 0 when ill-formed; a NUL ends the reading.
inline int32_t utf8_multibyte_length(const unsigned char *p) {
  int32_t n = utf8_step(p, INT32_MAX);
  return n > 0 ? n : 0;
}

// Length of the UTF-8 character at p, 0 for NUL or an ill-formed sequence.
inline int32_t utf8_char_length(const unsigned char *p) {
  if (p[0] < 0x80) return p[0] != 0;
  return utf8_multibyte_length(p);
}

// Advances over well-formed UTF-8 characters while none is an ASCII byte of
// stop (which must hold NUL); returns where the run ends.
inline const unsigned char *skip_utf8_until(const unsigned char *p, const byte_set &stop) {
  for (;;) {
    unsigned char c = *p;
    if (c < 0x80) {
      if (stop[c]) return p;
      p++;
    } else {
      int32_t n = utf8_multibyte_length(p);
      if (n == 0) return p;
      p += n;
    }
  }
}

// Advances over bytes of the set (which must not hold NUL).
inline const unsigned char *skip_bytes(const unsigned char *p, const byte_set &set) {
  while (set[*p]) p++;
  return p;
}

inline int32_t distance(const unsigned char *from, const unsigned char *to) {
  return static_cast<int32_t>(to - from);
}

}  // namespace vellix::scan
