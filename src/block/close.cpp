// close.cpp: closing a block — its end position, its final text, list tightness.
#include "block/extensions.h"
#include "block/line_ops.h"
#include "escape/entities.h"

namespace vellix {

namespace {

// A block closed while a later line is read ended on the previous line, except
// for the kinds whose last line is the one that closes them.
void set_end_position(vellix_parser *parser, vellix_node *block) {
  const vellix_strbuf &line = parser->line_buf;
  if (line.size == 0) {
    set_end_line(block, parser->line_no);
    set_end_column(block, parser->last_line_len);
    return;
  }
  bool ends_on_this_line = block->type == VELLIX_NODE_DOCUMENT ||
                           (block->type == VELLIX_NODE_HEADING && attrs(block).heading.setext) ||
                           (block->type == VELLIX_NODE_CODE_BLOCK && attrs(block).code.fenced);
  if (!ends_on_this_line) {
    set_end_line(block, parser->line_no - 1);
    set_end_column(block, parser->last_line_len);
    return;
  }
  int32_t n = line.size;
  if (line.ptr[n - 1] == '\n') n--;
  if (n > 0 && line.ptr[n - 1] == '\r') n--;
  set_end_line(block, parser->line_no);
  set_end_column(block, n);
}

// Paragraph and heading text was written into the scratch as it was read,
// and only lives until the inline phase: sealing it there is its hand-over,
// no copy; text borrowed from the input stays there. Code and HTML keep
// theirs in the tree, so it is copied to the pool at its exact size and the
// scratch writes over it with the next leaf.
void hand_over_text(vellix_parser *parser, vellix_node *block) {
  vellix_strbuf *text = &parser->leaf_text;
  block->literal_len = text->size;
  if (type_info(block->type).literal) {
    set_literal(block, pool_string(&parser->pool, block, text->ptr, text->size));
    scratch_clear_tail(&parser->scratch, text);
  } else if (scratch_borrowed(text)) {
    set_literal(block, text->ptr);
    block->flags |= VELLIX_NODE_FLAG_SCRATCH_LITERAL;
    scratch_clear_tail(&parser->scratch, text);
  } else {
    set_literal(block, scratch_seal(&parser->scratch, text));
    block->flags |= VELLIX_NODE_FLAG_SCRATCH_LITERAL;
  }
}

// The first line of a fence's text is its info string, not code.
void take_fence_info(vellix_parser *parser, vellix_node *block) {
  vellix_strbuf *text = &parser->leaf_text;
  int32_t n = 0;
  while (n < text->size && text->ptr[n] != '\n' && text->ptr[n] != '\r') n++;
  if (n > 0) {
    vellix_strbuf info = strbuf_with(parser->mem);
    unescape_html_and_punct(&info, text->ptr, n);
    vellix_strbuf_trim(&info);
    attrs(block).code.fence_info = vellix_strbuf_take(&info);
  } else {
    attrs(block).code.fence_info = nullptr;
  }
  int32_t drop = n;
  if (drop < text->size && text->ptr[drop] == '\r') drop++;
  if (drop < text->size && text->ptr[drop] == '\n') drop++;
  vellix_strbuf_drop_front(text, drop);
}

// Blank lines that followed indented code were kept in case more code came.
void trim_trailing_blank_lines(vellix_parser *parser) {
  vellix_strbuf *text = &parser->leaf_text;
  int32_t last = text->size - 1;
  while (last >= 0) {
    unsigned char c = text->ptr[last];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    last--;
  }
  if (last < 0) {
    vellix_strbuf_clear(text);
  } else {
    int32_t cut = last + 1;
    while (cut < text->size && text->ptr[cut] != '\n' && text->ptr[cut] != '\r') cut++;
    vellix_strbuf_truncate(text, cut);
  }
  leaf_room(parser, 1);
  vellix_strbuf_append_byte(text, '\n');
}

// Whether the node's last line was blank, looking through the last children
// of lists and items. A node walked once answers from its own flag from then
// on, so nested lists cost one descent in total, not one per enclosing list.
bool ends_blank(vellix_node *node) {
  for (;;) {
    if (has_flag(node, VELLIX_NODE_FLAG_VISITED))
      return has_flag(node, VELLIX_NODE_FLAG_LAST_LINE_BLANK);
    node->flags |= VELLIX_NODE_FLAG_VISITED;
    bool container = node->type == VELLIX_NODE_LIST || node->type == VELLIX_NODE_ITEM;
    if (!container || last_child(node) == nullptr)
      return has_flag(node, VELLIX_NODE_FLAG_LAST_LINE_BLANK);
    node = last_child(node);
  }
}

// A blank line between items, or between blocks of an item, makes a list
// loose; one after the very end of the list does not.
uint8_t list_is_tight(vellix_node *list) {
  for (vellix_node *item = first_child(list); item; item = item->next) {
    if (has_flag(item, VELLIX_NODE_FLAG_LAST_LINE_BLANK) && item->next) return 0;
    for (vellix_node *child = first_child(item); child; child = child->next) {
      if (item->next == nullptr && child->next == nullptr) break;
      if (ends_blank(child)) return 0;
    }
  }
  return 1;
}

}  // namespace

int strip_reference_definitions_slow(vellix_parser *parser) {
  vellix_strbuf *text = &parser->leaf_text;
  scratch_own(&parser->scratch, text);  // the definitions are cut off in place
  vellix_slice rest = {text->ptr, text->size};
  while (rest.len > 0 && rest.data[0] == '[') {
    int32_t n = parse_reference_definition(rest, parser->references);
    if (n <= 0) break;
    rest.data += n;
    rest.len -= n;
  }
  vellix_strbuf_drop_front(text, text->size - rest.len);
  int32_t i = 0;
  while (i < text->size && (text->ptr[i] == ' ' || text->ptr[i] == '\t')) i++;
  return i < text->size && text->ptr[i] != '\n' && text->ptr[i] != '\r';
}

vellix_node *close_block(vellix_parser *parser, vellix_node *block) {
  vellix_node *parent = block->parent;
  parser->blocks_closed++;
  block->flags &= static_cast<uint16_t>(~VELLIX_NODE_FLAG_OPEN);
  set_end_position(parser, block);
  switch (block->type) {
    case VELLIX_NODE_PARAGRAPH:
      if (!strip_reference_definitions(parser)) {
        // Only definitions: the paragraph goes. What is left of the text is
        // at most blank, and must not lead the next leaf block's text.
        vellix_node_free(block);
        scratch_clear_tail(&parser->scratch, &parser->leaf_text);
        return parent;
      }
      if (parser->options & VELLIX_OPT_TASKLISTS) take_task_marker(parser, block);
      hand_over_text(parser, block);
      break;
    case VELLIX_NODE_CODE_BLOCK:
      if (attrs(block).code.fenced)
        take_fence_info(parser, block);
      else
        trim_trailing_blank_lines(parser);
      hand_over_text(parser, block);
      break;
    case VELLIX_NODE_HTML_BLOCK:
    case VELLIX_NODE_HEADING:
      hand_over_text(parser, block);
      break;
    case VELLIX_NODE_LIST:
      attrs(block).list.list_tight = list_is_tight(block);
      break;
    default:
      break;
  }
  return parent;
}

}  // namespace vellix
