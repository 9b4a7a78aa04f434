// escape.cpp: HTML escaping of text and attribute values, and escaping of link destinations.
#include "escape/escape.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vellix {

namespace {

// Index into html_replacements; 0 copies the byte. Indexes 3 and 4 are only
// escaped in secure mode.
constexpr std::array<uint8_t, 256> build_html_escape(bool secure) {
  std::array<uint8_t, 256> table{};
  table['"'] = 1;
  table['&'] = 2;
  table['<'] = 5;
  table['>'] = 6;
  if (secure) {
    table['\''] = 3;
    table['/'] = 4;
  }
  return table;
}

// Two tables instead of a test per byte: in the usual, non-secure mode the
// quote and slash then simply belong to the copied runs.
constexpr std::array<uint8_t, 256> html_escape_plain = build_html_escape(false);
constexpr std::array<uint8_t, 256> html_escape_secure = build_html_escape(true);

struct replacement {
  const char *text;
  int32_t len;
};

constexpr replacement html_replacements[7] = {
    {"", 0}, {"&quot;", 6}, {"&amp;", 5}, {"&#39;", 5}, {"&#47;", 5}, {"&lt;", 4}, {"&gt;", 4},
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

// Appends without a call when the room is already there, which it nearly
// always is: the writers below reserve the source's length up front.
inline void append_bytes(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
  if (buf->capacity - buf->size > len) {
    std::memcpy(buf->ptr + buf->size, src, static_cast<size_t>(len));
    buf->size += len;
    buf->ptr[buf->size] = 0;
    return;
  }
  vellix_strbuf_append(buf, src, len);
}

inline void append_text(vellix_strbuf *buf, const char *text, int32_t len) {
  append_bytes(buf, reinterpret_cast<const unsigned char *>(text), len);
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

int escape_html(vellix_strbuf *buf, const unsigned char *src, int32_t len, int secure) {
  const std::array<uint8_t, 256> &table = secure ? html_escape_secure : html_escape_plain;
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
  return 1;
}

int escape_href(vellix_strbuf *buf, const unsigned char *src, int32_t len) {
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
  return 1;
}

}  // namespace vellix
