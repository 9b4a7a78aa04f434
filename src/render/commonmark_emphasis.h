// commonmark_emphasis.h: the CommonMark writer's emphasis delimiters and the characters beside
// them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/engine.h"

namespace vellix {

// What a scope's plan changes in the writer's own choice for some of its
// delimited nodes: the other character (or tilde count); every letter or
// digit that touches one of the node's runs from outside, or from inside,
// written as a character reference, which is punctuation to the reader's
// delimiter rules; or every character that touches them written as it is.
// plan_chosen sets the character outright: "_" (one tilde) with
// plan_underscore, else "*" ("~~"); plan_flip then still turns it.
// plan_join: with plan_chosen, a text beside one of the node's runs that
// begins (after it) or ends (before it) with that run's character writes
// those characters bare, so that they join the run and are left over as text
// when the reader pairs it. plan_bare_link: where the plan's links_chosen is
// set, a link first in the node is written bare (as an autolink literal)
// where it reads back so, and with brackets for nodes without it.
enum : uint8_t {
  plan_flip = 1,
  plan_references = 2,
  plan_inner_references = 4,
  plan_bare = 8,
  plan_chosen = 16,
  plan_underscore = 32,
  plan_bare_link = 64,
  plan_join = 128,
};

// canonical: not 0 for the form in which every run is pure or safe by
// construction (see canonical_character); its value picks which character a
// node takes where both would do.
struct emphasis_plan {
  static constexpr int32_t most = 32;
  int32_t count = 0;
  uint8_t canonical = 0;
  bool source_form = false;  // see commonmark_source_form.h
  bool links_chosen = false;
  const vellix_node *nodes[most];
  uint8_t flags[most];
};

uint8_t plan_flags(const emphasis_plan *plan, const vellix_node *node);
// The character the plan gives node where the writer chose choice ("_", or
// one tilde for strikethrough, when true).
bool planned_character(const emphasis_plan *plan, const vellix_node *node, bool choice);

// The tilde count strikethrough node, depth deep, takes in the canonical form
// (one tilde when true): single_tildes has bit n set for the open one n deep
// (modulo 64) written with one; choice is the writer's own.
bool canonical_single_tilde(const vellix_render_state *state, const emphasis_plan *plan,
                            const vellix_node *node, int32_t depth, uint64_t single_tildes,
                            bool choice);

// The text a link first in emphasis or strikethrough is written as where it
// is written bare, as an autolink literal, or NULL (see commonmark.cpp).
const char *bare_link_text(const vellix_render_state *state, vellix_node *link);
// The same for a link outside any other, as written with options, whatever
// is written after it (a plan that the read-back judges).
const char *bare_link_text_outside_links(int32_t options, vellix_node *link);

// Emphasis open now, and for the innermost 64 of them, which were written
// with "_" (bit n for the emphasis n deep). plan: the overrides for the
// scope being written, or NULL; trial: this render only tries a plan out.
struct emphasis_marks {
  int32_t depth = 0;
  uint64_t underscores = 0;
  const emphasis_plan *plan = nullptr;
  bool trial = false;
};

// Writes scope (a paragraph, heading or table cell) alone, at the width
// given, as the writer would with plan; the text is the caller's to free
// with mem.
using scope_writer = char *(*)(vellix_node *scope, int32_t options, int32_t width,
                               const emphasis_plan *plan);

// Finds the overrides with which scope's inlines read back as they are:
// none where the writer's own choices already do, or where no scope of its
// shape can go wrong (see plainly_delimited). Each plan tried is written
// and read back (read_options) once; the tries are bounded per scope.
void plan_scope(vellix_mem *mem, vellix_node *scope, int32_t options, int32_t read_options,
                int32_t width, scope_writer write, emphasis_plan *plan);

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
