// commonmark_source_form.h: the CommonMark writer's form that delimits emphasis as the source did.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/commonmark_emphasis.h"

namespace vellix {

// The parser notes how the source delimited each emphasis, strong emphasis
// and strikethrough node (source_hint, tree/node.h). Where the writer's own
// form of a scope does not read back, the source form is tried next: every
// node with a hint takes its source character (or tilde count), the
// delimiters the source left as text beside a node are written bare, so
// that they join its run again, and a character that touches a run is
// written in the class the source had there. The planner's read-back judges
// it like any other form, so a hint made stale by edits only costs a try.

// Whether any delimited node of scope carries a hint, and so the source form
// differs from the writer's own.
bool has_source_hints(const vellix_node *scope);

// The character the plan gives node: "_" (one tilde) when true; choice,
// the writer's, where the plan is not the source form or node has no hint.
bool source_character(const emphasis_plan *plan, const vellix_node *node, bool choice);

// Whether the source had a letter (or the like) right after the opening
// delimiter of the node around link, which link is first in: the source
// then wrote it as an autolink literal, bare.
bool opened_on_letter(const vellix_node *link);

// What the source form writes at the edges of a text node that touch a
// delimited node's run: each of lead and tail is the count of the text's
// first (last) bytes that the matching string stands for, written as it is;
// -1 where the edge character is to be written bare, with no reference; 0
// where the form has nothing to say and the writer's own rules apply. The
// two never overlap.
struct source_edges {
  static constexpr size_t room = 160;
  int32_t lead = 0, tail = 0;
  char lead_text[room], tail_text[room];
};

void source_text_edges(const vellix_node *text_node, const char *text, size_t len,
                       source_edges *out);

}  // namespace vellix
