// inline_internal.h: the stack records, node makers and handlers shared by the inline parser.
#pragma once

#include <cstddef>
#include <cstdint>

#include "inline/inlines.h"
#include "tree/splice.h"

namespace vellix {

// The text of a delimiter run or a bracket opener while its entry is on the
// stack: a text node kept inside the entry rather than carved, linked into
// the children like any other so that emphasis and links split them at it.
// Most entries end up used and their text gone; only those that leave text
// behind get a node of the tree in their place (settle_stub), so that the
// tree never holds a stub once the parse ends. The literal points into the
// input or at a constant and is never written: using up a run only shortens
// literal_len, which is enough as a run's bytes are all alike.
// A stub has no position part, so that entries stay small on input that
// stacks a run every few bytes: it keeps where it starts, and its entry knows
// how many bytes of the line it covers. Nothing reads a stub's position
// through the node accessors; they would read 0.
struct text_stub {
  vellix_node node;
  const unsigned char *literal;
  int32_t line;
  int32_t start_column;
};

static_assert(offsetof(text_stub, literal) == literal_at(VELLIX_NODE_FLAG_HAS_LITERAL),
              "the literal lies where a node without positions keeps it");

// One run of '*' or '_', one or two '~', or one straight quote, that may
// open or close.
struct vellix_delimiter {
  vellix_delimiter *older;
  vellix_delimiter *newer;
  text_stub stub;
  int32_t end_pos;     // pos just after the run
  int32_t run_length;  // literal_len when pushed; never updated as the run is used up
  uint8_t delim_byte;
  bool may_open;
  bool may_close;
  uint8_t flanks;  // the classes of the characters before and after the run (source_hint)
  vellix_node *text_node() { return &stub.node; }
  const vellix_node *text_node() const { return &stub.node; }
  // Input bytes the run covered when pushed: one for a quote, whatever text
  // stands for it.
  int32_t width() const { return delim_byte == '\'' || delim_byte == '"' ? 1 : run_length; }
};

// One '[' or '![' opener. Entries are only ever pushed and popped at the
// newest end, so older_link, fixed at push time, stays valid for the
// entry's whole life.
struct vellix_bracket {
  vellix_bracket *older;
  // The nearest older entry that is a link opener: lets disabling skip runs
  // of image openers in one step instead of walking them after every link.
  vellix_bracket *older_link;
  text_stub stub;
  int32_t text_start;  // pos just after the opener
  uint8_t is_image;
  uint8_t enabled;
  uint8_t has_later_bracket;
  vellix_node *text_node() { return &stub.node; }
  const vellix_node *text_node() const { return &stub.node; }
  int32_t width() const { return is_image ? 2 : 1; }
};

static_assert(sizeof(vellix_delimiter) <= inline_record_slots::slot_size &&
              sizeof(vellix_bracket) <= inline_record_slots::slot_size);

// A record slot, not cleared: the pushes set every field. Giving one back (nodes.cpp).
void *take_record(vellix_inline_state *st);
void give_back_record(vellix_inline_state *st, void *record);
// Returns the slots taken from the allocator; every record must be back.
void release_records(vellix_inline_state *st);

inline bool smart_punct(const vellix_inline_state *st) {
  return (st->options & VELLIX_OPT_SMART_PUNCT) != 0;
}

inline bool strikethrough(const vellix_inline_state *st) {
  return (st->options & VELLIX_OPT_STRIKETHROUGH) != 0;
}

inline bool autolink_literals(const vellix_inline_state *st) {
  return (st->options & VELLIX_OPT_AUTOLINKS) != 0;
}

// Node makers (nodes.cpp). Positions cover input bytes s..e on the current line.
vellix_node *new_inline_node(vellix_inline_state *st, int type);
// A NUL-terminated copy of len bytes for node to own, carved next to it when it can be.
unsigned char *node_string(vellix_inline_state *st, const vellix_node *node,
                           const unsigned char *bytes, int32_t len);
// Defined here, not out of line: a text node is made for almost every
// event, and the calls would cost as much as the work.
inline node_positions span_of(const vellix_inline_state *st, int32_t s, int32_t e) {
  int32_t shift = 1 + st->line_origin + st->block_column;
  return {st->line, s + shift, st->line, e + shift};
}
void set_span(vellix_inline_state *st, vellix_node *node, int32_t s, int32_t e);
// Whether the len bytes at p are the block's own text, which outlives its
// inline nodes when borrow_text is set.
inline bool in_input(const vellix_inline_state *st, const unsigned char *p, int32_t len) {
  auto at = reinterpret_cast<uintptr_t>(p), from = reinterpret_cast<uintptr_t>(st->input.data);
  return at >= from && at - from <= static_cast<uintptr_t>(st->input.len) &&
         static_cast<uintptr_t>(len) <= static_cast<uintptr_t>(st->input.len) - (at - from);
}
// Makes the len bytes at p, in the block's text, the node's literal as they
// lie: no copy, and no terminator after them. The flag keeps them from
// being freed with the node, and tells a run that grows the text to copy it
// first (extend_run).
inline void lend_input(vellix_node *node, const unsigned char *p, int32_t len) {
  node->flags |= VELLIX_NODE_FLAG_SCRATCH_LITERAL;
  set_literal(node, const_cast<unsigned char *>(p));
  node->literal_len = len;
}
// A node of a type with a literal, holding a copy of len bytes, its record
// and its text carved together where they fit.
inline vellix_node *new_literal_node(vellix_inline_state *st, int type, const node_positions &span,
                                     const unsigned char *bytes, int32_t len) {
  vellix_node *node;
  if (st->pool) {
    // Text is most of what the phase makes; its call sites all name the type.
    if (type == VELLIX_NODE_TEXT) {
      if (st->borrow_text && in_input(st, bytes, len))
        if (vellix_node *n = pool_node_fast<VELLIX_NODE_TEXT>(st->pool, VELLIX_NODE_TEXT)) {
          lend_input(n, bytes, len);
          set_positions(n, span);
          return n;
        }
      if (vellix_node *n = pool_literal_node_fast<VELLIX_NODE_TEXT>(st->pool, span, bytes, len))
        return n;
    }
    node = pool_node_with_literal(st->pool, type, bytes, len);
  } else {
    node = alloc_node(st->mem, type);
    set_literal(node, copy_bytes(st->mem, bytes, len));
    node->literal_len = len;
  }
  set_positions(node, span);
  return node;
}
// A text node with the given positions, for a stub's text that stays.
inline vellix_node *new_text_node_at(vellix_inline_state *st, const node_positions &span,
                                     const unsigned char *bytes, int32_t len) {
  return new_literal_node(st, VELLIX_NODE_TEXT, span, bytes, len);
}
inline vellix_node *new_text_node(vellix_inline_state *st, int32_t s, int32_t e,
                                  const unsigned char *bytes, int32_t len) {
  return new_text_node_at(st, span_of(st, s, e), bytes, len);
}
// Fills a stub for input bytes from s holding len bytes of text (see text_stub).
inline vellix_node *init_stub(vellix_inline_state *st, text_stub *stub, int32_t s,
                              const unsigned char *bytes, int32_t len) {
  vellix_node *node = &stub->node;
  node->next = node->prev = node->parent = nullptr;
  node->literal_len = len;
  node->block_offset = 0;
  node->type = VELLIX_NODE_TEXT;
  node->flags = VELLIX_NODE_FLAG_HAS_LITERAL;
  node_positions span = span_of(st, s, s);
  stub->line = span.start_line;
  stub->start_column = span.start_column;
  stub->literal = bytes;
  return node;
}
// Where the stub's text lay: `width` input bytes of one line.
inline node_positions stub_span(const text_stub *stub, int32_t width) {
  return {stub->line, stub->start_column, stub->line, stub->start_column + width - 1};
}
// Takes the stub out of the children, leaving a text node of the tree in its
// place, covering `width` input bytes, when it still holds text.
void settle_stub(vellix_inline_state *st, text_stub *stub, int32_t width);
vellix_node *new_text_node_from_buffer(vellix_inline_state *st, int32_t s, int32_t e,
                                       vellix_strbuf *buf);
// A node of `type`, laid out as Layout, carved in line when it can be: for
// the containers the phase makes often, whose kinds share a layout.
template <int32_t Layout>
vellix_node *new_inline_node_like(vellix_inline_state *st, int type) {
  if (st->pool)
    if (vellix_node *n = pool_node_fast<Layout>(st->pool, type)) return n;
  return new_inline_node(st, type);
}
constexpr bool same_layout(vellix_node_type a, vellix_node_type b) {
  return node_layouts[a].size == node_layouts[b].size &&
         node_layouts[a].flags == node_layouts[b].flags &&
         node_layouts[a].attrs == node_layouts[b].attrs;
}
static_assert(same_layout(VELLIX_NODE_EMPH, VELLIX_NODE_STRONG) &&
              same_layout(VELLIX_NODE_EMPH, VELLIX_NODE_STRIKETHROUGH) &&
              same_layout(VELLIX_NODE_LINK, VELLIX_NODE_IMAGE));

// Breaks carry no position at all, and both kinds share one layout.
inline vellix_node *new_break_node(vellix_inline_state *st, int type) {
  static_assert(
      node_layouts[VELLIX_NODE_SOFTBREAK].size == node_layouts[VELLIX_NODE_LINEBREAK].size &&
      node_layouts[VELLIX_NODE_SOFTBREAK].flags == node_layouts[VELLIX_NODE_LINEBREAK].flags);
  if (st->pool)
    if (vellix_node *n = pool_node_fast<VELLIX_NODE_SOFTBREAK>(st->pool, type)) return n;
  return new_inline_node(st, type);
}
void account_for_line_endings(vellix_inline_state *st, vellix_node *node, int32_t matchlen,
                              int32_t extra);

// Handlers: each is called with pos at its trigger byte and returns the node
// to append, or NULL when it has placed its result in the tree itself (then
// setting texts_may_touch if that may have put two text nodes side by side).
vellix_node *read_code_span(vellix_inline_state *st);
vellix_node *read_angle_bracket(vellix_inline_state *st);
vellix_node *read_delimiter_run(vellix_inline_state *st, unsigned char c);
vellix_node *read_hyphens(vellix_inline_state *st);
vellix_node *read_periods(vellix_inline_state *st);
vellix_node *open_bracket(vellix_inline_state *st, bool image);
// A footnote reference "[^label]" at pos naming a definition, or NULL.
vellix_node *read_footnote_reference(vellix_inline_state *st);
vellix_node *close_bracket(vellix_inline_state *st);
// Where a text run from start must stop so that the autolink literal found
// in [start, end) begins a node of its own (end when there is none); the
// link is kept for read_autolink_literal, which is called with pos there.
int32_t stop_at_autolink_literal(vellix_inline_state *st, int32_t start, int32_t end);
vellix_node *read_autolink_literal(vellix_inline_state *st);

// Matches the delimiters at or above floor (end_pos >= floor) and removes them all.
void resolve_emphasis(vellix_inline_state *st, int32_t floor);
void remove_delimiter(vellix_inline_state *st, vellix_delimiter *d);
void pop_bracket(vellix_inline_state *st);
// Pops the newest opener, which made no link, leaving its text in the children.
void drop_opener(vellix_inline_state *st);

}  // namespace vellix
