// escape.cpp: HTML escaping of text and attribute values, and escaping of link destinations.
#include "escape/escape.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellix {

namespace {

// Index into html_replacements; 0 copies the byte.
constexpr std::array<uint8_t, 256> html_escape = [] {
  std::array<uint8_t, 256> table{};
  table['"'] = 1;
  table['&'] = 2;
  table['<'] = 3;
  table['>'] = 4;
  return table;
}();

// Each replacement padded to eight bytes, so that one fixed-size store
// writes any of them and no copy of a variable length is made per escape.
struct replacement {
  char text[8];
  int32_t len;
};

constexpr replacement html_replacements[5] = {
    {"", 0}, {"&quot;", 6}, {"&amp;", 5}, {"&lt;", 4}, {"&gt;", 4},
};

constexpr bool href_byte_is_safe(int c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  for (const char *p = "!#$%()*+,-./:;=?@_~"; *p != 0; p++)
    if (*p == c) return true;
  return false;
}

// Bytes, not bools, so that eight lookups combine with one bitwise and.
constexpr std::array<uint8_t, 256> build_href_safe() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; c++) table[c] = href_byte_is_safe(c);
  return table;
}

// '%' is safe, so escapes already in a destination are never encoded twice.
constexpr std::array<uint8_t, 256> href_safe = build_href_safe();

// The writers below reserve the source's length up front, so these appends
// nearly always find the room there and make no call.
inline void append_bytes(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
  strbuf_put(buf, src, len);
}

inline void append_text(vellix_strbuf *buf, const char *text, int32_t len) {
  strbuf_put(buf, text, len);
}

// Room for at least len more bytes, the least an escaped copy of len bytes
// takes.
inline void reserve(vellix_strbuf *buf, int32_t len) {
  if (len > 0 && buf->capacity - buf->size <= len)
    vellix_strbuf_grow(
        buf, static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(buf->size) + len,
                                                    static_cast<int64_t>(VELLIX_STRBUF_MAX) + 1)));
}

// The length of the run at src that needs no HTML escaping.
inline int32_t html_plain_run(const unsigned char *src, int32_t len) {
  int32_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step. '"' (0x22) and '&' (0x26) differ only in bit 2,
  // '<' (0x3C) and '>' (0x3E) only in bit 1, so two compares find all four.
  const __m128i bit2 = _mm_set1_epi8(4), quote_amp = _mm_set1_epi8(0x26);
  const __m128i bit1 = _mm_set1_epi8(2), angles = _mm_set1_epi8(0x3E);
  for (; len - i >= 16; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, bit2), quote_amp),
                               _mm_cmpeq_epi8(_mm_or_si128(v, bit1), angles));
    if (int mask = _mm_movemask_epi8(hit)) return i + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  const std::array<uint8_t, 256> &table = html_escape;
  // One branch per eight bytes while none of them needs escaping.
  while (len - i >= 8 &&
         (table[src[i]] | table[src[i + 1]] | table[src[i + 2]] | table[src[i + 3]] |
          table[src[i + 4]] | table[src[i + 5]] | table[src[i + 6]] | table[src[i + 7]]) == 0)
    i += 8;
  while (i < len && table[src[i]] == 0) i++;
  return i;
}

// Text up to this long is escaped straight into the buffer, with room made
// for the worst case first (every byte "&quot;", plus the slack below), so
// nothing is checked per piece; longer text would ask for too much room, and
// goes a run at a time instead.
constexpr int32_t DIRECT_MAX = 1024;
constexpr int32_t WORST_PER_BYTE = 6;
// Whole sixteen-byte blocks and eight-byte replacement words are stored even
// where fewer of their bytes are kept; the slack takes what lands past the
// end.
constexpr int32_t DIRECT_SLACK = 16;

// Replacements are at most six bytes, so one eight-byte store writes any.
inline unsigned char *put_replacement(unsigned char *dst, unsigned char c) {
  const replacement &r = html_replacements[html_escape[c]];
  std::memcpy(dst, r.text, sizeof r.text);
  return dst + r.len;
}

#if VELLIX_ESCAPE_BY_WORDS
using escape_words::escape_hits;

// The fewer than eight bytes from i to len in the low bytes of a word,
// zeros above, reading nothing outside the source: a full word that ends
// at len when there is one, else (i is then 0) the short word.
inline uint64_t tail_word(const unsigned char *src, int32_t i, int32_t len) {
  if (len < 8) return escape_words::short_word(src, len);
  uint64_t w;
  std::memcpy(&w, src + len - 8, 8);
  return w >> (8 * (8 - (len - i)));
}
#endif

// Room for the worst case is there: see DIRECT_MAX. Short text that needs
// no escaping never gets here (escape_html), so this is the body of
// escape_html_out_of_line rather than one more call.
inline void escape_html_direct(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
  unsigned char *dst = buf->ptr + buf->size;
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i bit2 = _mm_set1_epi8(4), quote_amp = _mm_set1_epi8(0x26);
  const __m128i bit1 = _mm_set1_epi8(2), angles = _mm_set1_epi8(0x3E);
  while (len - i >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, bit2), quote_amp),
                               _mm_cmpeq_epi8(_mm_or_si128(v, bit1), angles));
    int mask = _mm_movemask_epi8(hit);
    if (mask == 0) {
      dst += 16;
      i += 16;
      continue;
    }
    int plain = __builtin_ctz(static_cast<unsigned>(mask));
    dst = put_replacement(dst + plain, src[i + plain]);
    i += plain + 1;
  }
