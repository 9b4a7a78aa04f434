// engine.cpp: line ends, blank lines, line prefixes and wrapping for the text back ends.
#include "render/engine.h"

#include <cstring>

#include "foundation/chars.h"
#include "foundation/utf8.h"

namespace vellix {

namespace {

inline bool is_digit(int32_t c) { return c >= '0' && c <= '9'; }

void start_line(vellix_render_state *state) {
  state->column = 0;
  state->break_at = 0;
  state->at_line_start = true;
  state->at_content_start = true;
}

// Newlines already at the end of the output count towards the request, so
// requests never double up; a blank line that must be written carries the prefix.
void settle_newlines(vellix_render_state *state) {
  vellix_strbuf *out = state->buffer;
  int32_t k = out->size - 1;
  while (state->pending_newlines > 0) {
    if (k < 0 || out->ptr[k] == '\n') {
      k--;
    } else {
      vellix_strbuf_append_byte(out, '\n');
      if (state->pending_newlines >= 2)
        vellix_strbuf_append(out, state->prefix->ptr, state->prefix->size);
    }
    start_line(state);
    state->pending_newlines--;
  }
}

// Moves what follows the space at break_at onto a new prefixed line.
void break_line(vellix_render_state *state) {
  vellix_strbuf *out = state->buffer;
  int32_t from = state->break_at + 1;
  int32_t len = out->size - from;
  vellix_strbuf rest = strbuf_with(state->mem);
  vellix_strbuf_append(&rest, out->ptr + from, len);
  vellix_strbuf_truncate(out, state->break_at);
  vellix_strbuf_append_byte(out, '\n');
  vellix_strbuf_append(out, state->prefix->ptr, state->prefix->size);
  vellix_strbuf_append(out, rest.ptr, rest.size);
  vellix_strbuf_release(&rest);
  state->column = state->prefix->size + len;
  state->at_line_start = false;
  state->at_content_start = false;
  state->break_at = 0;
}

}  // namespace

vellix_render_state::vellix_render_state(vellix_node *root, int32_t options_, int32_t width_,
                                         char_writer writer)
    : options(options_),
      mem(root->mem),
      buffer(&output_),
      prefix(&prefix_),
      width(width_),
      write_char(writer),
      output_(strbuf_with(root->mem)),
      prefix_(strbuf_with(root->mem)) {}

vellix_render_state::~vellix_render_state() {
  vellix_strbuf_release(&output_);
  vellix_strbuf_release(&prefix_);
}

void request_line_end(vellix_render_state *state) {
  if (state->pending_newlines < 1) state->pending_newlines = 1;
}

void request_blank_line(vellix_render_state *state) {
  if (state->pending_newlines < 2) state->pending_newlines = 2;
}

void emit(vellix_render_state *state, const char *text, bool wrap, vellix_escape_mode mode) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  int32_t len = static_cast<int32_t>(strlen(text));
  bool wrapping = wrap && !state->no_wrap;
  vellix_strbuf *out = state->buffer;

  if (state->tight_item && state->pending_newlines >= 2) state->pending_newlines = 1;
  settle_newlines(state);

  int32_t i = 0;
  while (i < len) {
    // A column of 0 at line start means the prefix is still due (an empty
    // prefix written twice is harmless).
    if (state->at_line_start && state->column == 0) {
      vellix_strbuf_append(out, state->prefix->ptr, state->prefix->size);
      state->column = state->prefix->size;
    }
    // Every byte that does not begin a well-formed character stands for one
    // U+FFFD, as in XML output, so that no text is lost on any bytes.
    int32_t c = s[i], n = 1;
    bool ill_formed = c >= 0x80 && (n = utf8_decode_char(s + i, len - i, &c)) < 0;
    if (ill_formed) {
      c = 0xFFFD;
      n = 1;
    }

    if (c == ' ' && wrapping) {
      if (!state->at_line_start) {
        int32_t p = out->size;
        vellix_strbuf_append_byte(out, ' ');
        state->column++;
        state->at_line_start = false;
        state->at_content_start = false;
        while (s[i + n] == ' ') n++;
        // Breaking before a digit could start a line with an ordered-list marker.
        if (!ascii_is_digit(s[i + n])) state->break_at = p;
      }
    } else if (mode == VELLIX_ESC_NONE) {
      if (c == '\n') {
        vellix_strbuf_append_byte(out, '\n');
        start_line(state);
      } else {
        if (ill_formed)
          utf8_encode_char(c, out);
        else
          vellix_strbuf_append(out, s + i, n);
        state->column++;
        state->at_line_start = false;
        state->at_content_start = state->at_content_start && is_digit(c);
      }
    } else {
      state->write_char(state, mode, c, s[i + n]);
      state->at_line_start = false;
      state->at_content_start = state->at_content_start && is_digit(c);
    }

    if (state->width > 0 && state->column > state->width && !state->at_line_start &&
        state->break_at > 0)
      break_line(state);
    i += n;
  }
}

