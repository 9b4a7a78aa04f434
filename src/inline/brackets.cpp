// brackets.cpp: the bracket stack, and turning a closed bracket into a link or an image.
#include <cstring>

#include "escape/entities.h"
#include "foundation/chars.h"
#include "inline/inline_internal.h"
#include "link/link_parts.h"
#include "scan/scanners.h"

namespace vellix {

namespace {

// Where a link's destination and title come from: slices of the input still
// to be decoded, or a reference definition's decoded strings. Nothing is
// copied until the link is certain, and then the strings are carved beside
// the link's node.
struct link_target {
  vellix_slice url;
  vellix_slice title;  // delimiters included; empty when there is none
  const vellix_reference *ref;
  bool url_verbatim;  // the url needs no decoding
};

unsigned char *link_string(vellix_inline_state *st, const vellix_node *link, vellix_slice text,
                           bool verbatim) {
  if (verbatim) return node_string(st, link, text.data, text.len);
  vellix_strbuf buf = strbuf_with(st->mem);
  vellix_strbuf_grow(&buf, text.len);
  unescape_html_and_punct(&buf, text.data, text.len);
  unsigned char *s = node_string(st, link, buf.ptr, buf.size);
  vellix_strbuf_release(&buf);
  return s;
}

unsigned char *copied_string(vellix_inline_state *st, const vellix_node *link,
                             const unsigned char *s) {
  if (!s) return nullptr;
  return node_string(st, link, s,
                     static_cast<int32_t>(std::strlen(reinterpret_cast<const char *>(s))));
}

void set_link_strings(vellix_inline_state *st, vellix_node *link, const link_target &target) {
  vellix_link_data &data = attrs(link).link;
  if (target.ref) {
    data.url = copied_string(st, link, target.ref->url);
    data.title = copied_string(st, link, target.ref->title);
    return;
  }
  // Not trimmed: a plain destination holds no whitespace, and the spaces
  // inside an angle-bracketed one are part of it.
  data.url = link_string(st, link, target.url, target.url_verbatim);
  vellix_slice title = link_title_content(target.title);
  data.title = target.title.len > 0 ? link_string(st, link, title, !link_text_needs_decoding(title))
                                    : nullptr;
}

// The first byte at or after pos that is not whitespace, or the end: every
// link takes this between its parts, so it is a plain loop, not a scanner.
int32_t skip_whitespace(vellix_slice in, int32_t pos) {
  while (pos < in.len && ascii_is_space(in.data[pos])) pos++;
  return pos;
}

// The inline form: '(' destination, optional title ')' just after the ']'.
// On success pos is past the ')'.
bool read_inline_target(vellix_inline_state *st, link_target *out) {
  vellix_slice in = st->input;
  int32_t open = st->pos;
  if (open >= in.len || in.data[open] != '(') return false;
  int32_t dest_start = skip_whitespace(in, open + 1);
  vellix_slice dest;
  bool verbatim = false;
  int32_t n = scan_link_destination(in, dest_start, &dest, &verbatim);
  if (n < 0) return false;
  int32_t endurl = dest_start + n;
  int32_t starttitle = skip_whitespace(in, endurl);
  // A title must be set off from the destination by whitespace.
  int32_t endtitle =
      starttitle == endurl ? starttitle : starttitle + match_at(match_link_title, in, starttitle);
  int32_t endall = skip_whitespace(in, endtitle);
  if (endall >= in.len || in.data[endall] != ')') return false;
  st->pos = endall + 1;
  out->url = dest;
  out->url_verbatim = verbatim;
  out->title = {in.data + starttitle, endtitle - starttitle};
  out->ref = nullptr;
  return true;
}

// The reference forms: [label], [] or nothing after the ']' at c. The link
// text serves as the label only when no other opener followed this one, as
// then it holds no brackets. On success pos is past what was consumed.
bool read_reference_target(vellix_inline_state *st, const vellix_bracket *b, int32_t c,
                           link_target *out) {
  vellix_slice text = {st->input.data + b->text_start, c - b->text_start};
  vellix_slice label = {nullptr, 0};
  if (read_link_label(st->input, &st->pos, &label)) {
    if (label.len == 0 && !b->has_later_bracket) label = text;
  } else if (!b->has_later_bracket) {
    label = text;
  }
  vellix_reference *ref = label.len > 0 ? reference_map_find(st->references, label) : nullptr;
  if (!ref) return false;
  out->ref = ref;
  return true;
}

// Links may not contain links: every link opener still on the stack is
// disabled. Enabled link openers always form the newest part of the chain
// (a disabled one has only disabled ones below it), so the walk stops at the
// first disabled one and the total work stays linear.
void disable_link_openers(vellix_inline_state *st) {
  vellix_bracket *b = st->brackets;
  if (b && b->is_image) b = b->older_link;
  for (; b && b->enabled; b = b->older_link) b->enabled = 0;
}

}  // namespace

vellix_node *open_bracket(vellix_inline_state *st, bool image) {
  int32_t s = st->pos;
  st->pos += image ? 2 : 1;
  auto *b = static_cast<vellix_bracket *>(take_record(st));
  vellix_bracket *top = st->brackets;
  if (top) top->has_later_bracket = 1;
  b->older = top;
  b->older_link = top && top->is_image ? top->older_link : top;
  b->text_start = st->pos;
  b->is_image = image;
  b->enabled = 1;
  b->has_later_bracket = 0;
  st->brackets = b;
  return init_stub(st, &b->stub, s, st->input.data + s, st->pos - s);
}

void pop_bracket(vellix_inline_state *st) {
  vellix_bracket *b = st->brackets;
  VELLIX_ASSERT(b != nullptr);
  st->brackets = b->older;
  give_back_record(st, b);
}

void drop_opener(vellix_inline_state *st) {
  st->texts_may_touch = true;
  settle_stub(st, &st->brackets->stub, st->brackets->width());
  pop_bracket(st);
}

vellix_node *close_bracket(vellix_inline_state *st) {
  int32_t c = st->pos++;
  int32_t after = st->pos;
  vellix_bracket *b = st->brackets;
  if (!b || !b->enabled) {
    if (b) drop_opener(st);
    return new_text_node(st, c, c, st->input.data + c, 1);
  }

  link_target target{};  // filled by a reader that succeeds
  if (!read_inline_target(st, &target)) {
    st->pos = after;
    if (!read_reference_target(st, b, c, &target)) {
      drop_opener(st);
      st->pos = after;
      return new_text_node(st, c, c, st->input.data + c, 1);
    }
  }

  vellix_node *opener = b->text_node();
  vellix_node *link = new_inline_node_like<VELLIX_NODE_LINK>(
      st, b->is_image ? VELLIX_NODE_IMAGE : VELLIX_NODE_LINK);
  set_link_strings(st, link, target);
  set_positions(link, {b->stub.line, b->stub.start_column, st->line,
                       st->pos + st->line_origin + st->block_column});
  link_before(opener, link);
  adopt_siblings(link, opener->next, nullptr);
  opener->literal_len = 0;  // used up: the link takes its place
  settle_stub(st, &b->stub, b->width());
  resolve_emphasis(st, b->text_start);
  bool is_image = b->is_image;
  pop_bracket(st);
  if (!is_image) disable_link_openers(st);
  return nullptr;
}

}  // namespace vellix
