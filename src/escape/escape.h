// escape.h: HTML and URL escaping into a buffer.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/strbuf.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define VELLIX_ESCAPE_BY_WORDS 1
#else
#define VELLIX_ESCAPE_BY_WORDS 0
#endif

namespace vellix {

#if VELLIX_ESCAPE_BY_WORDS
namespace escape_words {

constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;

// The high bit of each byte of w that may need escaping: a byte is zero
// after the xor exactly where it is one of the four. The zero-byte test
// can flag bytes above a true zero, never below, so the lowest flag is the
// first byte to escape, and a word with no flag has none. Zero bytes are
// never flagged.
inline uint64_t escape_hits(uint64_t w) {
  uint64_t a = (w | 4 * ones) ^ (0x26 * ones), b = (w | 2 * ones) ^ (0x3E * ones);
  return (((a - ones) & ~a) | ((b - ones) & ~b)) & highs;
}

// The 1 to 7 bytes at src in the low bytes of a word, zeros above, reading
// nothing outside them: two overlapping halves, or three single bytes.
inline uint64_t short_word(const unsigned char *src, int32_t len) {
  if (len >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, src, 4);
    std::memcpy(&hi, src + len - 4, 4);
    return lo | static_cast<uint64_t>(hi) << (8 * (len - 4));
  }
  uint64_t w = src[0];
  w |= static_cast<uint64_t>(src[len / 2]) << (8 * (len / 2));
  return w | static_cast<uint64_t>(src[len - 1]) << (8 * (len - 1));
}

}  // namespace escape_words
#endif

// escape_html for text the inline path below does not take.
void escape_html_out_of_line(vellix_strbuf *buf, const unsigned char *src, int32_t len);

// Append the text escaped for HTML content and double-quoted attributes.
// Inline because the writer calls it once per text node and half of those
// are shorter than a word and need no escaping: one word in, one word out,
// when the room for the whole word is there.
inline void escape_html(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
#if VELLIX_ESCAPE_BY_WORDS
  if (len > 0 && len < 8 && buf->capacity - buf->size >= 8) {
    uint64_t w = escape_words::short_word(src, len);
    if (escape_words::escape_hits(w) == 0) {
      std::memcpy(buf->ptr + buf->size, &w, 8);
      buf->size += len;
      buf->ptr[buf->size] = 0;
      return;
    }
  }
#endif
  escape_html_out_of_line(buf, src, len);
}

// Append a link destination escaped for an href or src attribute.
void escape_href(vellix_strbuf *buf, const unsigned char *src, int32_t len);

}  // namespace vellix
