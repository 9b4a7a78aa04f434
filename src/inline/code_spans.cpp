// code_spans.cpp: backtick code spans, with the memo that keeps unmatched openers linear.
#include <cstring>

#include "foundation/bytesets.h"
#include "foundation/chars.h"
#include "inline/inline_internal.h"

namespace vellix {

namespace {

// Returns the index just after the closing run of exactly n backticks that
// follows startpos, or -1. Invariant kept in closer_starts: entry m is the
// start of the furthest run of exactly m backticks any search has passed, so
// once a search has reached the end of the input, entry n <= startpos proves
// that no run of n starts later. (Keeping the furthest rather than the latest
// matters: a later, shorter search passes earlier runs and must not make a
// run that lies beyond it look absent.)
int32_t find_closing_run(vellix_inline_state *st, int32_t startpos, int32_t n) {
  if (n > MAX_CODE_SPAN_RUN) return -1;
  int32_t known = n <= st->closer_starts_top ? st->closer_starts[n] : 0;
  if (st->closers_scanned && known <= startpos) return -1;
  const unsigned char *in = st->input.data;
  int32_t len = st->input.len, p = startpos;
  for (;;) {
    const void *tick = p < len ? memchr(in + p, '`', static_cast<size_t>(len - p)) : nullptr;
    if (!tick) {
      st->closers_scanned = true;
      return -1;
    }
    int32_t r = static_cast<int32_t>(static_cast<const unsigned char *>(tick) - in);
    p = r;
    while (p < len && in[p] == '`') p++;
    int32_t m = p - r;
    if (m <= MAX_CODE_SPAN_RUN) {
      int32_t top = st->closer_starts_top;
      if (m > top) {
        // Usually one or two entries: a loop, not a call.
        for (int32_t k = top + 1; k <= m; k++) st->closer_starts[k] = 0;
        st->closer_starts_top = m;
      }
      if (st->closer_starts[m] < r) st->closer_starts[m] = r;
    }
    if (m == n) return p;
  }
}

constexpr byte_flags line_end_bytes = flags_of(bytes_of("\n\r"));

// Line endings become spaces (CR LF as one); the bytes between them go over
// in whole pieces.
void join_code_lines(vellix_strbuf *buf, vellix_slice s) {
  vellix_strbuf_grow(buf, s.len);
  unsigned char *d = buf->ptr;
  int32_t w = 0, r = 0;
  while (r < s.len) {
    int32_t e = skip_unflagged(s.data, r, s.len, line_end_bytes);
    std::memcpy(d + w, s.data + r, static_cast<size_t>(e - r));
    w += e - r;
    if (e == s.len) break;
    d[w++] = ' ';
    r = e + (s.data[e] == '\r' && e + 1 < s.len && s.data[e + 1] == '\n' ? 2 : 1);
  }
  d[w] = 0;
  buf->size = w;
}

// One space comes off each end when both ends have one, unless the content
// is nothing but spaces.
vellix_slice strip_code_padding(vellix_slice s) {
  if (s.len < 2 || s.data[0] != ' ' || s.data[s.len - 1] != ' ') return s;
  int32_t i = 1;
  while (i < s.len && s.data[i] == ' ') i++;
  return i == s.len ? s : vellix_slice{s.data + 1, s.len - 2};
}

}  // namespace

vellix_node *read_code_span(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t len = st->input.len, o = st->pos, startpos = o;
  while (startpos < len && in[startpos] == '`') startpos++;
  int32_t n = startpos - o;
  int32_t endpos = find_closing_run(st, startpos, n);
  if (endpos < 0) {
    st->pos = startpos;
    return new_text_node(st, o, startpos - 1, in + o, n);
  }
  int32_t content_end = endpos - n;
  // Most spans sit on one line and are copied straight from the input,
  // at their exact size, next to the node.
  vellix_slice content = {st->input.data + startpos, content_end - startpos};
  vellix_strbuf joined = strbuf_with(st->mem);
  bool multi_line = skip_unflagged(content.data, 0, content.len, line_end_bytes) < content.len;
  if (multi_line) {
    join_code_lines(&joined, content);
    content = {joined.ptr, joined.size};
  }
  content = strip_code_padding(content);
  vellix_node *node = new_literal_node(st, VELLIX_NODE_CODE, span_of(st, startpos, content_end - 1),
                                       content.data, content.len);
  if (multi_line) vellix_strbuf_release(&joined);
  st->pos = endpos;
  account_for_line_endings(st, node, endpos - startpos, n);
  return node;
}

}  // namespace vellix
