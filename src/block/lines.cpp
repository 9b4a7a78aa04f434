// lines.cpp: processing one line — which open blocks continue, and where the line's text goes.
#include <array>
#include <cstring>
#include <utility>

#include "block/extensions.h"
#include "block/line_ops.h"
#include "foundation/chars.h"
#include "foundation/utf8.h"
#include "scan/scanners.h"
#include "tree/splice.h"

namespace vellix {

namespace {

constexpr unsigned char spaces[4] = {' ', ' ', ' ', ' '};
// A footnote definition's content is indented like an item's whose marker
// takes four columns.
constexpr int32_t DEFINITION_COLUMNS = 4;

inline void clear_flag(vellix_node *n, uint16_t f) { n->flags &= static_cast<uint16_t>(~f); }

// The columns an item's content is indented by: its marker, and what
// comes before and after it.
inline int32_t item_columns(const vellix_node *item) {
  return attrs(item).list.marker_offset + attrs(item).list.marker_width;
}

inline bool can_hold(const vellix_node *parent, int type) {
  int t = parent->type;
  return t == VELLIX_NODE_DOCUMENT || t == VELLIX_NODE_BLOCK_QUOTE || t == VELLIX_NODE_ITEM ||
         t == VELLIX_NODE_FOOTNOTE_DEFINITION ||
         (t == VELLIX_NODE_LIST && type == VELLIX_NODE_ITEM);
}

// What add_block does after carving the block.
inline vellix_node *attach_new_block(vellix_parser *p, vellix_node *parent, vellix_node *b,
                                     int32_t start_column) {
  b->flags |= VELLIX_NODE_FLAG_OPEN;
  set_positions(b, {p->line_no, start_column, p->line_no, 0});
  append_child_unchecked(parent, b);
  // The parent now leads to the container of this line, so its last line is
  // not blank.
  clear_flag(parent, VELLIX_NODE_FLAG_LAST_LINE_BLANK);
  return b;
}

// add_block for a type known where it is called: the short path opens a
// block on most lines it takes, and with the type fixed the carving and the
// layout lookups fold away.
template <int Type>
vellix_node *add_block_of(vellix_parser *p, vellix_node *parent, int32_t start_column) {
  while (!can_hold(parent, Type)) parent = close_block(p, parent);
  vellix_node *b = pool_block_fast<Type>(&p->pool, Type);
  if (b == nullptr) b = pool_node(&p->pool, Type);
  return attach_new_block(p, parent, b, start_column);
}

// Copies the line into line_buf, always ending it with LF: the scanners and
// advance rely on that LF and on the terminator after it.
vellix_slice begin_line(vellix_parser *p, const unsigned char *bytes, int32_t len) {
  vellix_strbuf *buf = &p->line_buf;
  if (p->options & VELLIX_OPT_CHECK_UTF8) {
    utf8_check(buf, bytes, len);
    if (buf->size == 0 || !is_line_end(buf->ptr[buf->size - 1]))
      vellix_strbuf_append_byte(buf, '\n');
  } else {
    strbuf_room(buf, len + 1);
    if (len > 0) std::memcpy(buf->ptr + buf->size, bytes, static_cast<size_t>(len));
    buf->size += len;
    if (buf->size == 0 || !is_line_end(buf->ptr[buf->size - 1])) buf->ptr[buf->size++] = '\n';
    buf->ptr[buf->size] = 0;
  }
  p->pos = p->col = p->first_nonblank = p->first_nonblank_col = 0;
  p->no_break_before = p->indent = 0;
  p->line_blank = p->tab_partly_used = false;
  p->line_no++;
  VELLIX_ASSERT(buf->size > 0 && is_line_end(buf->ptr[buf->size - 1]) && buf->ptr[buf->size] == 0);
  return {buf->ptr, buf->size};
}

// Whether the open block continues on this line; consumes its markers if so.
// Returns -1 when the line is a closing fence of the block.
int continues(vellix_parser *p, vellix_slice line, vellix_node *b) {
  find_first_nonblank(p, line);
  switch (b->type) {
    case VELLIX_NODE_BLOCK_QUOTE:
      if (p->indent > 3 || line.data[p->first_nonblank] != '>') return 0;
      advance(p, line, p->indent + 1, true);
      if (is_space_or_tab(line.data[p->pos])) advance(p, line, 1, true);
      return 1;
    case VELLIX_NODE_ITEM: {
      int32_t width = item_columns(b);
      if (p->indent >= width) {
        advance(p, line, width, true);
      } else if (p->line_blank && first_child(b)) {
        advance(p, line, p->first_nonblank - p->pos, false);
      } else {
        return 0;
      }
      return 1;
    }
    case VELLIX_NODE_CODE_BLOCK:
      if (attrs(b).code.fenced) {
        const vellix_code_data &code = attrs(b).code;
        if (p->indent <= 3 && line.data[p->first_nonblank] == code.fence_char) {
          int32_t m = match_at(match_fence_close, line, p->first_nonblank);
          if (m >= code.fence_length) {
            advance(p, line, m, false);
            return -1;
          }
        }
        for (int32_t i = code.fence_offset; i > 0 && is_space_or_tab(line.data[p->pos]); i--)
          advance(p, line, 1, true);
        return 1;
      }
      if (p->indent >= 4) {
        advance(p, line, 4, true);
      } else if (p->line_blank) {
        advance(p, line, p->first_nonblank - p->pos, false);
      } else {
        return 0;
      }
      return 1;
    case VELLIX_NODE_HTML_BLOCK:
      return attrs(b).html_block_kind <= 5 || !p->line_blank;
    case VELLIX_NODE_PARAGRAPH:
    case VELLIX_NODE_TABLE:
      return !p->line_blank;
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
      if (p->indent >= DEFINITION_COLUMNS)
        advance(p, line, DEFINITION_COLUMNS, true);
      else if (p->line_blank)
        advance(p, line, p->first_nonblank - p->pos, false);
      else
        return 0;
      return 1;
    case VELLIX_NODE_HEADING:
      return 0;
    default:
      return 1;
  }
}

// Cuts an ATX heading's closing run of '#' (and trailing whitespace) off the
// line. A run counts only after a space or tab: "# foo#" keeps its '#'.
void chop_closing_sequence(vellix_slice *line) {
  int32_t n = line->len;
  while (n > 0 && ascii_is_space(line->data[n - 1])) n--;
  int32_t k = n;
  while (k > 0 && line->data[k - 1] == '#') k--;
  if (k < n && k > 0 && is_space_or_tab(line->data[k - 1])) {
    n = k - 1;
    while (n > 0 && ascii_is_space(line->data[n - 1])) n--;
  }
  line->len = n;
}

// Marks blank-line endings for the list tightness test. Ancestors of the
// container are cleared as they are passed (while matching and as blocks are
// added), so no walk up the tree is needed here.
void note_blank_line(vellix_parser *p, vellix_node *container) {
  if (p->line_blank && last_child(container))
    last_child(container)->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
  int t = container->type;
  bool keeps_no_blank = t == VELLIX_NODE_BLOCK_QUOTE || t == VELLIX_NODE_HEADING ||
                        t == VELLIX_NODE_THEMATIC_BREAK ||
                        (t == VELLIX_NODE_CODE_BLOCK && attrs(container).code.fenced) ||
                        (t == VELLIX_NODE_ITEM && first_child(container) == nullptr &&
                         container == p->newest_item && p->newest_item_line == p->line_no);
  if (p->line_blank && !keeps_no_blank)
    container->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
  else
    clear_flag(container, VELLIX_NODE_FLAG_LAST_LINE_BLANK);
}

// The line that ends an HTML block is the block's last line; closing rules
// meant for blocks closed by a later line would end it one line early (on
// line 0 for a block of one line).
void end_on_this_line(vellix_parser *p, vellix_node *block) {
  int32_t n = p->line_buf.size;
  if (n > 0 && p->line_buf.ptr[n - 1] == '\n') n--;
  if (n > 0 && p->line_buf.ptr[n - 1] == '\r') n--;
  set_end_line(block, p->line_no);
  set_end_column(block, n);
}

// Gives the rest of the line to the container, closing what did not continue.
void add_text(vellix_parser *p, vellix_slice *linep, vellix_node *container,
              vellix_node *last_matched, bool started) {
  vellix_slice &line = *linep;
  find_first_nonblank(p, line);
  note_blank_line(p, container);

  // A lazy continuation line: the paragraph goes on inside containers that
  // did not match.
  if (!started && p->current_block != container && !p->line_blank &&
      p->current_block->type == VELLIX_NODE_PARAGRAPH) {
    add_line(p, line);
    return;
  }
  while (p->current_block != last_matched) p->current_block = close_block(p, p->current_block);

  switch (container->type) {
    case VELLIX_NODE_CODE_BLOCK:
      add_line(p, line);
      break;
    case VELLIX_NODE_HTML_BLOCK: {
      add_line(p, line);
      int32_t kind = attrs(container).html_block_kind;
      if (kind >= 1 && kind <= 5 &&
          match_at(html_block_end_by_kind[kind], line, p->first_nonblank) > 0) {
        vellix_node *html = container;
        container = close_block(p, html);
        end_on_this_line(p, html);
      }
      break;
    }
    case VELLIX_NODE_TABLE:
      // The line that opened the table was its delimiter row.
      if (!started) add_table_row(p, container, line);
      break;
    default:
      if (p->line_blank) break;
      if (container->type == VELLIX_NODE_HEADING && !attrs(container).heading.setext)
        chop_closing_sequence(&line);
      if (container->type != VELLIX_NODE_PARAGRAPH && container->type != VELLIX_NODE_HEADING)
        container = add_block(p, container, VELLIX_NODE_PARAGRAPH, p->first_nonblank + 1);
      advance(p, line, p->first_nonblank - p->pos, false);
      add_line(p, line);
      break;
  }
  p->current_block = container;
}

// Walks the open blocks from the document down while they continue; returns
// the last one that did, or NULL when the line closed a fenced code block
// (the rest of such a line belongs to nothing). Ancestors of the returned
// container are cleared of the blank-line flag on the way down. *simple
// tells whether the chain holds only lists, items with children and a leaf.
vellix_node *match_open_blocks(vellix_parser *p, vellix_slice line, bool *all_matched,
                               bool *simple) {
  vellix_node *container = p->document;
  int32_t columns = 0;
  *all_matched = true;
  *simple = true;
  for (vellix_node *child = last_child(container); child && has_flag(child, VELLIX_NODE_FLAG_OPEN);
       child = last_child(child)) {
    int r = continues(p, line, child);
    if (r < 0) {
      p->current_block = close_block(p, child);
      return nullptr;
    }
    if (r == 0) {
      *all_matched = false;
      break;
    }
    if (child->type == VELLIX_NODE_ITEM) {
      columns += item_columns(child);
      if (!first_child(child)) *simple = false;
    } else if (child->type == VELLIX_NODE_FOOTNOTE_DEFINITION) {
      columns += DEFINITION_COLUMNS;
    } else if (child->type == VELLIX_NODE_BLOCK_QUOTE || child->type == VELLIX_NODE_PARAGRAPH ||
               child->type == VELLIX_NODE_CUSTOM_BLOCK) {
      *simple = false;
    }
    clear_flag(container, VELLIX_NODE_FLAG_LAST_LINE_BLANK);
    container = child;
  }
  p->chain_item_columns = columns;
  return container;
}

inline bool only_spaces_and_tabs(const unsigned char *bytes, int32_t len) {
  for (int32_t i = 0; i < len; i++)
    if (!is_space_or_tab(bytes[i])) return false;
  return true;
}

// A blank line when blank_shortcut holds: every item on the chain continues
// (it has a child; a footnote definition always does), so the walk would
// end at current_block again and only the columns it consumed matter. Those
// are the content columns of the items and definitions added up, or the
// whole blank run when that is shorter. Nothing opens or closes and the
// blank-line flags are already as this line would set them.
void take_blank_line(vellix_parser *p, const unsigned char *bytes, int32_t len) {
  vellix_node *leaf = p->current_block;
  if (leaf->type != VELLIX_NODE_CODE_BLOCK && leaf->type != VELLIX_NODE_HTML_BLOCK) {
    p->line_no++;
    p->last_line_len = len;
    return;
  }
  vellix_slice line = begin_line(p, bytes, len);
  find_first_nonblank(p, line);
  if (p->chain_item_columns <= p->first_nonblank_col)
    advance(p, line, p->chain_item_columns, true);
  else
    advance(p, line, p->first_nonblank - p->pos, false);
  continues(p, line, leaf);
  add_line(p, line);
  p->last_line_len = len;
  vellix_strbuf_clear(&p->line_buf);
}

// The commonest lines of all continue every open container and add text to
// the paragraph or fenced code block at the bottom of the chain (prose under
// the document, long item paragraphs, code in a list), start the next item
// of a list, end a paragraph or heading with a blank line, or begin a
// paragraph after one. Such lines are taken here, without the walk and
// without first copying them. The walk is what this path must agree with
// exactly; every line checked for UTF-8 takes the walk, which is how the
// tests compare the two.
//
// describe_chain sums the chain up once for all the lines that follow, until
// a line changes it: consecutive items and footnote definitions need nothing
// but enough indentation, so they merge into one count of columns; a block
// quote needs its marker. chain_leaf says what the chain ends in, the
// current block. Below a leaf block no block on the chain has its blank-line
// flag set (only a blank line sets one, and it closes the leaf or, in fenced
// code, clears the flags again), so lines that continue it only do what the
// walk does if they write nothing to the chain. Below a container the flags
// are cleared as the walk would.

constexpr int32_t QUOTE_STEP = -1;

chain_leaf_kind kind_of_leaf(const vellix_node *leaf) {
  switch (leaf->type) {
    case VELLIX_NODE_PARAGRAPH:
      return CHAIN_PARAGRAPH;
    case VELLIX_NODE_CODE_BLOCK:
      return attrs(leaf).code.fenced ? CHAIN_FENCED : CHAIN_INDENTED;
    case VELLIX_NODE_HEADING:
      return attrs(leaf).heading.setext ? CHAIN_SETEXT : CHAIN_HEADING;
    case VELLIX_NODE_HTML_BLOCK:
      return attrs(leaf).html_block_kind > 5 ? CHAIN_HTML : CHAIN_RAW_HTML;
    case VELLIX_NODE_THEMATIC_BREAK:
      return CHAIN_BREAK;
    case VELLIX_NODE_DOCUMENT:
    case VELLIX_NODE_ITEM:
    case VELLIX_NODE_BLOCK_QUOTE:
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
      return CHAIN_CONTAINER;
    default:
      return CHAIN_WALK;
  }
}

void describe_chain(vellix_parser *p) {
  p->chain_known = true;
  p->chain_leaf = CHAIN_WALK;
  p->chain_step_count = 0;
  p->chain_item_columns_last = 0;
  p->chain_has_quote = false;
  vellix_node *leaf = p->current_block;
  chain_leaf_kind kind = kind_of_leaf(leaf);
  if (kind == CHAIN_WALK) return;
  bool flags_allowed = kind == CHAIN_CONTAINER;
  vellix_node *n = p->document;
  int32_t columns = 0;
  auto push = [p](int32_t step) {
    if (p->chain_step_count == MAX_CHAIN_STEPS) return false;
    p->chain_steps[p->chain_step_count++] = step;
    return true;
  };
  if (!flags_allowed && has_flag(n, VELLIX_NODE_FLAG_LAST_LINE_BLANK)) return;
  for (vellix_node *child = last_child(n); child && has_flag(child, VELLIX_NODE_FLAG_OPEN);
       child = last_child(child)) {
    n = child;
    if (!flags_allowed && has_flag(n, VELLIX_NODE_FLAG_LAST_LINE_BLANK)) return;
    if (n->type == VELLIX_NODE_ITEM) {
      columns += item_columns(n);
    } else if (n->type == VELLIX_NODE_FOOTNOTE_DEFINITION) {
      columns += DEFINITION_COLUMNS;
    } else if (n->type == VELLIX_NODE_BLOCK_QUOTE) {
      if (columns > 0 && !push(columns)) return;
      if (!push(QUOTE_STEP)) return;
      p->chain_has_quote = true;
      columns = 0;
    } else if (n->type != VELLIX_NODE_LIST) {
      break;
    }
  }
  if (columns > 0 && !push(columns)) return;
  if (n != leaf) return;
  p->chain_leaf = kind;
  if (kind == CHAIN_PARAGRAPH && leaf->parent->type == VELLIX_NODE_ITEM)
    p->chain_item_columns_last = item_columns(leaf->parent);
}

// Appends the bytes and an LF to the leaf's text with one check for room.
inline void put_text_line(vellix_parser *p, const unsigned char *bytes, int32_t n) {
  vellix_strbuf *text = leaf_room(p, n + 1);
  if (n > 0) std::memcpy(text->ptr + text->size, bytes, static_cast<size_t>(n));
  text->size += n;
  text->ptr[text->size++] = '\n';
  text->ptr[text->size] = 0;
}

// A paragraph's line, n bytes and then an LF. When the input outlives the
// parse and the line stands in it followed by its LF, right after the
// paragraph's text so far or as its first line, the text borrows the input
// instead of copying it (see text_scratch).
inline void put_paragraph_line(vellix_parser *p, const unsigned char *bytes, int32_t n) {
  vellix_strbuf *text = &p->leaf_text;
  const unsigned char *end = bytes + n;
  if (in_whole_input(p, bytes) && in_whole_input(p, end) && *end == '\n') {
    if (text->size == 0) {
      scratch_borrow(&p->scratch, text, bytes, n + 1);
      return;
    }
    if (borrowed_text_may_grow(text, bytes, n)) {
      text->size += n + 1;
      return;
    }
  }
  put_text_line(p, bytes, n);
}

// The walk's way through leading whitespace, on a line not yet copied: the
// end of the bytes is where the copy would have its LF.
struct raw_cursor {
  const unsigned char *bytes;
  int32_t len;
  int32_t pos = 0;
  int32_t col = 0;
  bool tab_partly_used = false;
  int32_t nonblank = 0;
  int32_t nonblank_col = 0;