#endif
#if VELLIX_ESCAPE_BY_WORDS
  // Eight bytes a step, the same two tests in one word (escape_hits).
  while (len - i >= 8) {
    uint64_t w;
    std::memcpy(&w, src + i, 8);
    std::memcpy(dst, &w, 8);
    uint64_t hit = escape_hits(w);
    if (hit == 0) {
      dst += 8;
      i += 8;
      continue;
    }
    int plain = __builtin_ctzll(hit) / 8;
    dst = put_replacement(dst + plain, src[i + plain]);
    i += plain + 1;
  }
  // Most text nodes are short, so the last few bytes are most of the work:
  // they go as one word too when none of them needs escaping.
  if (len > i) {
    uint64_t w = tail_word(src, i, len);
    if (escape_hits(w) == 0) {
      std::memcpy(dst, &w, 8);
      dst += len - i;
      i = len;
    }
  }
#endif
  for (; i < len; i++) {
    unsigned char c = src[i];
    if (html_escape[c] == 0)
      *dst++ = c;
    else
      dst = put_replacement(dst, c);
  }
  buf->size = static_cast<int32_t>(dst - buf->ptr);
  buf->ptr[buf->size] = 0;
}

#if defined(__SSE2__)
// A mask with a bit set for each of the sixteen bytes at src that is not
// safe in a destination. Bytes compare as signed, so one test below '!'
// finds the controls, the space and every byte from 0x80 up; pairs one bit
// apart fold into one compare. The test that checks every byte value
// against href_safe keeps this and the table the same set.
inline unsigned href_unsafe_mask(const unsigned char *src) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
  auto eq = [&](__m128i x, int c) {
    return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c)));
  };
  __m128i bad = _mm_cmplt_epi8(v, _mm_set1_epi8('!'));
  bad = _mm_or_si128(bad, eq(v, '"'));
  bad = _mm_or_si128(bad, eq(_mm_or_si128(v, _mm_set1_epi8(1)), '\''));  // & '
  bad = _mm_or_si128(bad, eq(_mm_or_si128(v, _mm_set1_epi8(2)), '>'));   // < >
  bad = _mm_or_si128(bad, eq(v, '`'));
  // [ \ ] ^
  bad = _mm_or_si128(bad, _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('Z')),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('_'))));
  // { | } and DEL, but not ~
  bad = _mm_or_si128(bad, _mm_andnot_si128(eq(v, '~'), _mm_cmpgt_epi8(v, _mm_set1_epi8('z'))));
  return static_cast<unsigned>(_mm_movemask_epi8(bad));
}
#endif

// The length of the run at src that is safe in a destination.
inline int32_t href_safe_run(const unsigned char *src, int32_t len) {
  int32_t i = 0;
#if defined(__SSE2__)
  if (len >= 16) {
    for (; len - i >= 16; i += 16)
      if (unsigned mask = href_unsafe_mask(src + i)) return i + __builtin_ctz(mask);
    if (i == len) return i;
    // The last block ends at len and overlaps bytes already found safe;
    // shifted, its mask says about the rest alone.
    unsigned mask = href_unsafe_mask(src + len - 16) >> (16 - (len - i));
    return mask ? i + __builtin_ctz(mask) : len;
  }
#endif
  const std::array<uint8_t, 256> &safe = href_safe;
  // One branch per eight bytes while all of them are safe.
  while (len - i >= 8 &&
         (safe[src[i]] & safe[src[i + 1]] & safe[src[i + 2]] & safe[src[i + 3]] & safe[src[i + 4]] &
          safe[src[i + 5]] & safe[src[i + 6]] & safe[src[i + 7]]))
    i += 8;
  while (i < len && safe[src[i]]) i++;
  return i;
}

}  // namespace

namespace {

// Text that is too long for the direct path, or that would bring the buffer
// near its size limit.
[[gnu::noinline]] void escape_html_by_runs(vellix_strbuf *buf, const unsigned char *src,
                                           int32_t len) {
  reserve(buf, len);
  int32_t i = 0;
  while (i < len) {
    int32_t start = i;
    i += html_plain_run(src + i, len - i);
    if (i > start) append_bytes(buf, src + start, i - start);
    if (i >= len) break;
    const replacement &r = html_replacements[html_escape[src[i]]];
    append_text(buf, r.text, r.len);
    i++;
  }
}

}  // namespace

void escape_html_out_of_line(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
  if (len <= 0) return;
  int64_t worst = static_cast<int64_t>(buf->size) + len * WORST_PER_BYTE + DIRECT_SLACK;
  // The direct path never asks for more than the buffer may hold, so the
  // size limit still falls where the escaped text itself would reach it.
  if (len <= DIRECT_MAX && worst <= VELLIX_STRBUF_MAX) {
    if (worst >= buf->capacity) vellix_strbuf_grow(buf, static_cast<int32_t>(worst));
    escape_html_direct(buf, src, len);
    return;
  }
  escape_html_by_runs(buf, src, len);
}

void escape_href(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
  static constexpr char hex[] = "0123456789ABCDEF";
  reserve(buf, len);
  int32_t i = 0;
  while (i < len) {
    int32_t start = i;
    i += href_safe_run(src + i, len - i);
    if (i > start) append_bytes(buf, src + start, i - start);
    if (i >= len) break;
    unsigned char c = src[i];
    if (c == '&') {
      append_text(buf, "&amp;", 5);
    } else if (c == '\'') {
      append_text(buf, "&#x27;", 6);
    } else {
      const char esc[3] = {'%', hex[c >> 4], hex[c & 0xF]};
      append_text(buf, esc, 3);
    }
    i++;
  }
}

}  // namespace vellix
