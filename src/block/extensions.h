// extensions.h: the block phase's entry points for tables, task items, footnote definitions and
// front matter.
#pragma once

#include "block/parser.h"

namespace vellix {

// Rows short of the table's columns are padded with empty cells only while a
// document's budget of such cells lasts: without it a header of n columns
// over n one-cell rows would make n * n nodes from a few times n bytes.
inline constexpr int32_t MAX_PADDING_CELLS = 1 << 16;

// With the delimiter row at first_nonblank of line, turns the last line of
// the open paragraph into a table's header row: closes the paragraph (which
// keeps its earlier lines, if any) and returns the open table, or NULL when
// the two rows do not make a table.
vellix_node *try_open_table(vellix_parser *p, vellix_slice line, vellix_node *para);
// Adds the line from first_nonblank as a body row of the open table.
void add_table_row(vellix_parser *p, vellix_node *table, vellix_slice line);

// Called as the paragraph closes, its text still in leaf_text: when it is
// the first block of an item and starts with a checkbox, the checkbox goes
// from the text into the item's task state.
void take_task_marker(vellix_parser *p, vellix_node *para);

// Front matter: lines at the start of the document are held back until a
// closing line makes them front matter; true when the line was taken.
bool take_front_matter_line(vellix_parser *p, const unsigned char *bytes, int32_t len);
// At the end of the input: held-back lines that never met a closing line are
// ordinary Markdown after all, and are processed as such.
void finish_front_matter(vellix_parser *p);

// A footnote definition start "[^label]:" at first_nonblank; returns the new
// open definition, or NULL.
vellix_node *try_open_footnote_definition(vellix_parser *p, vellix_slice line,
                                          vellix_node *container);
// Before the inline phase: collects the definitions so references can find
// them; after it: numbers the referenced definitions, moves them to the end
// of the document in that order and drops the rest.
void collect_footnote_definitions(vellix_parser *p);
void place_footnote_definitions(vellix_parser *p);

}  // namespace vellix
