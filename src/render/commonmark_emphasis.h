// commonmark_emphasis.h: the CommonMark writer's emphasis delimiters and the characters beside
// them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/engine.h"

namespace vellix {

// Emphasis open now, and for the innermost 64 of them, which were written
// with "_" (bit n for the emphasis n deep).
struct emphasis_marks {
  int32_t depth = 0;
  uint64_t underscores = 0;
};

// Nothing but the prefix on the current line, or a line end still due.
inline bool line_is_empty(const vellix_render_state *state) {
  return state->pending_newlines > 0 || state->column <= state->prefix->size;
}

inline bool is_emphasis(const vellix_node *node) {
  return node && (node->type == VELLIX_NODE_EMPH || node->type == VELLIX_NODE_STRONG);
}

// Nodes written between delimiter runs: emphasis and strikethrough.
inline bool is_delimited(const vellix_node *node) {
  return is_emphasis(node) || (node && node->type == VELLIX_NODE_STRIKETHROUGH);
}

// Where text's first code point (or its last, at_end) must be written as a
// character reference so that the emphasis delimiter beside it still opens
// or closes, writes the reference into out (at least 16 bytes) and returns
// the bytes of text it stands for; else returns 0. after_delimiter: the
// output ends in a delimiter that text follows directly.
size_t edge_reference(const vellix_render_state *state, const emphasis_marks *marks,
                      const vellix_node *text_node, const char *text, size_t len,
                      bool after_delimiter, bool at_end, char *out);

// Writes the opening (entering) or closing delimiter of emphasis or strong
// emphasis; marks carries the choices of the open ones between events.
void write_emphasis(vellix_render_state *state, emphasis_marks *marks, vellix_node *node,
                    bool entering);

}  // namespace vellix
