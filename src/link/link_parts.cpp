// link_parts.cpp: link labels, destinations and titles, shared with reference definitions.
#include "link/link_parts.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "escape/entities.h"
#include "foundation/bytesets.h"
#include "foundation/chars.h"

namespace vellix {

namespace {

constexpr int32_t max_label_chars = 1000;
constexpr int32_t max_paren_depth = 32;

// Most destinations and titles hold neither escapes nor entities, so they
// are copied at their exact size without going through a growing buffer.
unsigned char *decode_link_text(vellix_mem *mem, vellix_slice text) {
  if (!link_text_needs_decoding(text)) return copy_bytes(mem, text.data, text.len);
  vellix_strbuf buf = strbuf_with(mem);
  vellix_strbuf_grow(&buf, text.len);
  unescape_html_and_punct(&buf, text.data, text.len);
  return vellix_strbuf_take(&buf);
}

int32_t scan_bracketed_destination(vellix_slice s, int32_t offset, vellix_slice *out,
                                   bool *verbatim) {
  int32_t i = offset + 1;
  bool plain = true;
  for (;;) {
    if (i >= s.len) return -1;
    unsigned char b = s.data[i];
    if (b == '>') break;
    if (b == '\n' || b == '<') return -1;
    if (b == '&' || b == '\\') plain = false;
    i += b == '\\' ? 2 : 1;
  }
  i++;
  // Also when the input ends right after the '>': a destination is always
  // followed by something (a ')' or the definition's line ending).
  if (i >= s.len) return -1;
  *out = {s.data + offset + 1, i - offset - 2};
  if (verbatim) *verbatim = plain;
  return i - offset;
}

// The bytes a plain destination's scan must look at; every other byte is
// part of the destination. '&' only matters to the caller who asks whether
// the destination needs decoding.
constexpr byte_flags plain_destination_stops = flags_of(bytes_of("\\() \t\n\v\f\r&"));

// The first byte at or after i that the plain scan must look at, or len.
// Sixteen bytes a step, by a test that also lets through the control bytes
// that are no whitespace; the table has the last word on those.
int32_t skip_destination_bytes(const unsigned char *in, int32_t i, int32_t len) {
#if defined(__SSE2__)
  const uint8_t *f = plain_destination_stops.data();
  const __m128i space = _mm_set1_epi8(' '), backslash = _mm_set1_epi8('\\');
  const __m128i open = _mm_set1_epi8('('), close = _mm_set1_epi8(')'), amp = _mm_set1_epi8('&');
  for (; len - i >= 16; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(v, space), v);
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, amp)));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)));
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask; mask &= mask - 1) {
      int32_t at = i + __builtin_ctz(mask);
      if (f[in[at]]) return at;
    }
  }
#endif
  return skip_unflagged(in, i, len, plain_destination_stops);
}

int32_t scan_plain_destination(vellix_slice s, int32_t offset, vellix_slice *out, bool *verbatim) {
  int32_t i = offset, depth = 0;
  bool plain = true;
  while (i < s.len) {
    i = skip_destination_bytes(s.data, i, s.len);
    if (i >= s.len) break;
    unsigned char b = s.data[i];
    if (b == '\\') plain = false;
    if (b == '\\' && i + 1 < s.len && ascii_is_punct(s.data[i + 1])) {
      i += 2;
    } else if (b == '(') {
      if (++depth > max_paren_depth) return -1;
      i++;
    } else if (b == ')') {
      if (depth == 0) break;
      depth--;
      i++;
    } else if (ascii_is_space(b)) {
      if (i == offset) return -1;
      break;
    } else {
      plain = plain && b != '&';
      i++;
    }
  }
  if (i >= s.len || depth != 0) return -1;
  *out = {s.data + offset, i - offset};
  if (verbatim) *verbatim = plain;
  return i - offset;
}

// The bytes a label's scan must look at.
constexpr byte_flags label_stops = flags_of(bytes_of({"[]\\\0", 4}));

}  // namespace

bool link_text_needs_decoding(vellix_slice text) {
  size_t n = text.len > 0 ? static_cast<size_t>(text.len) : 0;
  return n > 0 && (std::memchr(text.data, '\\', n) || std::memchr(text.data, '&', n));
}

vellix_slice link_title_content(vellix_slice title) {
  if (title.len < 2) return title;
  unsigned char first = title.data[0], last = title.data[title.len - 1];
  if ((first == '\'' && last == '\'') || (first == '(' && last == ')') ||
      (first == '"' && last == '"'))
    return {title.data + 1, title.len - 2};
  return title;
}

bool read_link_label(vellix_slice text, int32_t *pos, vellix_slice *label) {
  const unsigned char *in = text.data;
  int32_t len = text.len, start = *pos, p = start + 1;
  if (start >= len || in[start] != '[') return false;
  // The label's bytes lie in [start + 1, end); a longer one is no label.
  int32_t end = len - start - 1 > max_label_chars + 1 ? start + 2 + max_label_chars : len;
  for (;;) {
    p = skip_unflagged(in, p, end, label_stops);
    if (p >= end) return false;
    unsigned char b = in[p];
    if (b == ']') {
      vellix_slice found = {text.data + start + 1, p - start - 1};
      vellix_slice_trim(&found);
      *label = found;
      *pos = p + 1;
      return true;
    }
    if (b != '\\') return false;  // '[' or NUL
    // An escaped bracket does not end the label.
    p++;
    if (p < len && ascii_is_punct(in[p])) p++;
  }
}

int32_t scan_link_destination(vellix_slice text, int32_t offset, vellix_slice *destination,
                              bool *verbatim) {
  if (offset < 0 || offset >= text.len) return -1;
  if (text.data[offset] == '<')
    return scan_bracketed_destination(text, offset, destination, verbatim);
  return scan_plain_destination(text, offset, destination, verbatim);
}

// Not trimmed: a plain destination holds no whitespace, and the spaces inside
// an angle-bracketed one are part of it.
unsigned char *decode_link_destination(vellix_mem *mem, vellix_slice url) {
  return decode_link_text(mem, url);
}

unsigned char *decode_link_title(vellix_mem *mem, vellix_slice title) {
  if (title.len <= 0) return nullptr;
  return decode_link_text(mem, link_title_content(title));
}

}  // namespace vellix