// One per open list: the item numbered last in it and its number.
struct list_entry {
  vellix_node *list;
  vellix_node *item;
  int64_t number;
  list_entry *next;
};

numbering_state::~numbering_state() {
  while (open_lists) close_list(this, open_lists->list);
}

void open_list(numbering_state *state, vellix_node *list) {
  auto *entry = static_cast<list_entry *>(state->mem->calloc(1, sizeof(list_entry)));
  entry->list = list;
  entry->next = state->open_lists;
  state->open_lists = entry;
}

bool close_list(numbering_state *state, vellix_node *list) {
  list_entry *top = state->open_lists;
  if (!top || top->list != list) return false;
  state->open_lists = top->next;
  state->mem->free(top);
  return true;
}

const vellix_node *innermost_list(const numbering_state *state) {
  return state->open_lists ? state->open_lists->list : nullptr;
}

int64_t item_number(numbering_state *state, vellix_node *item) {
  list_entry *top = state->open_lists;
  vellix_node *list = item->parent;
  bool ours = top && top->list == list;
  if (ours && top->item == item) return top->number;
  int64_t number;
  if (ours && top->item && top->item == item->prev) {
    number = top->number + 1;
  } else {
    // In 64 bits, since a start number set through the API may be near the limit.
    number = vellix_node_get_list_start(list);
    for (vellix_node *s = item->prev; s; s = s->prev) number++;
  }
  if (ours) {
    top->item = item;
    top->number = number;
  }
  return number;
}

namespace {

void request(vellix_render_state *state, spacing s) {
  if (s == spacing::line_end) request_line_end(state);
  if (s == spacing::blank_line) request_blank_line(state);
}

}  // namespace

void write_markup(vellix_render_state *state, const markup &m) {
  request(state, m.before);
  if (m.text) emit_literal(state, m.text);
  request(state, m.after);
}

void write_fixed_markup(vellix_render_state *state, const markup_table &table,
                        const vellix_node *node, vellix_event_type event) {
  const node_markup &m = table[type_index(node->type)];
  write_markup(state, event == VELLIX_EVENT_ENTER ? m.enter : m.exit);
}

bool children_spell(const vellix_node *node, const char *text) {
  const vellix_node *child = node->first_child;
  if (!child) return false;
  size_t done = 0, len = strlen(text);
  for (; child; child = child->next) {
    if (child->type != VELLIX_NODE_TEXT) return false;
    const char *piece = vellix_node_get_literal(const_cast<vellix_node *>(child));
    size_t n = strlen(piece);
    if (n > len - done || memcmp(piece, text + done, n) != 0) return false;
    done += n;
  }
  return done == len;
}

void emit_ascii(vellix_render_state *state, const char *text) {
  int32_t len = static_cast<int32_t>(strlen(text));
  vellix_strbuf_append(state->buffer, reinterpret_cast<const unsigned char *>(text), len);
  state->column += len;
}

void emit_code_point(vellix_render_state *state, int32_t c) {
  utf8_encode_char(c, state->buffer);
  state->column++;
}

// Pending newlines still recorded in the state are dropped.
char *take_output(vellix_render_state *state) {
  vellix_strbuf *out = state->buffer;
  if (out->size == 0 || out->ptr[out->size - 1] != '\n') vellix_strbuf_append_byte(out, '\n');
  return reinterpret_cast<char *>(vellix_strbuf_take(out));
}

}  // namespace vellix
