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
        memset(st->closer_starts + (top + 1), 0, sizeof(int32_t) * static_cast<size_t>(m - top));
        st->closer_starts_top = m;
      }
      if (st->closer_starts[m] < r) st->closer_starts[m] = r;
    }
    if (m == n) return p;
  }
}

constexpr byte_flags line_end_bytes = flags_of(bytes_of("\n\r"));

// Line endings become spaces (CR LF as one); then one space comes off each
// end when both ends have one, unless the content is nothing but spaces.
// Most spans sit on one line, so the bytes between line endings go over in
// whole pieces, and the all-spaces test runs only when both ends are spaces.
void normalize_code_content(vellix_strbuf *buf, const unsigned char *s, int32_t len) {
  vellix_strbuf_grow(buf, len);
  unsigned char *d = buf->ptr;
  int32_t w = 0, r = 0;
  while (r < len) {
    int32_t e = skip_unflagged(s, r, len, line_end_bytes);
    std::memcpy(d + w, s + r, static_cast<size_t>(e - r));
    w += e - r;
    if (e == len) break;
    d[w++] = ' ';
    r = e + (s[e] == '\r' && e + 1 < len && s[e + 1] == '\n' ? 2 : 1);
  }
  d[w] = 0;
  buf->size = w;
  if (w >= 2 && d[0] == ' ' && d[w - 1] == ' ') {
    int32_t i = 1;
    while (i < w && d[i] == ' ') i++;
    if (i == w) return;
    vellix_strbuf_truncate(buf, w - 1);
    vellix_strbuf_drop_front(buf, 1);
  }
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
  vellix_strbuf buf = strbuf_with(st->mem);
  normalize_code_content(&buf, in + startpos, content_end - startpos);
  vellix_node *node = new_inline_node(st, VELLIX_NODE_CODE);
  set_span(st, node, startpos, content_end - 1);
  node->literal_len = buf.size;
  if (st->pool) {
    // At its exact size, next to the node, rather than in the buffer's slack.
    set_literal(node, node_string(st, node, buf.ptr, buf.size));
    vellix_strbuf_release(&buf);
  } else {
    set_literal(node, vellix_strbuf_take(&buf));
  }
  st->pos = endpos;
  account_for_line_endings(st, node, endpos - startpos, n);
  return node;
}

}  // namespace vellix
