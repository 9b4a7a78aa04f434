// angle.cpp: what a '<' starts: autolinks and the five forms of raw inline HTML.
#include <cstring>

#include "escape/entities.h"
#include "inline/inline_internal.h"
#include "scan/scanners.h"

namespace vellix {

namespace {

// The three forms whose body may run to the end of the block. The recogniser
// measures the body only, which starts `skip` bytes past the byte after '<'
// ("?" or "!" or "!["); the fixed delimiters around it are checked here.
struct open_ended_form {
  recogniser match;
  int32_t skip;
  const char *closer;  // what must follow the body
  int32_t closer_len;
  uint32_t skip_bit;  // the form's bit in html_skip
  int32_t slot;       // index into html_unclosed_before
  bool empty_body_ok;
};

constexpr open_ended_form cdata_form = {match_html_cdata, 2, "]]>", 3, 1, 0, false};
constexpr open_ended_form declaration_form = {match_html_declaration, 1, ">", 1, 2, 1, false};
constexpr open_ended_form pi_form = {match_html_processing_instruction, 1, "?>", 2, 4, 2, true};

// Length of the match after '<' (pos is just after it), or 0. The closing
// delimiter is checked, not assumed: a body can also stop early at an
// ill-formed byte, and then nothing closes it there.
int32_t match_open_ended(vellix_inline_state *st, const open_ended_form &f) {
  int32_t a = st->pos - 1;
  if ((st->html_skip & f.skip_bit) || a < st->html_unclosed_before[f.slot]) return 0;
  int32_t body = match_at(f.match, st->input, st->pos + f.skip);
  if (body == 0 && !f.empty_body_ok) return 0;
  int32_t body_end = st->pos + f.skip + body;
  if (body_end + f.closer_len > st->input.len) {
    // Every later start of this form runs into the same end.
    st->html_skip |= f.skip_bit;
    return 0;
  }
  if (memcmp(st->input.data + body_end, f.closer, static_cast<size_t>(f.closer_len)) != 0) {
    st->html_unclosed_before[f.slot] = body_end;
    return 0;
  }
  return body_end + f.closer_len - st->pos;
}

int32_t match_raw_html(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t p = st->pos;
  if (p + 2 > st->input.len) return 0;
  if (in[p] == '?') return match_open_ended(st, pi_form);
  if (in[p] != '!') return match_at(match_html_tag, st->input, p);
  if (in[p + 1] == '[') return match_open_ended(st, cdata_form);
  if (in[p + 1] == '-') {
    int32_t m = match_at(match_html_comment, st->input, p + 2);
    return m > 0 ? m + 2 : 0;
  }
  return match_open_ended(st, declaration_form);
}

// a and z are the indexes of the '<' and the '>'.
vellix_node *new_autolink_node(vellix_inline_state *st, int32_t a, int32_t z, bool email) {
  vellix_slice target = {st->input.data + a + 1, z - a - 1};
  vellix_slice_trim(&target);
  vellix_node *link = new_inline_node(st, VELLIX_NODE_LINK);
  set_span(st, link, a, z);
  vellix_strbuf url = strbuf_with(st->mem);
  if (email) vellix_strbuf_append_cstr(&url, "mailto:");
  unescape_html_or_copy(&url, target.data, target.len);
  attrs(link).link.url = node_string(st, link, url.ptr, url.size);
  vellix_strbuf_release(&url);
  vellix_strbuf text = strbuf_with(st->mem);
  vellix_node *child = unescape_html(&text, target.data, target.len)
                           ? new_text_node_from_buffer(st, a + 1, z - 1, &text)
                           : new_text_node(st, a + 1, z - 1, target.data, target.len);
  append_child_unchecked(link, child);
  return link;
}

}  // namespace

vellix_node *read_angle_bracket(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t a = st->pos++;
  int32_t m = match_at(match_autolink_uri, st->input, st->pos);
  bool email = false;
  if (m == 0) {
    m = match_at(match_autolink_email, st->input, st->pos);
    email = m > 0;
  }
  if (m > 0) {
    st->pos += m;
    return new_autolink_node(st, a, st->pos - 1, email);
  }
  m = match_raw_html(st);
  if (m == 0) return new_text_node(st, a, a, in + a, 1);
  vellix_node *node = new_inline_node(st, VELLIX_NODE_HTML_INLINE);
  set_span(st, node, a, st->pos + m - 1);
  set_literal(node, node_string(st, node, in + a, m + 1));
  node->literal_len = m + 1;
  st->pos += m;
  account_for_line_endings(st, node, m, 1);
  return node;
}

}  // namespace vellix
