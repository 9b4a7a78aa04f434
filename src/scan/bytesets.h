// bytesets.h: byte sets, ASCII folding and the UTF-8 step shared by the recognisers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vellix::scan {

// One flag per byte value. Sets are built at compile time from the bytes
// they hold so each reads like the grammar it comes from.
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

// Length of a multi-byte sequence by its lead byte; 0 for bytes that cannot
// lead one (continuations, C0, C1, F5-FF). ASCII is handled by the callers.
inline constexpr std::array<uint8_t, 256> utf8_lead_length = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0xC2; c <= 0xDF; c++) t[c] = 2;
  for (unsigned c = 0xE0; c <= 0xEF; c++) t[c] = 3;
  for (unsigned c = 0xF0; c <= 0xF4; c++) t[c] = 4;
  return t;
}();

// The range allowed for the second byte, which is what excludes overlong
// forms, surrogates and values above U+10FFFF.
struct byte_bounds {
  unsigned char lo, hi;
};
inline constexpr std::array<byte_bounds, 256> utf8_second_byte = [] {
  std::array<byte_bounds, 256> t{};
  for (auto &b : t) b = {0x80, 0xBF};
  t[0xE0] = {0xA0, 0xBF};
  t[0xED] = {0x80, 0x9F};
  t[0xF0] = {0x90, 0xBF};
  t[0xF4] = {0x80, 0x8F};
  return t;
}();

// Length of the well-formed multi-byte character at p (lead byte >= 0x80),
// 0 when ill-formed. Each byte is read only after the one before it was a
// lead or a continuation, so a NUL ends the reading.
inline int32_t utf8_multibyte_length(const unsigned char *p) {
  int32_t n = utf8_lead_length[p[0]];
  if (n == 0) return 0;
  byte_bounds b = utf8_second_byte[p[0]];
  if (p[1] < b.lo || p[1] > b.hi) return 0;
  for (int32_t i = 2; i < n; i++)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return n;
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
