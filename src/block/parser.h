// parser.h: the parser record and the block phase's internal entry points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block/heading_ids.h"
#include "foundation/strbuf.h"
#include "link/references.h"
#include "tree/node.h"
#include "tree/pool.h"

namespace vellix {
// Chains with more block quotes than this take the walk on every line.
inline constexpr int32_t MAX_CHAIN_STEPS = 8;
}  // namespace vellix

struct vellix_parser {
  vellix_mem *mem;
  vellix::node_pool pool;        // every node of the parse, and its final strings
  vellix::text_scratch scratch;  // paragraph and heading text until the inline phase
  vellix::vellix_reference_map *references;
  vellix_node *document;
  vellix_node *current_block;  // deepest open block
  int32_t line_no;
  // Per-line fields, reset at the start of every line.
  int32_t pos;
  int32_t col;
  int32_t first_nonblank;
  int32_t first_nonblank_col;
  int32_t no_break_before;
  int32_t indent;
  bool line_blank;
  bool tab_partly_used;
  vellix::vellix_strbuf line_buf;
  int32_t last_line_len;
  vellix::vellix_strbuf partial_line;
  // The open leaf block's text, lent from the scratch (see text_scratch):
  // grown only through leaf_room, never freed as a buffer. A paragraph's
  // lines that follow one another unchanged in the input borrow it instead.
  vellix::vellix_strbuf leaf_text;
  // The whole input, when the caller keeps it as it is until the parse,
  // inline phase included, is over (feed_whole_input); NULL otherwise.
  const unsigned char *input_from;
  const unsigned char *input_to;
  int options;
  bool pending_cr;
  // Whether the input's first bytes have shown if it starts with a byte
  // order mark; until then partial_line holds the part of a mark seen so far.
  bool start_decided;
  uint32_t bytes_fed;  // saturates at 4294967295
  bool finished;       // vellix_parser_finish has run
  // Blank lines under a chain of lists and items (nested thousands deep, say)
  // would each walk the whole chain only to change nothing. After a blank
  // line that opened and closed nothing, with no block quote and no empty
  // item on the chain, any further blank line continues the same chain:
  // blank_shortcut says so, and chain_item_columns is what the content
  // indentation of its items and footnote definitions adds up to, all a
  // code or HTML leaf needs to take its text.
  // The item opened last by a marker alone and the line it was opened on:
  // still empty on that line, it began with a blank line. Records do not
  // always keep their start line (node_pool's cut), so this is kept here.
  vellix_node *newest_item;
  int32_t newest_item_line;
  uint32_t blocks_closed;  // close_block calls so far
  bool blank_shortcut;
  int32_t chain_item_columns;
  // The open chain summed up for the lines the short path takes (see
  // take_short_line in lines.cpp): chain_known until a line changes the
  // chain; chain_leaf, a chain_leaf_kind, what it ends in; the steps a line
  // must pass, column counts and block quote markers; chain_item_columns_last,
  // when it ends in a paragraph in an item, that item's part of the last
  // step.
  bool chain_known;
  uint8_t chain_leaf;
  bool chain_has_quote;
  int32_t chain_step_count;
  int32_t chain_item_columns_last;
  int32_t chain_steps[vellix::MAX_CHAIN_STEPS];
  // Extensions: empty table cells still allowed for padding short rows, and
  // the front matter held back while it may still be one (front_matter is a
  // front_matter_state).
  int32_t padding_cells_left;
  uint8_t front_matter;
  int32_t front_line_count;
  vellix::vellix_strbuf front_lines;
  // Every footnote definition opened, in document order, as node pointers:
  // no walk over the whole tree is needed to find them again. Definitions
  // are never freed while the blocks are parsed.
  vellix::vellix_strbuf footnote_defs;
  vellix::heading_id_set heading_ids;  // names given so far, with heading ids on
  // Set by the one-call HTML path when it writes soft breaks as line
  // endings: parse_inlines_of_block may then keep them inside their text.
  bool soft_breaks_as_newlines;
};

namespace vellix {

enum front_matter_state : uint8_t {
  FRONT_MATTER_DECIDED = 0,     // off, or settled either way
  FRONT_MATTER_FIRST_LINE = 1,  // the first line may open it
  FRONT_MATTER_HELD = 2,        // opened; lines are held until one closes it
};

// Cuts the piece into lines and processes every complete one; with final set,
// bytes after the last line end form a line too.
void feed_bytes(vellix_parser *parser, const unsigned char *bytes, size_t len, bool final);
// feed_bytes of the whole input, final, for a caller that keeps the bytes as
// they are until the parser is freed: paragraph text may then stay in them.
void feed_whole_input(vellix_parser *parser, const unsigned char *bytes, size_t len);
// Whether p lies in the input feed_whole_input was given.
inline bool in_whole_input(const vellix_parser *parser, const unsigned char *p) {
  auto at = reinterpret_cast<uintptr_t>(p);
  return at - reinterpret_cast<uintptr_t>(parser->input_from) <
         reinterpret_cast<uintptr_t>(parser->input_to) -
             reinterpret_cast<uintptr_t>(parser->input_from);
}
// Processes one complete line (without its line ending).
void process_line(vellix_parser *parser, const unsigned char *bytes, int32_t len);
// Closes the block and returns its parent as it was when the call began.
vellix_node *close_block(vellix_parser *parser, vellix_node *block);
// vellix_parser_finish in its steps, for callers that run the inline phase
// block by block (the one-call HTML path): the block phase; then, for each
// block, its inline parse and, once its children have served, their
// release; then the release of the parser's working storage. The inline
// parses must run with the pool carving in a region (pool_begin_region),
// which each drop resets.
void finish_block_phase(vellix_parser *parser);
// False, doing nothing, for a node that has no inline text of its own.
// The children it makes are for the HTML writer alone (see
// soft_breaks_as_newlines), never for a caller. A block whose children
// would only be one text node of its literal's first *plain bytes, as they
// stand, gets none: *plain is set to that length, and the writer escapes
// those bytes itself (else *plain is left as it was). The drop is still due.
bool parse_inlines_of_block(vellix_parser *parser, vellix_node *node, int32_t *plain);
void drop_inlines_of_block(vellix_parser *parser, vellix_node *node);
void release_parse_storage(vellix_parser *parser);

// Moves the reference definitions at the start of leaf_text into the map;
// 1 if content remains.
int strip_reference_definitions_slow(vellix_parser *parser);
// Most paragraphs start with text that begins no definition and is not
// blank: they keep all of it, with no call.
inline int strip_reference_definitions(vellix_parser *parser) {
  const vellix_strbuf &text = parser->leaf_text;
  if (text.size > 0) {
    unsigned char c = text.ptr[0];
    if (c != '[' && c != ' ' && c != '\t' && c != '\n' && c != '\r') return 1;
  }
  return strip_reference_definitions_slow(parser);
}

}  // namespace vellix
