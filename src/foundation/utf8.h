// utf8.h: UTF-8 decoding, encoding, repair, case folding and Unicode character classes.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/check.h"
#include "foundation/strbuf.h"

namespace vellix {

// Sequence length by lead byte: 1 for ASCII, 0 for bytes that cannot lead
// one (continuations, F8-FF), else 2 to 4.
inline constexpr std::array<uint8_t, 256> utf8_sequence_length = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 0x80; c++) t[c] = 1;
  for (unsigned c = 0xC0; c <= 0xDF; c++) t[c] = 2;
  for (unsigned c = 0xE0; c <= 0xEF; c++) t[c] = 3;
  for (unsigned c = 0xF0; c <= 0xF7; c++) t[c] = 4;
  return t;
}();

// The range allowed for the second byte of a sequence by its lead byte,
// which is what excludes overlong forms (C0, C1, E0, F0), surrogates (ED)
// and values above U+10FFFF (F4 to F7).
struct utf8_byte_range {
  unsigned char lo, hi;
};
inline constexpr std::array<utf8_byte_range, 256> utf8_second_byte = [] {
  std::array<utf8_byte_range, 256> t{};
  for (auto &r : t) r = {0x80, 0xBF};
  t[0xC0] = t[0xC1] = {0xFF, 0x00};
  t[0xE0] = {0xA0, 0xBF};
  t[0xED] = {0x80, 0x9F};
  t[0xF0] = {0x90, 0xBF};
  t[0xF4] = {0x80, 0x8F};
  for (unsigned c = 0xF5; c <= 0xF7; c++) t[c] = {0xFF, 0x00};
  return t;
}();

// The one UTF-8 decoding step, for text with `left` bytes from s (at least
// one). Returns the length (1 to 4) of the well-formed character at s, or
// minus the length of its ill-formed part: the lead byte and the
// continuation bytes after it, at most as many as its sequence would take
// (the bytes one U+FFFD stands for). So a cut sequence costs only its own
// bytes, never the text after it. Each byte is read only after the one
// before it was taken, so a NUL ends a sequence in terminated text.
inline int32_t utf8_step(const unsigned char *s, int32_t left) {
  VELLIX_ASSERT(left >= 1);
  unsigned char c = s[0];
  int32_t n = utf8_sequence_length[c];
  if (n == 1) return 1;
  if (n == 0) return -1;
  for (int32_t k = 1; k < n; k++)
    if (k >= left || (s[k] & 0xC0) != 0x80) return -k;
  utf8_byte_range r = utf8_second_byte[c];
  if (s[1] < r.lo || s[1] > r.hi) return -n;
  return n;
}

// Bytes taken (1 to 4), or -1 for ill-formed, truncated or empty input (then
// *out = -1). A negative len means the text is terminated and unbounded.
// Whether c lies in one of count sorted, disjoint [first, last] ranges: how
// the generated Unicode tables are read.
inline bool in_code_point_ranges(const uint32_t (*ranges)[2], int32_t count, uint32_t c) {
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (ranges[mid][1] < c)
      lo = mid + 1;
    else if (ranges[mid][0] > c)
      hi = mid;
    else
      return true;
  }
  return false;
}

int32_t utf8_decode_char(const unsigned char *text, int32_t len, int32_t *out);
// Appends the UTF-8 of c (c >= 0); values above U+10FFFF become U+FFFD.
void utf8_encode_char(int32_t c, vellix_strbuf *buf);
// Appends a copy of the text with every ill-formed part (and NUL) replaced by U+FFFD.
void utf8_check(vellix_strbuf *buf, const unsigned char *text, int32_t len);
// Appends the Unicode 15.1 full case folding of the text.
void utf8_case_fold(vellix_strbuf *buf, const unsigned char *text, int32_t len);
int utf8_is_space(int32_t c);
int utf8_is_punctuation(int32_t c);

}  // namespace vellix
