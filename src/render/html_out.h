// html_out.h: small append helpers shared by the HTML and XML writers.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/strbuf.h"

namespace vellix {

inline void put_bytes(vellix_strbuf *buf, const void *src, int32_t len) {
  strbuf_put(buf, src, len);
}

// A string literal, its length known at compile time.
template <size_t N>
inline void put(vellix_strbuf *buf, const char (&lit)[N]) {
  put_bytes(buf, lit, static_cast<int32_t>(N - 1));
}

inline void put_cstr(vellix_strbuf *buf, const unsigned char *s) {
  if (s) put_bytes(buf, s, static_cast<int32_t>(strlen(reinterpret_cast<const char *>(s))));
}

// Writes the signed decimal form of v at dst and returns the bytes written
// (at most 11).
inline int format_int(char *dst, int32_t v) {
  char tmp[12];
  int n = 0;
  // Work in the unsigned domain so that INT32_MIN negates without overflow.
  uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  do {
    tmp[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  int len = 0;
  if (v < 0) dst[len++] = '-';
  while (n) dst[len++] = tmp[--n];
  return len;
}

inline void put_int(vellix_strbuf *buf, int32_t v) {
  char tmp[12];
  put_bytes(buf, tmp, format_int(tmp, v));
}

// Formats prefix, then "L:C-L:C" of the four positions, then a closing
// double quote into a 100-byte scratch area and appends it in one piece.
// The prefix is a short constant, so the result always fits.
template <size_t N>
inline void put_sourcepos(vellix_strbuf *buf, const char (&prefix)[N], int32_t sl, int32_t sc,
                          int32_t el, int32_t ec) {
  static_assert(N - 1 + 4 * 11 + 4 < 100, "source-position prefix too long");
  char scratch[100];
  int len = static_cast<int>(N - 1);
  memcpy(scratch, prefix, N - 1);
  len += format_int(scratch + len, sl);
  scratch[len++] = ':';
  len += format_int(scratch + len, sc);
  scratch[len++] = '-';
  len += format_int(scratch + len, el);
  scratch[len++] = ':';
  len += format_int(scratch + len, ec);
  scratch[len++] = '"';
  put_bytes(buf, scratch, len);
}

}  // namespace vellix