  void find_nonblank() {
    int32_t i = pos, c = col;
    for (; i < len; i++) {
      if (bytes[i] == ' ')
        c++;
      else if (bytes[i] == '\t')
        c += 4 - (c & 3);
      else
        break;
    }
    nonblank = i;
    nonblank_col = c;
  }
  int32_t indent() const { return nonblank_col - col; }
  // As advance by columns, over whitespace the caller knows is there.
  void advance_columns(int32_t count) {
    while (count > 0) {
      if (bytes[pos] == '\t') {
        int32_t w = 4 - (col & 3);
        tab_partly_used = count < w;
        int32_t n = count < w ? count : w;
        col += n;
        if (count >= w) pos++;
        count -= n;
      } else {
        pos++;
        col++;
        tab_partly_used = false;
        count--;
      }
    }
  }
  // What a fenced block's line loses of its indentation: up to as many
  // columns as the fence had, a column at a time, as the walk does.
  void take_fence_offset(int32_t offset) {
    for (; offset > 0 && pos < len && is_space_or_tab(bytes[pos]); offset--) advance_columns(1);
  }
  // The rest of the line, and its LF, as the walk adds it to a leaf's text:
  // a tab partly used gives its remaining columns as spaces.
  void put_rest(vellix_parser *p) {
    if (tab_partly_used) {
      pos++;
      strbuf_put(leaf_room(p, 4), spaces, 4 - (col & 3));
    }
    put_text_line(p, bytes + pos, len - pos);
  }
  // A block quote's marker and the one column after it that belongs to it.
  bool take_quote_marker() {
    if (indent() > 3 || nonblank == len || bytes[nonblank] != '>') return false;
    advance_columns(indent());
    pos++;
    col++;
    tab_partly_used = false;
    if (pos < len && is_space_or_tab(bytes[pos])) advance_columns(1);
    return true;
  }
};

// A list marker at the cursor's first nonblank byte, indented less than
// four columns, that the short path can take: a bullet, or up to nine
// digits and '.' or ')', then one to four spaces and text that starts no
// block (which also rules out a thematic break of the bullet's byte).
// Markers with tabs after them, empty items and items that begin with code
// or another block are the walk's. Sets data but its marker offset, and
// the byte where the item's text begins.
bool read_item_marker(const raw_cursor &c, int options, vellix_list_data *data, int32_t *text_at) {
  int32_t at = c.nonblank;
  const unsigned char *bytes = c.bytes;
  int32_t len = c.len;
  if (c.indent() > 3 || at == len) return false;
  *data = vellix_list_data{};
  int32_t q = at;
  unsigned char b = bytes[at];
  if (b == '-' || b == '*' || b == '+') {
    q = at + 1;
    data->list_type = VELLIX_LIST_BULLET;
    data->bullet_char = b;
  } else {
    int32_t start = 0;
    while (q < len && q - at < MAX_LIST_DIGITS && ascii_is_digit(bytes[q]))
      start = start * 10 + (bytes[q++] - '0');
    if (q == at || q == len) return false;
    uint8_t delim = bytes[q] == '.'   ? VELLIX_DELIM_PERIOD
                    : bytes[q] == ')' ? VELLIX_DELIM_PAREN
                                      : VELLIX_DELIM_NONE;
    if (delim == VELLIX_DELIM_NONE) return false;
    q++;
    data->list_type = VELLIX_LIST_ORDERED;
    data->list_start = start;
    data->list_delim = delim;
  }
  int32_t text = q;
  while (text < len && text - q < 5 && bytes[text] == ' ') text++;
  int32_t spaces_after = text - q;
  if (spaces_after < 1 || spaces_after > 4 || text == len) return false;
  if (bytes[text] == '\t' || may_start_block(bytes, text, len, false, options)) return false;
  data->marker_width = q - at + spaces_after;
  *text_at = text;
  return true;
}

inline bool same_list_kind(const vellix_list_data &a, const vellix_list_data &b) {
  return a.list_type == b.list_type && a.list_delim == b.list_delim &&
         a.bullet_char == b.bullet_char;
}

// Opens an item for the marker read_item_marker took, in list, and its
// paragraph with the rest of the line; data has its marker offset and
// line_no already counts the line.
void open_item_with_text(vellix_parser *p, vellix_node *list, const raw_cursor &c,
                         const vellix_list_data &data, int32_t text) {
  vellix_node *item = add_block_of<VELLIX_NODE_ITEM>(p, list, c.nonblank + 1);
  attrs(item).list = data;
  p->current_block = add_block_of<VELLIX_NODE_PARAGRAPH>(p, item, text + 1);
  put_paragraph_line(p, c.bytes + text, c.len - text);
  p->last_line_len = c.len;
}

// The next item of the list the open paragraph's item is in, on a line
// every container above that item continues: "- one" after "- zero", the
// commonest line of changelogs. The cursor stands where the item's own
// columns begin and the line has fewer of them than the item needs. Taken
// here are markers of the list's own kind (read_item_marker); the walk
// takes the rest. The paragraph and its item close as if the line had not
// been read yet, which is how the walk ends them on the previous line.
bool take_next_item(vellix_parser *p, raw_cursor &c) {
  vellix_node *para = p->current_block;
  vellix_node *item = para->parent;
  vellix_node *list = item->parent;
  c.find_nonblank();
  vellix_list_data data;
  int32_t text;
  if (!read_item_marker(c, p->options, &data, &text)) return false;
  if (!same_list_kind(data, attrs(list).list)) return false;
  close_block(p, para);
  close_block(p, item);
  p->line_no++;
  data.marker_offset = c.indent();
  open_item_with_text(p, list, c, data, text);
  // The chain is the same but for the item's columns.
  int32_t columns = item_columns(p->current_block->parent);
  p->chain_steps[p->chain_step_count - 1] += columns - p->chain_item_columns_last;
  p->chain_item_columns_last = columns;
  return true;
}

// On a blank line, the columns a container or indented code takes: as many
// as it needs, or the whole blank run when that is shorter.
inline void take_blank_code_columns(raw_cursor &c, int32_t columns) {
  if (c.indent() >= columns) {
    c.advance_columns(columns);
  } else {
    c.pos = c.nonblank;
    c.col = c.nonblank_col;
    c.tab_partly_used = false;
  }
}

// A blank line in indented code under items and footnote definitions: as
// in fenced code, less up to four more columns; the block ends blank, so
// the chain must be described again. Out of line, as take_new_quote.
[[gnu::noinline]] void take_blank_in_indented_code(vellix_parser *p, raw_cursor &c) {
  int32_t columns = p->chain_step_count > 0 ? p->chain_steps[0] : 0;
  take_blank_code_columns(c, columns);
  c.find_nonblank();
  take_blank_code_columns(c, 4);
  c.put_rest(p);
  p->current_block->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
  p->blank_shortcut = true;
  p->chain_item_columns = columns;
  p->chain_known = false;
}

// A blank line after a setext heading under items and footnote
// definitions: as after an ATX heading, but the walk ends a setext heading
// on the line that closes it. Out of line, as take_new_quote.
[[gnu::noinline]] void take_blank_after_setext(vellix_parser *p, const raw_cursor &c) {
  vellix_node *heading = p->current_block;
  vellix_node *container = heading->parent;
  heading->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
  container->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
  close_block(p, heading);
  set_end_line(heading, p->line_no + 1);
  set_end_column(heading, c.len);
  p->current_block = container;
  p->chain_leaf = CHAIN_CONTAINER;
  p->chain_item_columns_last = 0;
}

// A blank line ends the leaf at the bottom of the chain, which the walk
// marks as ending blank with its container.
void end_leaf_before_blank(vellix_parser *p) {
  vellix_node *leaf = p->current_block;
  vellix_node *container = leaf->parent;
  leaf->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
  container->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
  close_block(p, leaf);
  p->current_block = container;
  // The chain is the same less its leaf, which took no step: described
  // again it would end in the container, with the same steps.
  VELLIX_ASSERT(kind_of_leaf(container) == CHAIN_CONTAINER);
  p->chain_leaf = CHAIN_CONTAINER;
  p->chain_item_columns_last = 0;
}

// A blank line under items and footnote definitions (a quote would end):
// it ends the paragraph or heading, as the walk does after marking the leaf
// and its container as ending blank, or adds a line to fenced code less the
// columns the chain takes, after which later blank lines take the blank-line
// shortcut.
bool take_blank_in_chain(vellix_parser *p, raw_cursor &c) {
  if (p->chain_has_quote) return false;
  vellix_node *leaf = p->current_block;
  if (p->chain_leaf == CHAIN_FENCED) {
    int32_t columns = p->chain_step_count > 0 ? p->chain_steps[0] : 0;
    if (c.indent() >= columns) {
      c.advance_columns(columns);
    } else {
      c.pos = c.nonblank;
      c.col = c.nonblank_col;
    }
    c.take_fence_offset(attrs(leaf).code.fence_offset);
    c.put_rest(p);
    p->blank_shortcut = true;
    p->chain_item_columns = columns;
  } else if (p->chain_leaf == CHAIN_INDENTED) {
    take_blank_in_indented_code(p, c);
  } else if (p->chain_leaf == CHAIN_SETEXT) {
    take_blank_after_setext(p, c);
  } else if (p->chain_leaf == CHAIN_PARAGRAPH || p->chain_leaf == CHAIN_HEADING ||
             p->chain_leaf == CHAIN_HTML) {
    // An HTML block that a blank line ends does not continue on it, just
    // as a paragraph does not.
    end_leaf_before_blank(p);
  } else if (p->chain_leaf == CHAIN_CONTAINER) {
    // Every item on the chain continues while it has a child; the walk
    // then marks the container and its last child as ending blank, and
    // later blank lines may take the shortcut.
    vellix_node *container = leaf;
    if (container->type == VELLIX_NODE_ITEM && !first_child(container)) return false;
    if (vellix_node *last = last_child(container)) last->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
    container->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
    p->blank_shortcut = true;
    p->chain_item_columns = p->chain_step_count > 0 ? p->chain_steps[0] : 0;
  } else if (p->chain_leaf != CHAIN_BREAK) {
    // A thematic break continues on a blank line, which it takes into its
    // end position when it closes; nothing on the chain has a flag to set.
    return false;
  }
  p->line_no++;
  p->last_line_len = c.len;
  return true;
}

// The walk clears every blank-line flag on the chain on a line that opens
// a block in the container at its bottom.
void clear_chain_flags(vellix_parser *p) {
  for (vellix_node *n = p->document;; n = last_child(n)) {
    clear_flag(n, VELLIX_NODE_FLAG_LAST_LINE_BLANK);
    if (n == p->current_block) break;
  }
}

// Where the text of an ATX heading at the cursor's first nonblank byte
// begins, or -1 when the line is no such heading or its text is empty.
int32_t atx_heading_text(const raw_cursor &c, int32_t *level) {
  const unsigned char *bytes = c.bytes;
  int32_t at = c.nonblank, len = c.len;
  int32_t n = 0;
  while (at + n < len && bytes[at + n] == '#' && n < 7) n++;
  if (n == 0 || n > 6 || at + n == len || !is_space_or_tab(bytes[at + n])) return -1;
  int32_t text = at + n;
  while (text < len && is_space_or_tab(bytes[text])) text++;
  if (text == len) return -1;
  *level = n;
  return text;
}

// An ATX heading with text opening in the container at the bottom of the
// chain. Its text is the rest of the line without the closing run of '#',
// with no LF, and the line's length counts without that run too.
bool take_new_heading(vellix_parser *p, raw_cursor &c) {
  int32_t level;
  int32_t text = atx_heading_text(c, &level);
  if (text < 0) return false;
  int32_t at = c.nonblank;
  vellix_slice line = {const_cast<unsigned char *>(c.bytes), c.len};
  chop_closing_sequence(&line);
  clear_chain_flags(p);
  p->line_no++;
  vellix_node *h = add_block_of<VELLIX_NODE_HEADING>(p, p->current_block, at + 1);
  attrs(h).heading.heading_level = static_cast<uint8_t>(level);
  attrs(h).heading.setext = 0;
  set_content_offset(h, text - at);
  strbuf_put(leaf_room(p, line.len - text), c.bytes + text, line.len - text);
  p->current_block = h;
  p->last_line_len = line.len;
  p->chain_leaf = CHAIN_HEADING;
  p->chain_item_columns_last = 0;
  return true;
}

// Whether the HTML block's terminator is on the line whose text, from
// `from` on, ends the block's text: there the line ends as the walk's copy
// of it does, and the blanks before it hold no terminator.
bool html_block_ends_here(const vellix_strbuf *text, int32_t from, int32_t kind) {
  return match_at(html_block_end_by_kind[kind], {text->ptr, text->size}, from) > 0;
}

// The HTML block at the bottom of the chain ends with this line, whose
// length is its end column.
void end_html_block(vellix_parser *p, int32_t len) {
  vellix_node *html = p->current_block;
  p->current_block = close_block(p, html);
  set_end_line(html, p->line_no);
  set_end_column(html, len);
  // The chain is the same less its leaf, which took no step.
  p->chain_leaf = CHAIN_CONTAINER;
  p->chain_item_columns_last = 0;
}

// A fenced code block or an HTML block starting at the cursor's first
// nonblank byte: the fence's run length, or the HTML block's kind; 0 for
// neither. The recognisers read the line as the walk copies it, so the line
// goes to the end of leaf_text for the look and comes out again. Kind 7
// cannot interrupt a paragraph, nor start a lazy line.
struct leaf_start {
  bool fence;
  int32_t value;
};
leaf_start recognise_leaf(vellix_parser *p, const raw_cursor &c, bool no_kind_7) {
  vellix_strbuf *text = &p->leaf_text;
  int32_t from = text->size;
  unsigned char b = c.bytes[c.nonblank];
  leaf_start found = {b != '<', 0};
  if (found.fence) {
    put_text_line(p, c.bytes + c.nonblank, c.len - c.nonblank);
    found.value = match_at(match_fence_open, {text->ptr, text->size}, from);
  } else {
    raw_cursor probe = c;
    probe.put_rest(p);
    int32_t at = from;
    while (is_space_or_tab(text->ptr[at])) at++;
    vellix_slice copy = {text->ptr, text->size};
    found.value = match_at(match_html_block_start, copy, at);
    if (found.value == 0 && !no_kind_7) found.value = match_at(match_html_block_start_7, copy, at);
  }
  vellix_strbuf_truncate(text, from);
  return found;
}

// Opens the leaf recognise_leaf found in the container at the bottom of
// the chain, whose leaf_text is empty. A fence keeps only the text after
// its run, for its info string; an HTML block keeps the whole line,
// leading spaces too, and may end on it.
void open_leaf(vellix_parser *p, const raw_cursor &c, leaf_start start) {
  vellix_strbuf *text = &p->leaf_text;
  vellix_node *container = p->current_block;
  clear_chain_flags(p);
  p->line_no++;
  if (start.fence) {
    int32_t m = start.value;
    unsigned char b = c.bytes[c.nonblank];
    vellix_node *code = add_block(p, container, VELLIX_NODE_CODE_BLOCK, c.nonblank + 1);
    vellix_code_data &fence = attrs(code).code;
    fence.fenced = 1;
    fence.fence_char = b;
    fence.fence_length = static_cast<uint8_t>(m < MAX_FENCE_LENGTH ? m : MAX_FENCE_LENGTH);
    fence.fence_offset = static_cast<uint8_t>(c.nonblank - c.pos);
    fence.fence_info = nullptr;
    put_text_line(p, c.bytes + c.nonblank + m, c.len - c.nonblank - m);
    p->current_block = code;
    p->chain_leaf = CHAIN_FENCED;
  } else {
    int32_t kind = start.value;
    vellix_node *html = add_block(p, container, VELLIX_NODE_HTML_BLOCK, c.nonblank + 1);
    attrs(html).html_block_kind = kind;
    p->current_block = html;
    p->chain_leaf = kind > 5 ? CHAIN_HTML : CHAIN_RAW_HTML;
    int32_t from = text->size;
    raw_cursor copy = c;
    copy.put_rest(p);
    if (kind <= 5 && html_block_ends_here(text, from, kind)) end_html_block(p, c.len);
  }
  // The chain leads to the container as it did, the flags on it cleared,
  // and the leaf takes no step of its own.
  p->chain_item_columns_last = 0;
  p->last_line_len = c.len;
}

bool take_new_leaf(vellix_parser *p, raw_cursor &c) {
  if (p->leaf_text.size != 0) return false;
  leaf_start start = recognise_leaf(p, c, false);
  if (start.value == 0) return false;
  open_leaf(p, c, start);
  return true;
}

inline bool may_be_item_marker(unsigned char b) {
  return b == '-' || b == '*' || b == '+' || ascii_is_digit(b);
}

// The chain that led to the container of a new list now goes on through
// the list and its item to the item's paragraph: as describe_chain would
// find it, the item's columns join the last step unless that is a quote's.
void chain_add_item(vellix_parser *p, const vellix_node *item) {
  int32_t columns = item_columns(item);
  int32_t last = p->chain_step_count - 1;
  if (last >= 0 && p->chain_steps[last] != QUOTE_STEP) {
    p->chain_steps[last] += columns;
  } else if (p->chain_step_count < MAX_CHAIN_STEPS) {
    p->chain_steps[p->chain_step_count++] = columns;
  } else {
    p->chain_leaf = CHAIN_WALK;
    return;
  }
  p->chain_leaf = CHAIN_PARAGRAPH;
  p->chain_item_columns_last = columns;
}

// A list opening in the container at the bottom of the chain, its first
// item holding a paragraph: the container takes the list and the list the
// item, as the walk adds them.
void open_list_with_item(vellix_parser *p, vellix_node *container, const raw_cursor &c,
                         vellix_list_data data, int32_t text) {
  p->current_block = container;
  clear_chain_flags(p);
  p->line_no++;
  data.marker_offset = c.indent();
  vellix_node *list = add_block_of<VELLIX_NODE_LIST>(p, container, c.nonblank + 1);
  attrs(list).list = data;
  open_item_with_text(p, list, c, data, text);
  chain_add_item(p, p->current_block->parent);
}

// A paragraph opening in the container at the bottom of the chain, on a
// line that starts no block there.
void open_paragraph(vellix_parser *p, raw_cursor &c) {
  vellix_node *container = p->current_block;
  clear_chain_flags(p);
  p->line_no++;
  p->current_block = add_block_of<VELLIX_NODE_PARAGRAPH>(p, container, c.nonblank + 1);
  put_paragraph_line(p, c.bytes + c.nonblank, c.len - c.nonblank);
  p->last_line_len = c.len;
  p->chain_leaf = CHAIN_PARAGRAPH;
  p->chain_item_columns_last = container->type == VELLIX_NODE_ITEM ? item_columns(container) : 0;
}

// A block quote opening in the container at the bottom of the chain, its
// first line a paragraph: text after the marker that starts no block there.
// The walk clears the chain's flags as it adds the quote. Kept out of line:
// inlined, it made every line that the short path takes dearer.
[[gnu::noinline]] bool take_new_quote(vellix_parser *p, const raw_cursor &c) {
  raw_cursor q = c;
  if (!q.take_quote_marker()) return false;
  q.find_nonblank();
  if (q.nonblank == q.len || q.indent() >= 4 ||
      may_start_block(q.bytes, q.nonblank, q.len, false, p->options))
    return false;
  vellix_node *container = p->current_block;
  clear_chain_flags(p);
  p->line_no++;
  vellix_node *quote = add_block_of<VELLIX_NODE_BLOCK_QUOTE>(p, container, c.nonblank + 1);
  p->current_block = add_block_of<VELLIX_NODE_PARAGRAPH>(p, quote, q.nonblank + 1);
  put_paragraph_line(p, q.bytes + q.nonblank, q.len - q.nonblank);
  p->last_line_len = c.len;
  p->chain_known = false;
  return true;
}

// Indented code opening in the container at the bottom of the chain: the
// line less its first four columns.
[[gnu::noinline]] bool take_new_indented_code(vellix_parser *p, raw_cursor &c) {
  if (p->leaf_text.size != 0) return false;
  vellix_node *container = p->current_block;
  clear_chain_flags(p);
  p->line_no++;
  c.advance_columns(4);
  p->current_block = add_block_of<VELLIX_NODE_CODE_BLOCK>(p, container, c.pos + 1);
  c.put_rest(p);
  p->last_line_len = c.len;
  p->chain_known = false;
  return true;
}

// A thematic break opening in the container at the bottom of the chain:
// three or more of its byte and nothing else but spaces and tabs. It stays
// the current block, as in the walk, until a line that is not blank closes
// it (take_after_break).
[[gnu::noinline]] bool take_new_break(vellix_parser *p, const raw_cursor &c) {
  unsigned char b = c.bytes[c.nonblank];
  int32_t count = 0;
  for (int32_t i = c.nonblank; i < c.len; i++) {
    if (c.bytes[i] == b)
      count++;
    else if (!is_space_or_tab(c.bytes[i]))
      return false;
  }
  if (count < 3) return false;
  vellix_node *container = p->current_block;
  clear_chain_flags(p);
  p->line_no++;
  p->current_block = add_block_of<VELLIX_NODE_THEMATIC_BREAK>(p, container, c.nonblank + 1);
  p->last_line_len = c.len;
  p->chain_leaf = CHAIN_BREAK;
  p->chain_item_columns_last = 0;
  return true;
}

// A paragraph, an ATX heading or a list opening in the container at the
// bottom of the chain, on a line that starts no other block.
bool take_new_block(vellix_parser *p, raw_cursor &c) {
  if (c.indent() >= 4) return take_new_indented_code(p, c);
  unsigned char b = c.bytes[c.nonblank];
  if (b == '#') return take_new_heading(p, c);
  if (b == '>') return take_new_quote(p, c);
  if ((b == '`' || b == '~' || b == '<') && take_new_leaf(p, c)) return true;
  // Nothing but an HTML block starts with '<'.
  if (b == '<' && p->leaf_text.size == 0) {
    open_paragraph(p, c);
    return true;
  }
  vellix_list_data data;
  int32_t text;
  if (may_be_item_marker(b) && read_item_marker(c, p->options, &data, &text)) {
    open_list_with_item(p, p->current_block, c, data, text);
    return true;
  }
  // No break is an item's marker and text here, since read_item_marker
  // refuses text that may start a block: lists, far commoner, go first.
  if ((b == '*' || b == '-' || b == '_') && take_new_break(p, c)) return true;
  if (may_start_block(c.bytes, c.nonblank, c.len, false, p->options)) return false;
  open_paragraph(p, c);
  return true;
}

// Closes the open blocks from the current one up to stop, which stays open.
void close_up_to(vellix_parser *p, vellix_node *stop) {
  while (p->current_block != stop) p->current_block = close_block(p, p->current_block);
}

// A line blank once the chain's first `quotes` quote markers are taken, on
// a chain that holds a quote and ends in a paragraph, an ATX heading or a
// container. The walk stops at the container above the next quote, or at
// the leaf's container: every item there has a child and continues, every
// definition continues, and a paragraph or heading does not. It then marks
// that container's last child as ending blank, and the container too unless
// it is a quote, clears the flags above it, and closes what is below it.
bool take_blank_below_quote(vellix_parser *p, const raw_cursor &c, int32_t quotes) {
  if (p->chain_leaf != CHAIN_PARAGRAPH && p->chain_leaf != CHAIN_HEADING &&
      p->chain_leaf != CHAIN_CONTAINER)
    return false;
  vellix_node *container = p->document;
  int32_t seen = 0;
  for (vellix_node *n = last_child(container); n && has_flag(n, VELLIX_NODE_FLAG_OPEN);
       n = last_child(n)) {
    if (n->type == VELLIX_NODE_BLOCK_QUOTE && seen++ == quotes) break;
    if (n->type == VELLIX_NODE_PARAGRAPH || n->type == VELLIX_NODE_HEADING) break;
    if (n->type == VELLIX_NODE_ITEM && !first_child(n)) return false;
    container = n;
  }
  for (vellix_node *n = p->document; n != container; n = last_child(n))
    clear_flag(n, VELLIX_NODE_FLAG_LAST_LINE_BLANK);
  if (vellix_node *last = last_child(container)) last->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
  if (container->type == VELLIX_NODE_BLOCK_QUOTE)
    clear_flag(container, VELLIX_NODE_FLAG_LAST_LINE_BLANK);
  else
    container->flags |= VELLIX_NODE_FLAG_LAST_LINE_BLANK;
  close_up_to(p, container);
  p->line_no++;
  p->last_line_len = c.len;
  p->chain_known = false;
  return true;
}

// What a line opens where it leaves a list or interrupts a paragraph, as
// far as the short path takes it there: an ATX heading, a fence or an HTML
// block (kind 7 only where no_kind_7 is false), or a list item. A '#' that
// opens no heading refuses the line, as nothing else taken there starts
// with it.
struct opening {
  enum kind_t : uint8_t { none, refused, heading, leaf, item } kind = none;
  leaf_start leaf_found = {false, 0};
  vellix_list_data data{};
  int32_t text = 0;
};

opening recognise_opening(vellix_parser *p, const raw_cursor &c, bool no_kind_7) {
  opening o;
  unsigned char b = c.bytes[c.nonblank];
  int32_t level;
  if (b == '#')
    o.kind = atx_heading_text(c, &level) < 0 ? opening::refused : opening::heading;
  else if (b == '`' || b == '~' || b == '<') {
    o.leaf_found = recognise_leaf(p, c, no_kind_7);
    if (o.leaf_found.value > 0) o.kind = opening::leaf;
  } else if (may_be_item_marker(b) && read_item_marker(c, p->options, &o.data, &o.text))
    o.kind = opening::item;
  return o;
}

// Opens what recognise_opening found (not none or refused) in container.
void open_recognised(vellix_parser *p, vellix_node *container, raw_cursor &c, const opening &o) {
  p->current_block = container;
  if (o.kind == opening::heading)
    take_new_heading(p, c);
  else if (o.kind == opening::leaf)
    open_leaf(p, c, o.leaf_found);
  else
    open_list_with_item(p, container, c, o.data, o.text);
}

// A line after which one or more of the items of a chain of lists and items
// (no quote, nothing else open) no longer continue: what follows a blank
// line at the end of an item. Taken here are the next item of the list it
// left, a new list, a paragraph and an ATX heading after the list; the walk
// takes the rest. Blocks close, and flags change, as in the walk: a heading
// or a list of another kind closes the list before the items in it, since
// adding it is what closes the list there; a paragraph comes after the
// close of everything below the list, whose flag the line clears first.
// Whether the open chain below `from` holds nothing but lists and items
// down to the current block (which, a paragraph, ends it when lazy).
bool only_items_below(const vellix_parser *p, vellix_node *from, bool lazy) {
  for (vellix_node *n = last_child(from); n && has_flag(n, VELLIX_NODE_FLAG_OPEN);
       n = last_child(n)) {
    if (n->type == VELLIX_NODE_LIST) continue;
    if (n == p->current_block && lazy) break;
    if (n->type != VELLIX_NODE_ITEM) return false;
  }
  return true;
}

bool take_line_leaving_items(vellix_parser *p, raw_cursor &c) {
  c = raw_cursor{c.bytes, c.len};
  c.find_nonblank();
  vellix_node *failed = nullptr;
  bool lazy = p->current_block->type == VELLIX_NODE_PARAGRAPH;
  for (vellix_node *n = last_child(p->document); n && has_flag(n, VELLIX_NODE_FLAG_OPEN);
       n = last_child(n)) {
    if (n->type == VELLIX_NODE_LIST) continue;
    if (n == p->current_block && lazy) break;
    if (n->type != VELLIX_NODE_ITEM) return false;
    int32_t columns = item_columns(n);
    if (c.indent() < columns) {
      failed = n;
      break;
    }
    c.advance_columns(columns);
    c.find_nonblank();
  }
  if (failed == nullptr || c.indent() >= 4) return false;
  vellix_node *list = failed->parent;
  opening o = recognise_opening(p, c, lazy);
  if (o.kind == opening::refused) return false;
  // The chain below the item that failed is looked at only for a line taken
  // here, which closes all of it: a lazy line, which the walk takes, must
  // not pay for the whole chain, or lazy lines under deep lists would cost
  // the square of their number.
  bool takes = o.kind != opening::none ||
               (!lazy && (c.bytes[c.nonblank] == '<' ||
                          !may_start_block(c.bytes, c.nonblank, c.len, false, p->options)));
  if (!takes || !only_items_below(p, failed, lazy)) return false;
  if (o.kind == opening::item && same_list_kind(o.data, attrs(list).list)) {
    close_up_to(p, list);
    clear_chain_flags(p);
    p->line_no++;
    o.data.marker_offset = c.indent();
    open_item_with_text(p, list, c, o.data, o.text);
  } else if (o.kind != opening::none) {
    close_block(p, list);
    close_up_to(p, list);
    open_recognised(p, list->parent, c, o);
  } else {
    // A paragraph: '<' got here opening no HTML block, and nothing else
    // starts with it.
    clear_flag(list, VELLIX_NODE_FLAG_LAST_LINE_BLANK);
    close_up_to(p, list);
    p->current_block = close_block(p, list);
    open_paragraph(p, c);
  }
  p->chain_known = false;
  return true;
}

// A block that interrupts the paragraph at the bottom of the chain on a line
// every block above it continues: an ATX heading with text, a fence, an
// HTML block of kinds 1 to 6, or a bullet or "1." item with text. Each
// closes the paragraph, as adding it does in the walk, and opens in the
// paragraph's container.
bool take_interrupting_block(vellix_parser *p, raw_cursor &c) {
  opening o = recognise_opening(p, c, true);
  if (o.kind == opening::none) {
    // Nothing but a fence starts with '`' or '~', and nothing but an HTML
    // block with '<': a line that opens neither goes on the paragraph.
    unsigned char b = c.bytes[c.nonblank];
    if (b != '`' && b != '~' && b != '<') return false;
    put_paragraph_line(p, c.bytes + c.nonblank, c.len - c.nonblank);
    p->line_no++;
    p->last_line_len = c.len;
    return true;
  }
  if (o.kind == opening::refused) return false;
  if (o.kind == opening::item && o.data.list_type == VELLIX_LIST_ORDERED && o.data.list_start != 1)
    return false;
  // Each opening sums the chain up again: the paragraph took no step.
  open_recognised(p, close_block(p, p->current_block), c, o);
  return true;
}

// The closing fence of the fenced block at the bottom of the chain: at least
// as long a run of its byte, and nothing after it but spaces and tabs. The
// block ends on this line, so its end is this line's length.
bool take_closing_fence(vellix_parser *p, raw_cursor &c) {
  vellix_node *code = p->current_block;
  const vellix_code_data &fence = attrs(code).code;
  int32_t i = c.nonblank;
  while (i < c.len && c.bytes[i] == fence.fence_char) i++;
  if (i - c.nonblank < fence.fence_length) return false;
  while (i < c.len && is_space_or_tab(c.bytes[i])) i++;
  if (i < c.len) return false;
  p->line_no++;
  p->last_line_len = c.len;
  p->current_block = close_block(p, code);
  p->chain_leaf = CHAIN_CONTAINER;
  p->chain_item_columns_last = 0;
  return true;
}

// A line that is not blank after a thematic break, which it continues in
// the walk only for the line to close it, as adding any block there does:
// the line then opens in the break's container. The break ends on the line
// before, as in the walk.
bool take_after_break(vellix_parser *p, raw_cursor &c) {
  p->current_block = close_block(p, p->current_block);
  p->chain_leaf = CHAIN_CONTAINER;
  return take_new_block(p, c);
}

// A line of the indented code at the bottom of the chain, less the first
// four columns of its indentation; a line indented less is the walk's.
[[gnu::noinline]] bool take_indented_line(vellix_parser *p, raw_cursor &c) {
  if (c.indent() < 4) return false;
  c.advance_columns(4);
  c.put_rest(p);
  return true;
}

// A paragraph takes a line whose first nonblank byte starts no block (or is
// indented as code, which cannot interrupt it), from that byte on; so does a
// new paragraph in the next item (take_next_item). A fenced block takes any
// line but one that may be its closing fence, less up to as many columns as
// the fence was indented.
bool take_short_line(vellix_parser *p, const unsigned char *bytes, int32_t len) {
  if (p->options & VELLIX_OPT_CHECK_UTF8) return false;
  if (!p->chain_known) describe_chain(p);
  if (p->chain_leaf == CHAIN_WALK) return false;
  raw_cursor c{bytes, len};
  c.find_nonblank();
  if (c.nonblank == len)
    return p->chain_has_quote ? take_blank_below_quote(p, c, 0) : take_blank_in_chain(p, c);
  int32_t quotes = 0;
  for (int32_t i = 0; i < p->chain_step_count; i++) {
    int32_t step = p->chain_steps[i];
    if (i > 0) {
      c.find_nonblank();
      if (c.nonblank == len && p->chain_has_quote) return take_blank_below_quote(p, c, quotes);
    }
    if (step == QUOTE_STEP) {
      if (!c.take_quote_marker()) return false;
      quotes++;
    } else if (c.indent() >= step) {
      c.advance_columns(step);
    } else {
      // Short of the last step: the paragraph's item ends, and when the
      // items above it continue, the next item may begin.
      bool leaves = !p->chain_has_quote &&
                    (p->chain_leaf == CHAIN_CONTAINER || p->chain_leaf == CHAIN_PARAGRAPH);
      if (p->chain_leaf == CHAIN_CONTAINER) return leaves && take_line_leaving_items(p, c);
      int32_t above = step - p->chain_item_columns_last;
      if (i + 1 < p->chain_step_count || p->chain_item_columns_last == 0 || c.indent() < above)
        return leaves && take_line_leaving_items(p, c);
      c.advance_columns(above);
      return take_next_item(p, c) || (leaves && take_line_leaving_items(p, c));
    }
  }
  // With no steps the cursor has not moved since the first look.
  if (p->chain_step_count > 0) c.find_nonblank();
  if (c.nonblank == len) return p->chain_has_quote && take_blank_below_quote(p, c, quotes);
  vellix_node *leaf = p->current_block;
  switch (p->chain_leaf) {
    case CHAIN_PARAGRAPH:
      if (c.indent() < 4 && may_start_block(bytes, c.nonblank, len, true, p->options))
        return take_interrupting_block(p, c);
      put_paragraph_line(p, bytes + c.nonblank, len - c.nonblank);
      break;
    case CHAIN_FENCED: {
      const vellix_code_data &code = attrs(leaf).code;
      if (c.indent() <= 3 && bytes[c.nonblank] == code.fence_char && take_closing_fence(p, c))
        return true;
      c.take_fence_offset(code.fence_offset);
      c.put_rest(p);
      break;
    }
    case CHAIN_INDENTED:
      if (!take_indented_line(p, c)) return false;
      break;
    case CHAIN_HTML:
      c.put_rest(p);
      break;
    case CHAIN_RAW_HTML: {
      int32_t from = p->leaf_text.size;
      c.put_rest(p);
      p->line_no++;
      p->last_line_len = len;
      int32_t kind = attrs(leaf).html_block_kind;
      if (html_block_ends_here(&p->leaf_text, from, kind)) end_html_block(p, len);
      return true;
    }
    case CHAIN_CONTAINER:
      return take_new_block(p, c);
    case CHAIN_BREAK:
      return take_after_break(p, c);
    default:
      return false;
  }
  p->line_no++;
  p->last_line_len = len;
  return true;
}

}  // namespace

namespace {

// Blocks carve in line, each type through a copy of the pool's short path
// made for its layout, reached through a table by type in one indirect
// call; pool_node serves whenever the short path says no, and for values
// outside the table.
using block_carver = vellix_node *(*)(node_pool *, int32_t);
template <int32_t Type>
vellix_node *carve_block(node_pool *pool, int32_t type) {
  return pool_block_fast<Type>(pool, type);
}
template <int... T>
constexpr auto carver_table(std::integer_sequence<int, T...>) {
  return std::array<block_carver, sizeof...(T)>{&carve_block<T>...};
}
constexpr auto block_carvers = carver_table(std::make_integer_sequence<int, node_type_count>{});

inline vellix_node *new_block_node(node_pool *pool, int type) {
  if (static_cast<uint32_t>(type) < block_carvers.size())
    if (vellix_node *b = block_carvers[type](pool, type)) return b;
  return pool_node(pool, type);
}

}  // namespace

void end_leaf_on_empty_line(vellix_parser *p) {
  end_leaf_before_blank(p);
  p->line_no++;
  p->last_line_len = 0;
}

void open_paragraph_on_line(vellix_parser *p, const unsigned char *bytes, int32_t len) {
  raw_cursor c{bytes, len};
  open_paragraph(p, c);
}

bool take_code_line_as_is(vellix_parser *p, const unsigned char *bytes, int32_t len) {
  const vellix_code_data &code = attrs(p->current_block).code;
  unsigned char b = bytes[0];
  if (code.fence_offset != 0 || b == code.fence_char || is_space_or_tab(b)) return false;
  put_text_line(p, bytes, len);
  p->line_no++;
  p->last_line_len = len;
  return true;
}

vellix_node *add_block(vellix_parser *p, vellix_node *parent, int type, int32_t start_column) {
  while (!can_hold(parent, type)) parent = close_block(p, parent);
  return attach_new_block(p, parent, new_block_node(&p->pool, type), start_column);
}

void add_line(vellix_parser *p, vellix_slice line) {
  if (p->tab_partly_used) {
    p->pos++;
    strbuf_put(leaf_room(p, 4), spaces, 4 - (p->col & 3));
  }
  int32_t n = line.len - p->pos;
  if (n <= 0) return;
  strbuf_put(leaf_room(p, n), line.data + p->pos, n);
}

void process_line(vellix_parser *p, const unsigned char *bytes, int32_t len) {
  if (p->front_matter && take_front_matter_line(p, bytes, len)) return;
  if (p->blank_shortcut && only_spaces_and_tabs(bytes, len)) {
    take_blank_line(p, bytes, len);
    return;
  }
  p->blank_shortcut = false;
  if (take_short_line(p, bytes, len)) return;
  uint32_t closed_before = p->blocks_closed;
  vellix_node *block_before = p->current_block;
  uint8_t type_before = block_before->type;

  vellix_slice line = begin_line(p, bytes, len);

  bool all_matched, simple;
  bool started = false;
  vellix_node *last_matched = match_open_blocks(p, line, &all_matched, &simple);
  if (last_matched) {
    vellix_node *container = open_new_blocks(p, line, last_matched, all_matched, &started);
    add_text(p, &line, container, last_matched, started);
  }

  // line.len excludes a heading's closing run when one was cut.
  int32_t n = line.len;
  if (n > 0 && line.data[n - 1] == '\n') n--;
  if (n > 0 && line.data[n - 1] == '\r') n--;
  p->last_line_len = n;
  vellix_strbuf_clear(&p->line_buf);

  // A blank line that changed nothing leaves a chain later blank lines
  // continue unchanged (see blank_shortcut).
  p->blank_shortcut =
      last_matched && simple && !started && p->line_blank && p->blocks_closed == closed_before;
  // A line that opened, closed or turned nothing and was not blank only
  // cleared blank-line flags: the chain's summary still holds. Keeping it
  // matters for lazy lines under a deep chain, which the walk takes in a
  // few steps and a new summary would not.
  if (started || p->blocks_closed != closed_before || p->line_blank ||
      p->current_block != block_before || block_before->type != type_before)
    p->chain_known = false;
}

}  // namespace vellix
