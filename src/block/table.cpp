// table.cpp: pipe tables — the delimiter row that makes a paragraph's last line a header, and body
// rows.
#include <cstring>

#include "block/extensions.h"
#include "block/line_ops.h"
#include "foundation/chars.h"
#include "tree/splice.h"

namespace vellix {

namespace {

struct cell_span {
  int32_t start, end;  // bytes of the cell, surrounding spaces and tabs excluded
};

// Calls f(span) for each cell of the row text[0, len), which holds no line
// end. A leading and a trailing pipe only bound cells; a pipe after a
// backslash does not split, and a backslash escapes whatever byte follows
// it, so "\\|" splits. Returns the number of cells.
template <typename F>
int32_t each_cell(const unsigned char *s, int32_t len, F f) {
  int32_t i = 0;
  while (i < len && is_space_or_tab(s[i])) i++;
  while (len > i && ascii_is_space(s[len - 1])) len--;
  if (i < len && s[i] == '|') i++;
  int32_t count = 0, start = i;
  auto emit = [&](int32_t from, int32_t to) {
    while (from < to && is_space_or_tab(s[from])) from++;
    while (to > from && is_space_or_tab(s[to - 1])) to--;
    f(cell_span{from, to});
    count++;
  };
  for (; i < len; i++) {
    if (s[i] == '\\' && i + 1 < len) {
      i++;
    } else if (s[i] == '|') {
      emit(start, i);
      start = i + 1;
    }
  }
  if (start < len) emit(start, len);
  return count;
}

// The alignment a delimiter cell asks for, or -1 when the cell is not one
// (":?-+:?").
int delimiter_alignment(const unsigned char *s, cell_span c) {
  int32_t i = c.start, e = c.end;
  bool left = i < e && s[i] == ':';
  bool right = e > i && s[e - 1] == ':';
  if (left) i++;
  if (right && e > i) e--;
  if (i >= e) return -1;
  for (; i < e; i++)
    if (s[i] != '-') return -1;
  if (left && right) return VELLIX_TABLE_ALIGN_CENTER;
  if (right) return VELLIX_TABLE_ALIGN_RIGHT;
  return left ? VELLIX_TABLE_ALIGN_LEFT : VELLIX_TABLE_ALIGN_NONE;
}

// Rows and cells are carved from the parser's pool, as every other block is.
vellix_node *new_node(vellix_parser *p, int type, int32_t line) {
  vellix_node *n = pool_node(&p->pool, type);
  set_start_line(n, line);
  set_end_line(n, line);
  return n;
}

// The cell's text becomes its literal for the inline phase, with "\|" read
// as "|" first: the pipe was escaped only from the row, so the escape goes
// even inside code spans, where a backslash would otherwise stay.
void add_cell(vellix_parser *p, vellix_node *row, const unsigned char *s, cell_span c,
              int32_t column) {
  vellix_node *cell = new_node(p, VELLIX_NODE_TABLE_CELL, start_line(row));
  int32_t len = c.end - c.start;
  auto *text = static_cast<unsigned char *>(p->mem->calloc(1, len + 1));
  int32_t n = 0;
  for (int32_t i = c.start; i < c.end; i++) {
    if (s[i] == '\\' && i + 1 < c.end && s[i + 1] == '|') continue;
    text[n++] = s[i];
  }
  text[n] = 0;
  set_literal(cell, text);
  cell->literal_len = n;
  set_start_column(cell, column + c.start);
  set_end_column(cell, column + c.end - 1);
  append_child_unchecked(row, cell);
}

// A row of at most `columns` cells from s[0, len), whose first byte is at
// source column `column`; short rows are padded while the budget lasts.
vellix_node *make_row(vellix_parser *p, const unsigned char *s, int32_t len, int32_t columns,
                      int32_t line, int32_t column) {
  vellix_node *row = new_node(p, VELLIX_NODE_TABLE_ROW, line);
  set_start_column(row, column);
  set_end_column(row, column + len - 1);
  int32_t have = 0;
  each_cell(s, len, [&](cell_span c) {
    if (have < columns) add_cell(p, row, s, c, column);
    have++;
  });
  for (; have < columns && p->padding_cells_left > 0; have++, p->padding_cells_left--)
    add_cell(p, row, s, cell_span{len, len}, column);
  return row;
}

}  // namespace

vellix_node *try_open_table(vellix_parser *p, vellix_slice line, vellix_node *para) {
  const unsigned char *d = line.data + p->first_nonblank;
  int32_t dlen = line.len - p->first_nonblank;
  bool ok = true;
  int32_t columns =
      each_cell(d, dlen, [&](cell_span c) { ok = ok && delimiter_alignment(d, c) >= 0; });
  if (!ok || columns == 0) return nullptr;

  // The header is the paragraph's last line; leaf_text ends with its LF.
  vellix_strbuf *text = &p->leaf_text;
  int32_t end = text->size;
  if (end > 0 && text->ptr[end - 1] == '\n') end--;
  int32_t begin = end;
  while (begin > 0 && text->ptr[begin - 1] != '\n') begin--;
  const unsigned char *h = text->ptr + begin;
  if (each_cell(h, end - begin, [](cell_span) {}) != columns) return nullptr;

  bool only_line = begin == 0;
  int32_t header_line = p->line_no - 1;
  int32_t column = only_line ? start_column(para) : p->first_nonblank + 1;
  vellix_node *header = make_row(p, h, end - begin, columns, header_line, column);
  attrs(header).table_row_header = 1;
  scratch_own(&p->scratch, text);  // truncating writes a terminator
  vellix_strbuf_truncate(text, begin);

  // Closing the paragraph keeps what came before the header, or frees the
  // paragraph when nothing (or only link reference definitions) did.
  vellix_node *table = add_block(p, para, VELLIX_NODE_TABLE, column);
  set_start_line(table, header_line);
  attrs(table).table.columns = columns;
  attrs(table).table.alignments = static_cast<uint8_t *>(p->mem->calloc(1, columns));
  int32_t i = 0;
  each_cell(d, dlen, [&](cell_span c) {
    attrs(table).table.alignments[i++] = static_cast<uint8_t>(delimiter_alignment(d, c));
  });
  append_child_unchecked(table, header);
  advance(p, line, line.len - 1 - p->pos, false);
  return table;
}

void add_table_row(vellix_parser *p, vellix_node *table, vellix_slice line) {
  int32_t at = p->first_nonblank;
  int32_t len = line.len - at;
  while (len > 0 && is_line_end(line.data[at + len - 1])) len--;
  vellix_node *row =
      make_row(p, line.data + at, len, attrs(table).table.columns, p->line_no, at + 1);
  append_child_unchecked(table, row);
}

}  // namespace vellix
