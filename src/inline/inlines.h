// inlines.h: the state of one inline parse and the entry points other subsystems use.
#pragma once

#include <cstdint>

#include "link/references.h"
#include "scan/autolink_literals.h"
#include "tree/node.h"
#include "tree/pool.h"

namespace vellix {

struct vellix_delimiter;
struct vellix_bracket;

inline constexpr int32_t MAX_CODE_SPAN_RUN = 1000;

// Delimiter and bracket records come from a free list of equal slots, first
// filled from an array inside the state, so most blocks never reach the
// allocator for them. Once the array is used up, slots are cut from chunks
// taken from the allocator, a chunk per many slots, so that a block stacking
// a run every few bytes pays no allocator header per entry. The chunks go
// back when the block's parse ends; by then every record has been given
// back, as the stacks are emptied before that.
struct inline_record_slots {
  static constexpr int32_t slot_size = 80;
  static constexpr int32_t local_count = 32;
  static constexpr int32_t chunk_slots = 64;
  alignas(8) unsigned char local[local_count * slot_size];
  int32_t local_used;
  void *free_list;
  void *chunks;               // newest chunk, linked through its first word
  unsigned char *chunk_next;  // the next slot not yet cut from the newest chunk
  unsigned char *chunk_end;
};

struct vellix_inline_state {
  vellix_mem *mem;
  node_pool *pool;     // where nodes are carved from, or NULL to allocate each alone
  vellix_slice input;  // the block's literal, trailing whitespace excluded
  uint32_t html_skip;  // 1 CDATA, 2 declaration, 4 processing instruction
  int32_t line;
  int32_t pos;
  int32_t block_column;
  int32_t line_origin;
  vellix_reference_map *references;
  vellix_delimiter *delimiters;  // newest entry
  vellix_bracket *brackets;      // newest entry
  int32_t closer_starts[MAX_CODE_SPAN_RUN + 1];
  bool closers_scanned;
  // Entries of closer_starts above this index are zero without having been
  // written: each block clears only as far as its longest backtick run.
  int32_t closer_starts_top;
  int options;  // the parser's option bits
  // Per form of html_skip (CDATA, declaration, processing instruction): a '<'
  // before this index cannot start that form, because a scan from an earlier
  // start stopped here at an ill-formed byte without its closing delimiter.
  // html_skip covers the case where the scan reached the end of the input.
  int32_t html_unclosed_before[3];
  // The autolink literal a text run was cut short for, starting at the next
  // byte to read (kind AUTOLINK_NONE when there is none), and what was
  // learnt about domains while looking for it.
  autolink_match autolink_next;
  domain_memo autolink_memo;
  // Where the text run that autolink_next cut short would have ended.
  int32_t autolink_run_end;
  inline_record_slots records;
  // Set when a change to the children may have left two text nodes side by
  // side where none were: an opener dropped from the bracket stack stays as
  // text, and so does a delimiter run taken off its stack not used up.
  bool texts_may_touch;
  // Soft line endings may be kept in the text around them (see
  // parse_block_inlines_for_html).
  bool fold_breaks;
  // Text nodes may point into the input instead of holding copies: the
  // input then lives as long as they do (see parse_block_inlines_for_html).
  bool borrow_text;
  // Where a text run that goes on from a byte ends: the scan for the options
  // and the processor, chosen once per block.
  int32_t (*find_run_end)(vellix_inline_state *st, int32_t from);
};

// Appends the inline children of a paragraph or heading parsed from its
// literal; does not change or free the literal.
void parse_block_inlines(vellix_mem *mem, vellix_node *block, vellix_reference_map *refs,
                         int options);
// The same, except that text following a text node that no delimiter or
// bracket refers to is merged into it as it is read: for callers that merge
// adjacent text nodes afterwards anyway (the parser), which then finds far
// fewer to merge.
// Returns false when the children hold no two adjacent text nodes, so
// that merging them can be skipped.
bool parse_block_inlines_merging_text(vellix_mem *mem, vellix_node *block,
                                      vellix_reference_map *refs, int options,
                                      node_pool *pool = nullptr);
// The same for a paragraph whose children are only ever written as HTML
// with soft breaks as line endings, and never seen by a caller: a soft break
// after text then goes into that text as "\n", which writes the same bytes
// with two nodes fewer. Not for headings, whose ids are made from their
// text, which would then hold the breaks.
// Text nodes that hold bytes of the literal as they stand point into it,
// unterminated and flagged VELLIX_NODE_FLAG_SCRATCH_LITERAL, so the literal
// must outlive the children, and only lengths may be read.
// For a block that parse_block_inlines_for_html would give a single text
// node of its text as it stands, trailing whitespace excluded, or none at
// all: the length of that text, so that it can be written without a parse.
// Else -1. The scan stops at the first byte that could start anything else,
// so a block that is not plain costs only what precedes that byte.
int32_t plain_inline_text(const unsigned char *text, int32_t len, int options);
bool parse_block_inlines_for_html(vellix_mem *mem, vellix_node *block, vellix_reference_map *refs,
                                  int options, node_pool *pool);

}  // namespace vellix
