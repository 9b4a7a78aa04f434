// autolink_literals.cpp: turning bare URLs, www. domains and e-mail addresses in text into links.
#include "escape/entities.h"
#include "inline/inline_internal.h"

namespace vellix {

// Link text is never looked for inside an open bracket: a bare URL would
// run on over the "](" of the link around it and swallow its destination.
int32_t stop_at_autolink_literal(vellix_inline_state *st, int32_t start, int32_t end) {
  if (st->brackets) return end;
  autolink_match m = find_autolink_literal(st->input, start, end, &st->autolink_memo);
  if (m.kind == AUTOLINK_NONE) return end;
  st->autolink_next = m;
  st->autolink_run_end = end;
  return m.start;
}

vellix_node *read_autolink_literal(vellix_inline_state *st) {
  autolink_match m = st->autolink_next;
  st->autolink_next.kind = AUTOLINK_NONE;
  const unsigned char *text = st->input.data + m.start;
  int32_t len = m.end - m.start;

  vellix_node *link = new_inline_node(st, VELLIX_NODE_LINK);
  set_span(st, link, m.start, m.end - 1);
  vellix_strbuf url = strbuf_with(st->mem);
  if (m.kind == AUTOLINK_WWW) vellix_strbuf_append_cstr(&url, "http://");
  if (m.kind == AUTOLINK_EMAIL) vellix_strbuf_append_cstr(&url, "mailto:");
  // Character references mean what they mean anywhere in text, as in the
  // bracketed form: "?a=1&amp;b=2" is a link to "?a=1&b=2".
  unescape_html_or_copy(&url, text, len);
  attrs(link).link.url = node_string(st, link, url.ptr, url.size);
  vellix_strbuf_release(&url);
  vellix_strbuf shown = strbuf_with(st->mem);
  vellix_node *child = unescape_html(&shown, text, len)
                           ? new_text_node_from_buffer(st, m.start, m.end - 1, &shown)
                           : new_text_node(st, m.start, m.end - 1, text, len);
  append_child_unchecked(link, child);
  st->pos = m.end;
  return link;
}

}  // namespace vellix
