// man.cpp: writes a tree as groff man source through the wrapping engine.
#include <array>
#include <cstdio>
#include <cstring>

#include "render/engine.h"

using namespace vellix;

namespace {

// ---- character writer ------------------------------------------------------

// True when the character about to be written would begin an output line:
// at a line start, after a newline inside code written as text, or just after
// a space where the line may yet be broken. A control character there would
// turn the rest of the line into a request.
bool begins_line(const vellix_render_state *state) {
  const vellix_strbuf *out = state->buffer;
  if (state->at_line_start || out->size == 0) return true;
  if (out->ptr[out->size - 1] == '\n') return true;
  return state->break_at > 0 && state->break_at == out->size - 1;
}

const char *typographic_replacement(int32_t c) {
  switch (c) {
    case 0x2013:
      return "\\[en]";
    case 0x2014:
      return "\\[em]";
    case 0x2018:
      return "\\[oq]";
    case 0x2019:
      return "\\[cq]";
    case 0x201C:
      return "\\[lq]";
    case 0x201D:
      return "\\[rq]";
    default:
      return nullptr;
  }
}

// The replacement of each ASCII character in escaped text, NULL for one
// written as it is. An apostrophe or a period is escaped only where it
// would begin a line, so those two are decided in write_char.
constexpr auto ascii_replacements = [] {
  std::array<const char *, 128> t{};
  t['-'] = "\\-";
  t['\\'] = "\\e";
  return t;
}();

constexpr byte_stops man_stops = stops_for([](vellix_escape_mode, int b) {
  return ascii_replacements[b] != nullptr || b == '\'' || b == '.';
});

// Writes "\[uXXXX]", the code point in at least four upper-case hex digits.
void emit_named_code_point(vellix_render_state *state, int32_t c) {
  char scratch[16] = "\\[u";
  int digits = 4;
  while (digits < 8 && (static_cast<uint32_t>(c) >> (4 * digits)) != 0) digits++;
  int n = 3;
  for (int d = digits - 1; d >= 0; d--)
    scratch[n++] = "0123456789ABCDEF"[(static_cast<uint32_t>(c) >> (4 * d)) & 0xF];
  scratch[n++] = ']';
  scratch[n] = 0;
  emit_ascii(state, scratch);
}

void write_char(vellix_render_state *state, vellix_escape_mode mode, int32_t c, unsigned char) {
  if (mode == VELLIX_ESC_NONE) {
    emit_code_point(state, c);
    return;
  }
  if (c < 0x80) {
    if (c == '\'' || c == '.') {
      char text[4] = {'\\', '&', static_cast<char>(c), 0};
      emit_ascii(state, begins_line(state) ? text : text + 2);
    } else if (const char *out = ascii_replacements[c]) {
      emit_ascii(state, out);
    } else {
      emit_code_point(state, c);
    }
  } else if (const char *out = typographic_replacement(c)) {
    emit_ascii(state, out);
  } else {
    // troff reads its input as Latin-1, so raw UTF-8 would come out garbled
    // (and bytes 0x80-0x9F are rejected); a named code point reads the same
    // under every input encoding.
    emit_named_code_point(state, c);
  }
}

// ---- item block counters ---------------------------------------------------

// One per open list item: the blocks entered while it is the innermost item.
struct item_counter {
  int32_t count;
  item_counter *next;
};

struct man_state : numbering_state {
  man_state(vellix_node *root, int32_t options, int32_t width, char_writer writer)
      : numbering_state(root, options, width, writer, &man_stops) {}
  item_counter *item_block_counters = nullptr;  // innermost item first
  bool closed_up = false;                       // ".PD 0" is in force
};

item_counter *top_counter(man_state *state) { return state->item_block_counters; }

void push_counter(man_state *state) {
  auto *counter = static_cast<item_counter *>(state->mem->calloc(1, sizeof(item_counter)));
  counter->next = top_counter(state);
  state->item_block_counters = counter;
}

// Returns the count of the popped counter (0 when there was none).
int32_t pop_counter(man_state *state) {
  item_counter *counter = top_counter(state);
  if (!counter) return 0;
  int32_t count = counter->count;
  state->item_block_counters = counter->next;
  state->mem->free(counter);
  return count;
}

// A request line: roff reads it only at the start of a line of its own.
constexpr markup macro(const char *text) { return {spacing::line_end, text, spacing::line_end}; }

void write_macro(vellix_render_state *state, const char *text) { write_markup(state, macro(text)); }

// Markup fixed by the node's type alone. It is written first; the switches
// below write the rest, and never both for one event.
// No default: the build names a node type this writer does not handle.
constexpr node_markup markup_for(vellix_node_type type) {
  switch (type) {
    case VELLIX_NODE_BLOCK_QUOTE:
      return {macro(".RS"), macro(".RE")};
    case VELLIX_NODE_PARAGRAPH:
    case VELLIX_NODE_HEADING:
      return {{}, then(spacing::line_end)};
    case VELLIX_NODE_THEMATIC_BREAK:
      return {macro(".PP\n  *  *  *  *  *"), {}};
    case VELLIX_NODE_LINEBREAK:
      return {macro(".PD 0\n.P\n.PD"), {}};
    case VELLIX_NODE_EMPH:
      return {literally("\\f[I]"), literally("\\f[]")};
    case VELLIX_NODE_STRONG:
      return {literally("\\f[B]"), literally("\\f[]")};
    case VELLIX_NODE_IMAGE:
      return {literally("[IMAGE: "), literally("]")};
    case VELLIX_NODE_STRIKETHROUGH:
      return {literally("[DELETED: "), literally("]")};
    case VELLIX_NODE_TABLE:
    case VELLIX_NODE_TABLE_ROW:
    case VELLIX_NODE_TABLE_CELL:
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
    case VELLIX_NODE_FOOTNOTE_REFERENCE:
    case VELLIX_NODE_FRONT_MATTER:
    case VELLIX_NODE_NONE:
    case VELLIX_NODE_DOCUMENT:
    case VELLIX_NODE_LIST:
    case VELLIX_NODE_ITEM:
    case VELLIX_NODE_CODE_BLOCK:
    case VELLIX_NODE_HTML_BLOCK:
    case VELLIX_NODE_CUSTOM_BLOCK:
    case VELLIX_NODE_TEXT:
    case VELLIX_NODE_SOFTBREAK:
    case VELLIX_NODE_CODE:
    case VELLIX_NODE_HTML_INLINE:
    case VELLIX_NODE_CUSTOM_INLINE:
    case VELLIX_NODE_LINK:
      return {};
  }
  return {};
}

constexpr markup_table fixed_markup = per_type(markup_for);

// The first block of an item stays on the item's tag line; its later blocks
// are indented.
void count_item_block(man_state *state) {
  item_counter *counter = top_counter(state);
  if (counter && ++counter->count == 2) write_macro(state, ".RS");
}

// ---- node handler ----------------------------------------------------------

bool allow_wrap(const vellix_render_state *state) {
  return state->width > 0 && !(state->options & VELLIX_OPT_SOFT_TO_SPACE);
}

void emit_text(vellix_render_state *state, const char *text, vellix_escape_mode mode) {
  emit(state, text, allow_wrap(state), mode);
}

// ---- paragraph spacing -----------------------------------------------------

// Items of a tight list are set under ".PD 0", without the blank line that
// paragraph macros leave before them.
void set_closed_up(man_state *state, bool on) {
  if (state->closed_up == on) return;
  write_macro(state, on ? ".PD 0" : ".PD");
  state->closed_up = on;
}

bool is_tight_list(vellix_node *n) {
  return n && n->type == VELLIX_NODE_LIST && vellix_node_get_list_tight(n);
}

// An item of a tight list follows what comes before it without a blank line
// when that is an item of its own list, or the text of a tight item that
// holds the list.
bool item_closes_up(vellix_node *item) {
  vellix_node *list = item->parent;
  if (!is_tight_list(list)) return false;
  return item->prev || (list->parent && list->parent->type == VELLIX_NODE_ITEM &&
                        is_tight_list(list->parent->parent));
}

// The blocks that start with a paragraph macro of their own, and so take
// the normal spacing again.
bool starts_paragraph(vellix_node *node) {
  switch (node->type) {
    case VELLIX_NODE_PARAGRAPH:
      return !(node->parent && node->parent->type == VELLIX_NODE_ITEM && !node->prev);
    case VELLIX_NODE_HEADING:
    case VELLIX_NODE_THEMATIC_BREAK:
    case VELLIX_NODE_CODE_BLOCK:
      return true;
    default:
      return false;
  }
}

void write_item_start(man_state *state, vellix_node *item) {
  push_counter(state);
  set_closed_up(state, item_closes_up(item));
  request_line_end(state);
  emit_literal(state, ".IP ");
  vellix_node *list = item->parent;
  if (vellix_node_get_list_type(list) == VELLIX_LIST_BULLET) {
    emit_literal(state, "\\[bu] 2");
  } else {
    int64_t number = item_number(state, item);
    char tag[32];
    snprintf(tag, sizeof tag, "\"%lld.\" 4", static_cast<long long>(number));
    emit_literal(state, tag);
  }
  request_line_end(state);
}

void write_item_end(man_state *state) {
  if (top_counter(state) && top_counter(state)->count >= 2) {
    request_line_end(state);
    emit_literal(state, ".RE");
  }
  pop_counter(state);
  request_line_end(state);
}

void write_line_break(man_state *state) {
  write_markup(state, fixed_markup[VELLIX_NODE_LINEBREAK].enter);
  state->closed_up = false;  // its ".PD" restores the normal spacing
}

void write_soft_break(man_state *state) {
  int32_t options = state->options;
  if (options & VELLIX_OPT_SOFT_TO_HARD)
    write_line_break(state);
  else if (state->width == 0 && !(options & VELLIX_OPT_SOFT_TO_SPACE))
    request_line_end(state);
  else
    emit_text(state, " ", VELLIX_ESC_NONE);
}

// A link whose whole text is its URL already shows it. Written twice, a
// long URL leaves troff a line holding one long word that it cannot adjust.
bool text_is_url(vellix_node *link) {
  vellix_node *text = first_child(link);
  return text && !text->next && text->type == VELLIX_NODE_TEXT &&
         strcmp(vellix_node_get_literal(text), vellix_node_get_url(link)) == 0;
}

// ---- extensions: tables, task items, footnotes ---------------------------

int handle_node(man_state *state, vellix_node *node, vellix_event_type event);

// A line of the cell's own that starts with "T}" would end its text block
// there and hand the rest of the cell to tbl as the table's next entries;
// "\&", which prints nothing, keeps it text.
void write_block_text(man_state *state, char *text) {
  for (char *line = text; *line;) {
    char *end = strchr(line, '\n');
    char *next = end ? end + 1 : line + strlen(line);
    char kept = *next;
    *next = 0;
    if (line[0] == 'T' && line[1] == '}') emit_literal(state, "\\&");
    emit_literal(state, line);
    *next = kept;
    line = next;
  }
}

// A cell's text, written by a render of its own, as a tbl text block: the
// block takes any text, and its lines may be requests or long. Tabs would
// split the cell and newlines inside are only word spaces to troff. A block
// is as narrow as its column, where adjusting both margins would stretch
// the spaces of a line with a long word (and warn that it cannot), so it is
// set ragged; tbl places the block by the column's alignment and restores
// the mode after it.
void write_cell(man_state *state, vellix_node *cell) {
  man_state own(cell, state->options, 0, write_char);
  char *text = run_renderer(&own, cell, handle_node);
  for (char *c = text; *c; c++)
    if (*c == '\t') *c = ' ';
  emit_literal(state, "T{\n");
  if (strcmp(text, "\n") != 0) {
    emit_literal(state, ".ad l\n");
    write_block_text(state, text);
  }
  emit_literal(state, "T}");
  state->mem->free(text);
}

void write_format_line(man_state *state, const vellix_node *table, bool bold) {
  static constexpr const char *kinds[] = {"l", "l", "c", "r"};
  const vellix_table_data &t = attrs(table).table;
  int32_t columns = t.columns > 0 ? t.columns : 1;
  for (int32_t i = 0; i < columns; i++) {
    if (i > 0) emit_literal(state, " ");
    emit_literal(state, kinds[t.alignments && i < t.columns ? t.alignments[i] & 3 : 0]);
    if (bold) emit_literal(state, "B");
  }
}

// The whole table at once through tbl: a header row is set in bold.
void write_table(man_state *state, vellix_node *table) {
  write_macro(state, ".TS");
  emit_literal(state, "allbox;");
  request_line_end(state);
  bool header = first_child(table) && attrs(first_child(table)).table_row_header;
  if (header) {
    write_format_line(state, table, true);
    request_line_end(state);
  }
  write_format_line(state, table, false);
  emit_literal(state, ".");
  request_line_end(state);
  for (vellix_node *row = first_child(table); row; row = row->next) {
    for (vellix_node *cell = first_child(row); cell; cell = cell->next) {
      if (cell->prev) emit_literal(state, "\t");
      write_cell(state, cell);
    }
    request_line_end(state);
  }
  emit_literal(state, ".TE");
  request_line_end(state);
}

// Returns whether to go on into the node, or -1 for a type that is not an
// extension's.
int enter_extension(man_state *state, vellix_node *node) {
  char mark[32];
  switch (node->type) {
    case VELLIX_NODE_TABLE:
      write_table(state, node);
      return 0;
    case VELLIX_NODE_TABLE_ROW:
    case VELLIX_NODE_TABLE_CELL:  // only met when a cell's own render starts there
      return 1;
    case VELLIX_NODE_FOOTNOTE_REFERENCE:
      snprintf(mark, sizeof mark, "[%d]", static_cast<int>(attrs(node).footnote.number));
      emit_literal(state, mark);
      return 0;
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
      // Tagged like an item, so its first paragraph stays on the tag line.
      push_counter(state);
      request_line_end(state);
      snprintf(mark, sizeof mark, ".IP \"[%d]\" 4", static_cast<int>(attrs(node).footnote.number));
      emit_literal(state, mark);
      request_line_end(state);
      return 1;
    case VELLIX_NODE_FRONT_MATTER:
      return 0;
    default:
      return -1;
  }
}

void enter_node(man_state *state, vellix_node *node) {
  switch (node->type) {
    case VELLIX_NODE_LIST:
      open_list(state, node);
      break;
    case VELLIX_NODE_ITEM:
      write_item_start(state, node);
      if (attrs(node).list.task == VELLIX_TASK_CHECKED) emit_literal(state, "[x] ");
      if (attrs(node).list.task == VELLIX_TASK_UNCHECKED) emit_literal(state, "[ ] ");
      break;
    case VELLIX_NODE_CODE_BLOCK:
      request_line_end(state);
      emit_literal(state, ".IP\n.nf\n\\f[C]\n");
      emit(state, vellix_node_get_literal(node), false, VELLIX_ESC_TEXT);
      request_line_end(state);
      emit_literal(state, "\\f[]\n.fi");
      request_line_end(state);
      break;
    case VELLIX_NODE_CUSTOM_BLOCK:
      write_macro(state, vellix_node_get_on_enter(node));
      break;
    case VELLIX_NODE_PARAGRAPH:
      if (!(node->parent && !node->prev &&
            (node->parent->type == VELLIX_NODE_ITEM ||
             node->parent->type == VELLIX_NODE_FOOTNOTE_DEFINITION)))
        write_macro(state, ".PP");
      break;
    case VELLIX_NODE_HEADING:
      write_macro(state, vellix_node_get_heading_level(node) == 1 ? ".SH" : ".SS");
      break;
    case VELLIX_NODE_TEXT:
      emit_text(state, vellix_node_get_literal(node), VELLIX_ESC_TEXT);
      break;
    case VELLIX_NODE_SOFTBREAK:
      write_soft_break(state);
      break;
    case VELLIX_NODE_CODE:
      emit_literal(state, "\\f[C]");
      emit_text(state, vellix_node_get_literal(node), VELLIX_ESC_TEXT);
      emit_literal(state, "\\f[]");
      break;
    case VELLIX_NODE_CUSTOM_INLINE:
      emit_literal(state, vellix_node_get_on_enter(node));
      break;
    default:
      break;
  }
}

void exit_node(man_state *state, vellix_node *node) {
  switch (node->type) {
    case VELLIX_NODE_LIST:
      close_list(state, node);
      set_closed_up(state, false);
      break;
    case VELLIX_NODE_ITEM:
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
      write_item_end(state);
      break;
    case VELLIX_NODE_CUSTOM_BLOCK:
      write_macro(state, vellix_node_get_on_exit(node));
      break;
    case VELLIX_NODE_CUSTOM_INLINE:
      emit_literal(state, vellix_node_get_on_exit(node));
      break;
    case VELLIX_NODE_LINK:
      if (!text_is_url(node)) {
        emit_literal(state, " (");
        emit_text(state, vellix_node_get_url(node), VELLIX_ESC_URL);
        emit_literal(state, ")");
      }
      break;
    default:
      break;
  }
}

int handle_node(man_state *state, vellix_node *node, vellix_event_type event) {
  // Counted before the node's own handling: an item being entered is a
  // block of the enclosing item, and pushes its own counter afterwards.
  if (event == VELLIX_EVENT_ENTER && is_block_type(node->type)) count_item_block(state);
  if (event == VELLIX_EVENT_ENTER && starts_paragraph(node)) set_closed_up(state, false);
  write_fixed_markup(state, fixed_markup, node, event);
  if (node->type == VELLIX_NODE_LINEBREAK) state->closed_up = false;  // as write_line_break
  if (event == VELLIX_EVENT_ENTER) {
    if (int r = enter_extension(state, node); r >= 0) return r;
    enter_node(state, node);
  } else {
    exit_node(state, node);
  }
  return 1;
}

}  // namespace

extern "C" char *vellix_render_man(vellix_node *root, int options, int width) {
  if (!root) return nullptr;
  man_state state(root, options, width, write_char);
  return run_renderer(&state, root, handle_node);
}
