// one_call.cpp: Markdown to HTML with each block's inlines made, written and dropped in turn.
#include "convert/one_call.h"

#include "block/parser.h"
#include "render/html.h"
#include "tree/pool.h"

namespace vellix {

namespace {

// Every reference definition is known once the block phase is over, so a
// block's inlines can be parsed just before it is written and freed right
// after: the inline nodes in memory are one block's, and they stay in cache.
// Heading ids only need the headings in document order, which is the order
// they are written in. Footnotes are numbered and moved over the whole tree,
// so with them the tree is built whole first.
constexpr int WHOLE_TREE_OPTIONS = VELLIX_OPT_FOOTNOTES;

bool expand(void *context, vellix_node *node, int32_t *plain) {
  return parse_inlines_of_block(static_cast<vellix_parser *>(context), node, plain);
}

void release(void *context, vellix_node *node) {
  drop_inlines_of_block(static_cast<vellix_parser *>(context), node);
}

// No caller ever sees the tree, so it goes whole, block by block, once
// written; what its nodes got on their own goes as each is written, while
// the node is still in cache, rather than in a second walk of the tree.
void written(void *, vellix_node *node) { free_node_strings(node); }

char *finish_to_html(vellix_parser *parser, int options, const render_sink *sink) {
  if ((parser->options | options) & WHOLE_TREE_OPTIONS) {
    vellix_node *doc = vellix_parser_finish(parser);
    char *html = render_html_expanding(doc, options, parser->bytes_fed, nullptr, sink);
    vellix_node_free(doc);
    return html;
  }
  finish_block_phase(parser);
  parser->soft_breaks_as_newlines =
      !(options & (VELLIX_OPT_SOFT_TO_HARD | VELLIX_OPT_SOFT_TO_SPACE));
  pool_begin_region(&parser->pool);
  html_expander expander = {expand, release, written, parser};
  char *html = render_html_expanding(parser->document, options, parser->bytes_fed, &expander, sink);
  pool_forget_all(&parser->pool);
  parser->document = nullptr;
  release_parse_storage(parser);
  return html;
}

}  // namespace

// Without source positions the writer never reads one.
void parser_for_html_only(vellix_parser *parser, int options) {
  if (!(options & VELLIX_OPT_SOURCEPOS)) parser->pool.cut = sizeof(node_positions);
}

bool parser_finish_html_to(vellix_parser *parser, int options, const render_sink &sink) {
  if (parser == nullptr || parser->finished) return false;
  finish_to_html(parser, options, &sink);
  return true;
}

}  // namespace vellix

using namespace vellix;

extern "C" char *vellix_parser_finish_html(vellix_parser *parser, int options) {
  if (parser == nullptr || parser->finished) return nullptr;
  return finish_to_html(parser, options, nullptr);
}

extern "C" char *vellix_markdown_to_html(const char *text, size_t len, int options) {
  vellix_parser *parser = vellix_parser_new(options);
  parser_for_html_only(parser, options);
  if (text) feed_whole_input(parser, reinterpret_cast<const unsigned char *>(text), len);
  char *html = finish_to_html(parser, options, nullptr);
  vellix_parser_free(parser);
  return html;
}
