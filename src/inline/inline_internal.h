// inline_internal.h: the stack records, node makers and handlers shared by the inline parser.
#pragma once

#include <cstdint>

#include "inline/inlines.h"
#include "tree/splice.h"

namespace vellix {

// One run of '*' or '_', one or two '~', or one straight quote, that may
// open or close.
// The record never owns text_node; removing the record leaves the node alone.
struct vellix_delimiter {
  vellix_delimiter *older;
  vellix_delimiter *newer;
  vellix_node *text_node;
  int32_t end_pos;     // pos just after the run
  int32_t run_length;  // literal_len when pushed; never updated as the run is used up
  uint8_t delim_byte;
  bool may_open;
  bool may_close;
};

// One '[' or '![' opener. Entries are only ever pushed and popped at the
// newest end, so older_link, fixed at push time, stays valid for the
// entry's whole life.
struct vellix_bracket {
  vellix_bracket *older;
  // The nearest older entry that is a link opener: lets disabling skip runs
  // of image openers in one step instead of walking them after every link.
  vellix_bracket *older_link;
  vellix_node *text_node;
  int32_t text_start;  // pos just after the opener
  uint8_t is_image;
  uint8_t enabled;
  uint8_t has_later_bracket;
};

static_assert(sizeof(vellix_delimiter) <= inline_record_slots::slot_size &&
              sizeof(vellix_bracket) <= inline_record_slots::slot_size);

// A zeroed record slot, and giving one back (nodes.cpp).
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
void set_span(vellix_inline_state *st, vellix_node *node, int32_t s, int32_t e);
vellix_node *new_text_node(vellix_inline_state *st, int32_t s, int32_t e,
                           const unsigned char *bytes, int32_t len);
vellix_node *new_text_node_from_buffer(vellix_inline_state *st, int32_t s, int32_t e,
                                       vellix_strbuf *buf);
vellix_node *new_break_node(vellix_inline_state *st, int type);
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

}  // namespace vellix
