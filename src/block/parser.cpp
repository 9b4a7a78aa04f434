// parser.cpp: creating, finishing and freeing a parser.
#include "block/parser.h"

#include "block/extensions.h"
#include "foundation/check.h"
#include "inline/footnotes.h"
#include "inline/inlines.h"
#include "tree/iter.h"

namespace vellix {

namespace {

// Reference links may copy at least this much text, and never more than the
// input is long when the input is longer.
constexpr uint32_t MIN_EXPANSION_LIMIT = 100000;

vellix_node *make_document(node_pool *pool) {
  vellix_node *doc = pool_node(pool, VELLIX_NODE_DOCUMENT);
  doc->flags |= VELLIX_NODE_FLAG_OPEN;
  set_start_line(doc, 1);
  set_start_column(doc, 1);
  set_end_line(doc, 1);
  return doc;
}

// The inline phase: every paragraph and heading turns its raw text into
// inline children, and the raw text is dropped once it has served. Text
// nodes only ever appear under these two, so merging adjacent ones block by
// block, while the block's nodes are fresh in the cache, leaves the same tree
// as one merge over the whole document would, without that second walk.
// Headings inside a footnote definition wait for their ids until the
// definition is known to be written (number_footnotes).
// With for_html, the children are for the one-call HTML writer alone.
bool parse_inlines_of(vellix_parser *parser, vellix_node *node, bool in_definition,
                      bool for_html = false);

void parse_inlines(vellix_parser *parser) {
  vellix_iter iter = iter_over(parser->document);
  vellix_event_type ev;
  vellix_node *definition = nullptr;  // the outermost one the walk is in
  while ((ev = iter_step(&iter)) != VELLIX_EVENT_DONE) {
    vellix_node *n = iter.node;
    if (n->type == VELLIX_NODE_FOOTNOTE_DEFINITION) {
      if (ev == VELLIX_EVENT_ENTER && !definition) definition = n;
      if (ev == VELLIX_EVENT_EXIT && definition == n) definition = nullptr;
    }
    if (ev == VELLIX_EVENT_ENTER) parse_inlines_of(parser, n, definition != nullptr);
  }
}

// The raw text has served once the block's inline children no longer need it.
void drop_block_text(vellix_parser *parser, vellix_node *node) {
  if (!(node->flags & VELLIX_NODE_FLAG_SCRATCH_LITERAL))
    free_node_string(node, literal(node));
  else if (!in_whole_input(parser, literal(node)))
    scratch_drop(&parser->scratch, literal(node));
  node->flags &= static_cast<uint16_t>(~VELLIX_NODE_FLAG_SCRATCH_LITERAL);
  set_literal(node, nullptr);
  node->literal_len = 0;
}

bool parse_inlines_of(vellix_parser *parser, vellix_node *node, bool in_definition, bool for_html) {
  if (node->type != VELLIX_NODE_PARAGRAPH && node->type != VELLIX_NODE_HEADING &&
      node->type != VELLIX_NODE_TABLE_CELL)
    return false;
  // Two texts side by side write the same HTML as one, so a paragraph
  // that is only written needs no merge.
  bool html_paragraph = for_html && node->type == VELLIX_NODE_PARAGRAPH;
  // Its text nodes then point into its raw text, which goes when they do
  // (drop_inlines_of_block).
  bool lends_text = html_paragraph && parser->soft_breaks_as_newlines;
  bool merge = lends_text ? parse_block_inlines_for_html(parser->mem, node, parser->references,
                                                         parser->options, &parser->pool)
                          : parse_block_inlines_merging_text(parser->mem, node, parser->references,
                                                             parser->options, &parser->pool);
  if (!lends_text) drop_block_text(parser, node);
  if (merge && !html_paragraph) {
    // A merge grows a literal into a string of its own.
    consolidate_text_runs(node);
    pool_owns_apart(&parser->pool);
  }
  if (node->type == VELLIX_NODE_HEADING && (parser->options & VELLIX_OPT_HEADING_IDS) &&
      !in_definition) {
    parser->heading_ids.mem = parser->mem;
    assign_heading_id(&parser->heading_ids, node);
  }
  return true;
}

}  // namespace

bool parse_inlines_of_block(vellix_parser *parser, vellix_node *node, int32_t *plain) {
  // Most blocks of running text are one run of it: nothing to set up, no
  // node to make and write and free. Headings with ids need their text as
  // nodes, and breaks written other than as line endings need theirs.
  bool text_only =
      node->type == VELLIX_NODE_PARAGRAPH ||
      (node->type == VELLIX_NODE_HEADING && !(parser->options & VELLIX_OPT_HEADING_IDS));
  if (text_only && parser->soft_breaks_as_newlines) {
    int32_t len = plain_inline_text(literal(node), node->literal_len, parser->options);
    if (len >= 0) {
      *plain = len;
      return true;
    }
  }
  return parse_inlines_of(parser, node, false, true);
}

// The children were all carved in the pool's region, so their records go
// with its reset; only the strings a node got on its own need a visit, and
// most blocks have none.
void drop_inlines_of_block(vellix_parser *parser, vellix_node *node) {
  vellix_node *first = first_child(node);
  if (pool_region_has_apart(&parser->pool)) {
    for (vellix_node *n = first; n; n = walk_next(n, node, true)) free_node_strings(n);
  } else {
#if defined(VELLIX_ASSERTS) || !defined(NDEBUG)
    for (vellix_node *n = first; n; n = walk_next(n, node, true))
      VELLIX_ASSERT(!holds_string_apart(n));
#endif
  }
  if (first) {
    set_first_child(node, nullptr);
    set_last_child(node, nullptr);
  }
  if (literal(node)) drop_block_text(parser, node);
  // Most blocks without children were written straight from their literal
  // and carved nothing. Should one have carved and kept nothing, the next
  // block with children resets the region, or the end of the walk forgets it.
  if (first || pool_region_has_apart(&parser->pool)) pool_reset_region(&parser->pool);
}

void feed_whole_input(vellix_parser *parser, const unsigned char *bytes, size_t len) {
  if (len > 0) {
    parser->input_from = bytes;
    parser->input_to = bytes + len;
  }
  feed_bytes(parser, bytes, len, true);
}

void finish_block_phase(vellix_parser *parser) {
  parser->finished = true;
  if (parser->partial_line.size > 0) {
    process_line(parser, parser->partial_line.ptr, parser->partial_line.size);
    vellix_strbuf_clear(&parser->partial_line);
  }
  finish_front_matter(parser);
  vellix_node *block = parser->current_block;
  while (block != parser->document) block = close_block(parser, block);
  close_block(parser, parser->document);
  parser->current_block = parser->document;
  scratch_end_tail(&parser->scratch, &parser->leaf_text);

  uint32_t limit = parser->bytes_fed;
  parser->references->expansion_limit = limit > MIN_EXPANSION_LIMIT ? limit : MIN_EXPANSION_LIMIT;
  if (parser->options & VELLIX_OPT_FOOTNOTES) collect_footnote_definitions(parser);
}

void release_parse_storage(vellix_parser *parser) {
  heading_id_set_release(&parser->heading_ids);
  scratch_release(&parser->scratch, &parser->leaf_text);
  // No node is made after this, so the tree's blocks can go back as soon as
  // the caller frees their nodes, parser or no parser.
  pool_release(&parser->pool);
  vellix_strbuf_release(&parser->line_buf);
}

}  // namespace vellix

