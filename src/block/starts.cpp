// starts.cpp: recognising block starts — quotes, headings, fences, HTML, breaks and list items.
#include <array>

#include "block/extensions.h"
#include "block/line_ops.h"
#include "foundation/bytesets.h"
#include "foundation/chars.h"
#include "scan/scanners.h"

namespace vellix {

namespace {

inline bool accepts_lines(int type) {
  return type == VELLIX_NODE_PARAGRAPH || type == VELLIX_NODE_HEADING ||
         type == VELLIX_NODE_CODE_BLOCK || type == VELLIX_NODE_TABLE;
}

inline bool is_break_char(unsigned char c) { return c == '*' || c == '_' || c == '-'; }

// A failed scan records how far it got in no_break_before, so the attempts
// after each container marker of the same line never rescan those bytes.
bool thematic_break_at(vellix_parser *p, vellix_slice line) {
  int32_t at = p->first_nonblank;
  if (p->no_break_before > at) return false;
  unsigned char c = line.data[at];
  if (!is_break_char(c)) {
    p->no_break_before = at;
    return false;
  }
  int32_t count = 1;
  int32_t s = at + 1;
  for (;; s++) {
    unsigned char b = line.data[s];
    if (b == c) {
      count++;
    } else if (!is_space_or_tab(b)) {
      break;
    }
  }
  if (count >= 3 && is_line_end(line.data[s])) return true;
  p->no_break_before = s;
  return false;
}

// Whether only spaces and tabs stand between `from` and the line end.
inline bool rest_is_blank(vellix_slice line, int32_t from) {
  while (is_space_or_tab(line.data[from])) from++;
  return is_line_end(line.data[from]);
}

// Reads a list marker at first_nonblank into data; returns its length in
// bytes, 0 for none. A marker that would interrupt a paragraph must be a
// bullet or "1" and must have text after it.
int32_t read_list_marker(vellix_slice line, int32_t at, bool in_paragraph, vellix_list_data *data) {
  unsigned char c = line.data[at];
  if (c == '*' || c == '+' || c == '-') {
    if (!ascii_is_space(line.data[at + 1])) return 0;
    if (in_paragraph && rest_is_blank(line, at + 1)) return 0;
    data->list_type = VELLIX_LIST_BULLET;
    data->bullet_char = c;
    data->list_start = 0;
    data->list_delim = VELLIX_DELIM_NONE;
    return 1;
  }
  if (!ascii_is_digit(c)) return 0;
  int32_t q = at;
  int32_t start = 0;
  while (q - at < MAX_LIST_DIGITS && ascii_is_digit(line.data[q]))
    start = start * 10 + (line.data[q++] - '0');
  if (in_paragraph && start != 1) return 0;
  unsigned char d = line.data[q];
  if ((d != '.' && d != ')') || !ascii_is_space(line.data[q + 1])) return 0;
  if (in_paragraph && rest_is_blank(line, q + 1)) return 0;
  data->list_type = VELLIX_LIST_ORDERED;
  data->bullet_char = 0;
  data->list_start = start;
  data->list_delim = d == '.' ? VELLIX_DELIM_PERIOD : VELLIX_DELIM_PAREN;
  return q - at + 1;
}

// After the marker, 1 to 4 columns of spaces belong to the marker; with more
// (indented code follows), none, or nothing but spaces, only one does.
void measure_marker_width(vellix_parser *p, vellix_slice line, int32_t marker_len,
                          vellix_list_data *data) {
  int32_t pos = p->pos, col = p->col;
  bool partly = p->tab_partly_used;
  while (p->col - col <= 5 && is_space_or_tab(line.data[p->pos])) advance(p, line, 1, true);
  int32_t s = p->col - col;
  if (s >= 1 && s <= 4 && !is_line_end(line.data[p->pos])) {
    data->marker_width = marker_len + s;
    return;
  }
  p->pos = pos;
  p->col = col;
  p->tab_partly_used = partly;
  data->marker_width = marker_len + 1;
  if (s >= 1) advance(p, line, 1, true);
}

// Opens an item (and its list unless the container is a list of the same
// kind) for a marker at first_nonblank; NULL when there is no marker.
vellix_node *open_list_item(vellix_parser *p, vellix_slice line, vellix_node *container) {
  int32_t at = p->first_nonblank;
  vellix_list_data data{};
  int32_t len = read_list_marker(line, at, container->type == VELLIX_NODE_PARAGRAPH, &data);
  if (len == 0) return nullptr;
  advance(p, line, at + len - p->pos, false);
  measure_marker_width(p, line, len, &data);
  data.marker_offset = p->indent;
  data.list_tight = 0;

  const vellix_list_data &have = attrs(container).list;
  if (container->type != VELLIX_NODE_LIST || have.list_type != data.list_type ||
      have.list_delim != data.list_delim || have.bullet_char != data.bullet_char) {
    container = add_block(p, container, VELLIX_NODE_LIST, at + 1);
    attrs(container).list = data;
  }
  vellix_node *item = add_block(p, container, VELLIX_NODE_ITEM, at + 1);
  attrs(item).list = data;
  p->newest_item = item;
  p->newest_item_line = p->line_no;
  return item;
}

// The starts that need no more than a scanner; NULL when none applies.
vellix_node *open_scanned_block(vellix_parser *p, vellix_slice line, vellix_node *container,
                                bool maybe_lazy) {
  int32_t at = p->first_nonblank;
  unsigned char c = line.data[at];
  int32_t m;
  if (c == '>') {
    advance(p, line, at + 1 - p->pos, false);
    if (is_space_or_tab(line.data[p->pos])) advance(p, line, 1, true);
    return add_block(p, container, VELLIX_NODE_BLOCK_QUOTE, at + 1);
  }
  if (c == '#' && (m = match_at(match_atx_heading_start, line, at)) > 0) {
    advance(p, line, at + m - p->pos, false);
    vellix_node *h = add_block(p, container, VELLIX_NODE_HEADING, at + 1);
    int32_t level = 0;
    while (line.data[at + level] == '#') level++;
    attrs(h).heading.heading_level = level;
    attrs(h).heading.setext = 0;
    set_content_offset(h, m);
    return h;
  }
  if ((c == '`' || c == '~') && (m = match_at(match_fence_open, line, at)) > 0) {
    vellix_node *code = add_block(p, container, VELLIX_NODE_CODE_BLOCK, at + 1);
    attrs(code).code.fenced = 1;
    attrs(code).code.fence_char = c;
    attrs(code).code.fence_length =
        static_cast<uint8_t>(m < MAX_FENCE_LENGTH ? m : MAX_FENCE_LENGTH);
    attrs(code).code.fence_offset = static_cast<uint8_t>(at - p->pos);
    attrs(code).code.fence_info = nullptr;
    advance(p, line, at + m - p->pos, false);
    return code;
  }
  if (c == '<') {
    int32_t kind = match_at(match_html_block_start, line, at);
    if (kind == 0 && container->type != VELLIX_NODE_PARAGRAPH && !maybe_lazy)
      kind = match_at(match_html_block_start_7, line, at);
    if (kind > 0) {
      // Nothing is consumed: the block keeps the line's leading spaces.
      vellix_node *html = add_block(p, container, VELLIX_NODE_HTML_BLOCK, at + 1);
      attrs(html).html_block_kind = kind;
      return html;
    }
  }
  return nullptr;
}

// Definitions at the paragraph's start are not heading text; when nothing
// else is left, the underline stays as the paragraph's text instead.
void turn_into_setext_heading(vellix_parser *p, vellix_slice line, vellix_node *para,
                              int32_t level) {
  if (!strip_reference_definitions(p)) return;
  para->type = VELLIX_NODE_HEADING;
  attrs(para).heading.heading_level = level;
  attrs(para).heading.setext = 1;
  advance(p, line, line.len - 1 - p->pos, false);
}

}  // namespace

// may_start_block past its table test: s[at] is in block_start_byte.
bool start_byte_may_start(const unsigned char *s, int32_t at, int32_t len, bool in_paragraph,
                          int options) {
  unsigned char c = s[at];
  auto blank_or_end = [s, len](int32_t i) { return i == len || is_space_or_tab(s[i]); };
  switch (c) {
    case '#': {
      int32_t i = at;
      while (i < len && s[i] == '#' && i - at < 7) i++;
      return i - at <= 6 && blank_or_end(i);
    }
    case '`':
    case '~':
      return at + 2 < len && s[at + 1] == c && s[at + 2] == c;
    case '*':
    case '-':
    case '_': {
      if (c != '_' && blank_or_end(at + 1)) return true;  // a bullet
      if (c == '-' && in_paragraph && (options & VELLIX_OPT_TABLES)) return true;
      // A break, or an underline: nothing but the byte and whitespace.
      int32_t i = at + 1;
      while (i < len && (s[i] == c || is_space_or_tab(s[i]))) i++;
      return i == len;
    }
    case '+':
      return blank_or_end(at + 1);
    case '=':
      return in_paragraph;
    case '|':
    case ':':
      return in_paragraph && (options & VELLIX_OPT_TABLES);
    case '[':
      return (options & VELLIX_OPT_FOOTNOTES) && at + 1 < len && s[at + 1] == '^';
    case '>':
    case '<':
      return true;
    default: {  // a digit
      int32_t i = at;
      while (i < len && i - at < MAX_LIST_DIGITS && ascii_is_digit(s[i])) i++;
      return i < len && (s[i] == '.' || s[i] == ')') && blank_or_end(i + 1);
    }
  }
}

vellix_node *open_new_blocks(vellix_parser *p, vellix_slice line, vellix_node *container,
                             bool all_matched, bool *started) {
  *started = false;
  bool maybe_lazy = p->current_block->type == VELLIX_NODE_PARAGRAPH;
  while (container->type != VELLIX_NODE_CODE_BLOCK && container->type != VELLIX_NODE_HTML_BLOCK) {
    find_first_nonblank(p, line);
    bool in_paragraph = container->type == VELLIX_NODE_PARAGRAPH;
    vellix_node *added = nullptr;
    if (p->indent >= 4) {
      // Indented code cannot interrupt a paragraph, and blank lines start nothing.
      if (maybe_lazy || p->line_blank) break;
      advance(p, line, 4, true);
      added = add_block(p, container, VELLIX_NODE_CODE_BLOCK, p->pos + 1);
    } else {
      if (!may_start_block(line.data, p->first_nonblank, line.len - 1, in_paragraph, p->options))
        break;
      added = open_scanned_block(p, line, container, maybe_lazy);
      int32_t level;
      if (!added && in_paragraph &&
          (level = match_at(match_setext_underline, line, p->first_nonblank)) > 0) {
        turn_into_setext_heading(p, line, container, level);
        break;
      }
      if (!added && !(in_paragraph && !all_matched) && thematic_break_at(p, line)) {
        added = add_block(p, container, VELLIX_NODE_THEMATIC_BREAK, p->first_nonblank + 1);
        advance(p, line, line.len - 1 - p->pos, false);
      }
      if (!added) added = open_list_item(p, line, container);
      if (!added && in_paragraph && all_matched && (p->options & VELLIX_OPT_TABLES))
        added = try_open_table(p, line, container);
      if (!added && (p->options & VELLIX_OPT_FOOTNOTES))
        added = try_open_footnote_definition(p, line, container);
      if (!added) break;
    }
    container = added;
    *started = true;
    if (accepts_lines(container->type)) break;
    maybe_lazy = false;
  }
  return container;
}

}  // namespace vellix
