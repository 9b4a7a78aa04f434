// escape.cpp: HTML escaping of text and attribute values, and escaping of link destinations.
#include "escape/escape.h"

#include <algorithm>
#include <array>
#include <cstring>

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

struct replacement {
  const char *text;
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

constexpr std::array<bool, 256> build_href_safe() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; c++) table[c] = href_byte_is_safe(c);
  return table;
}

// '%' is safe, so escapes already in a destination are never encoded twice.
constexpr std::array<bool, 256> href_safe = build_href_safe();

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

}  // namespace

void escape_html(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
  const std::array<uint8_t, 256> &table = html_escape;
  reserve(buf, len);
  int32_t i = 0;
  while (i < len) {
    int32_t start = i;
    // One branch per eight bytes while none of them needs escaping.
    while (len - i >= 8 &&
           (table[src[i]] | table[src[i + 1]] | table[src[i + 2]] | table[src[i + 3]] |
            table[src[i + 4]] | table[src[i + 5]] | table[src[i + 6]] | table[src[i + 7]]) == 0)
      i += 8;
    while (i < len && table[src[i]] == 0) i++;
    if (i > start) append_bytes(buf, src + start, i - start);
    if (i >= len) break;
    const replacement &r = html_replacements[table[src[i]]];
    append_text(buf, r.text, r.len);
    i++;
  }
}

void escape_href(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
  static constexpr char hex[] = "0123456789ABCDEF";
  reserve(buf, len);
  int32_t i = 0;
  while (i < len) {
    int32_t start = i;
    while (i < len && href_safe[src[i]]) i++;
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