using namespace vellix;

extern "C" {

vellix_parser *vellix_parser_new_with_mem(int options, vellix_mem *mem) {
  if (mem == nullptr) mem = vellix_get_default_mem_allocator();
  auto *parser = static_cast<vellix_parser *>(mem->calloc(1, sizeof(vellix_parser)));
  parser->mem = mem;
  parser->pool = pool_with(mem);
  parser->scratch = scratch_with(mem);
  parser->references = reference_map_new(mem);
  parser->document = make_document(&parser->pool);
  parser->current_block = parser->document;
  vellix_strbuf_init(&parser->line_buf, mem, 256);
  parser->partial_line = strbuf_with(mem);
  parser->leaf_text = scratch_tail_buffer();
  parser->options = options;
  parser->padding_cells_left = MAX_PADDING_CELLS;
  if (options & VELLIX_OPT_FRONT_MATTER) parser->front_matter = FRONT_MATTER_FIRST_LINE;
  parser->front_lines = strbuf_with(mem);
  parser->footnote_defs = strbuf_with(mem);
  return parser;
}

vellix_parser *vellix_parser_new(int options) {
  return vellix_parser_new_with_mem(options, vellix_get_default_mem_allocator());
}

vellix_node *vellix_parser_finish(vellix_parser *parser) {
  // The tree already belongs to the caller after the first call.
  if (parser == nullptr || parser->finished) return nullptr;
  finish_block_phase(parser);
  parse_inlines(parser);
  place_footnote_definitions(parser);
  release_parse_storage(parser);
  return parser->document;
}

// An unfinished parser still holds the only references to its document and
// leaf text, so they go with it; a finished one has handed the tree over.
void vellix_parser_free(vellix_parser *parser) {
  if (parser == nullptr) return;
  vellix_mem *mem = parser->mem;
  if (!parser->finished) vellix_node_free(parser->document);
  vellix_strbuf_release(&parser->line_buf);
  vellix_strbuf_release(&parser->partial_line);
  vellix_strbuf_release(&parser->front_lines);
  vellix_strbuf_release(&parser->footnote_defs);
  footnote_map_free(parser->references->footnotes);
  reference_map_free(parser->references);
  pool_release(&parser->pool);
  // After the document: an unfinished tree's paragraphs still point here.
  scratch_release(&parser->scratch, &parser->leaf_text);
  mem->free(parser);
}

}  // extern "C"
