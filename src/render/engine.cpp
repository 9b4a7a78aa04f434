// engine.cpp: line ends, blank lines, line prefixes and wrapping for the text back ends.
#include "render/engine.h"

#include <cstring>

#include "foundation/chars.h"
#include "foundation/utf8.h"
#include "render/html_out.h"
#include "scan/scanners.h"

namespace vellix {

namespace {

inline bool is_digit(int32_t c) { return c >= '0' && c <= '9'; }

bool deep_prefix(const vellix_render_state *state) { return state->prefix->size > lazy_prefix; }

// True once the block that allows lazy lines has written something other
// than spaces and line ends. Asked only where a line ends or may be broken,
// it looks at the output written since it was last asked, so that writing
// a character costs nothing; prefixes written while the answer is no move
// the mark past themselves.
bool has_content(vellix_render_state *state) {
  if (state->lazy_ready || !state->lazy_allowed) return state->lazy_ready;
  const vellix_strbuf *out = state->buffer;
  for (int32_t i = state->lazy_mark; i < out->size; i++)
    if (out->ptr[i] > ' ') return state->lazy_ready = true;
  state->lazy_mark = out->size;
  return false;
}

// Moves the mark past what was just written when it cannot be content.
void skip_for_content(vellix_render_state *state) {
  if (!state->lazy_ready) state->lazy_mark = state->buffer->size;
}

// True when a lazy line may begin now: the block allows it and has content.
bool lazy_now(vellix_render_state *state) { return deep_prefix(state) && has_content(state); }

void start_line(vellix_render_state *state) {
  state->column = 0;
  state->break_at = 0;
  state->at_line_start = true;
  state->at_content_start = true;
  state->lazy_line = -1;
}

// A line that goes without the prefix counts its columns as if it were
// there, so that wrapping and the back ends' line-start tests see the same
// line either way.
void start_lazy_line(vellix_render_state *state) {
  state->lazy_line = state->buffer->size;
  state->column = state->prefix->size;
}

// True when the line (NUL-terminated, ending in a newline) reads as
// continuation text of the paragraph before it also without the prefix.
// Without it the line is read from an outer container, where an empty or
// ordered list item, an HTML block of the seventh kind and a quote marker
// may begin a block that the paragraph would not let begin, and where no
// underline makes the paragraph a heading. A line that begins any other
// block does so with the prefix too.
bool reads_as_continuation(const unsigned char *line) {
  const unsigned char *p = line;
  while (*p == ' ' || *p == '\t') p++;
  auto space_or_end = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; };
  if (*p == '-' || *p == '+' || *p == '*') {
    if (space_or_end(p[1])) return false;
  } else if (ascii_is_digit(*p)) {
    const unsigned char *q = p;
    while (ascii_is_digit(*q)) q++;
    if (q - p <= 9 && (*q == '.' || *q == ')') && space_or_end(q[1])) return false;
  }
  if (*p == '>' || match_setext_underline(p)) return false;
  return *p != '<' || (!match_html_block_start(p) && !match_html_block_start_7(p));
}

// Ends a line that went without the prefix; one that would read differently
// so gets it now. Returns the bytes inserted.
int32_t close_lazy_line(vellix_render_state *state) {
  int32_t start = state->lazy_line;
  if (start < 0) return 0;
  state->lazy_line = -1;
  vellix_strbuf *out = state->buffer;
  bool ended = out->size > start && out->ptr[out->size - 1] == '\n';
  if (!ended && out->size == start) {
    state->column = 0;  // nothing written: the prefix is due again
    return 0;
  }
  if (!ended) vellix_strbuf_append_byte(out, '\n');
  bool lazy = reads_as_continuation(out->ptr + start);
  if (!ended) vellix_strbuf_truncate(out, out->size - 1);
  if (lazy) return 0;
  int32_t len = out->size - start, n = state->prefix->size;
  vellix_strbuf_append(out, state->prefix->ptr, n);
  memmove(out->ptr + start + n, out->ptr + start, static_cast<size_t>(len));
  memcpy(out->ptr + start, state->prefix->ptr, static_cast<size_t>(n));
  if (state->break_at >= start) state->break_at += n;
  return n;
}

// A space left at the end of a line for wrapping to break at goes when the
// line ends there: the break it offered is that line end.
void drop_break_space(vellix_render_state *state) {
  vellix_strbuf *out = state->buffer;
  if (state->break_at > 0 && state->break_at == out->size - 1) {
    vellix_strbuf_truncate(out, state->break_at);
    state->break_at = 0;
    state->column--;
  }
}

// Appends the newline that ends the current line.
int32_t end_line(vellix_render_state *state) {
  drop_break_space(state);
  vellix_strbuf_append_byte(state->buffer, '\n');
  return close_lazy_line(state);
}

// The length of the prefix for an empty line of a literal (code, raw
// HTML): whole, or without its trailing spaces when it is deep. Every list
// item around a literal holds a block already, so a blank line continues it
// however little it is indented. (An item that holds nothing yet, as after
// a marker alone on its line, ends at an unindented blank line, which is why
// the blank lines between blocks keep the whole prefix.)
int32_t literal_blank_prefix(const vellix_render_state *state) {
  int32_t n = state->prefix->size;
  if (deep_prefix(state))
    while (n > 0 && state->prefix->ptr[n - 1] == ' ') n--;
  return n;
}

// Newlines already at the end of the output count towards the request, so
// requests never double up; a blank line that must be written carries the prefix.
void settle_newlines(vellix_render_state *state) {
  if (state->pending_newlines <= 0) return;
  bool lazy = state->pending_newlines == 1 && lazy_now(state);
  drop_break_space(state);
  vellix_strbuf *out = state->buffer;
  int32_t k = out->size - 1;
  while (state->pending_newlines > 0) {
    if (k < 0 || out->ptr[k] == '\n') {
      k--;
    } else {
      k += end_line(state);
      if (state->pending_newlines >= 2)
        vellix_strbuf_append(out, state->prefix->ptr, state->prefix->size);
    }
    start_line(state);
    state->pending_newlines--;
  }
  skip_for_content(state);
  if (lazy) start_lazy_line(state);
}

// Moves what follows the space at break_at onto a new prefixed line, or a
// lazy one when the space lies after the block's first content.
void break_line(vellix_render_state *state) {
  vellix_strbuf *out = state->buffer;
  int32_t from = state->break_at + 1;
  int32_t len = out->size - from;
  bool lazy = state->break_lazy && lazy_now(state);
  vellix_strbuf rest = strbuf_with(state->mem);
  vellix_strbuf_append(&rest, out->ptr + from, len);
  vellix_strbuf_truncate(out, state->break_at);
  end_line(state);
  if (lazy)
    start_lazy_line(state);
  else
    vellix_strbuf_append(out, state->prefix->ptr, state->prefix->size);
  // Without content so far, none lay before the space, so only the moved
  // text is left to look at.
  skip_for_content(state);
  vellix_strbuf_append(out, rest.ptr, rest.size);
  vellix_strbuf_release(&rest);
  state->column = state->prefix->size + len;
  state->at_line_start = false;
  state->at_content_start = false;
  state->break_at = 0;
}

// The length of the run at s of bytes that emit copies as they are, one
// column each. While a break point is set, a run ends where the column first
// passes the width, so that the line is broken exactly where writing one
// character at a time would break it. s[len] is the terminator, which stops
// every mode.
int32_t plain_run(const vellix_render_state *state, const unsigned char *s, int32_t len,
                  uint8_t mask) {
  const byte_stops &stops = *state->stops;
  auto stops_at = [&](int32_t k) { return (stops[s[k]] & mask) != 0; };
  if (state->width > 0 && state->break_at > 0) {
    // In 64 bits, since the width may be INT32_MAX.
    int64_t room = int64_t{state->width} + 1 - state->column;
    if (room < len) {
      // Bounded, so that a long run is not scanned again for each byte.
      int32_t limit = room < 1 ? 1 : static_cast<int32_t>(room), n = 0;
      while (n < limit && !stops_at(n)) n++;
      return n;
    }
  }
  // Most runs are words, stopped within a few bytes, so a run is looked at
  // a byte a step, up to the terminator at worst, until it proves long; then
  // eight at a time while eight remain.
  int32_t n = 0;
#pragma GCC unroll 8
  for (int32_t k = 0; k < 8; k++) {
    if (stops_at(n)) return n;
    n++;
  }
  while (len - n >= 8 && !((stops[s[n]] | stops[s[n + 1]] | stops[s[n + 2]] | stops[s[n + 3]] |
                            stops[s[n + 4]] | stops[s[n + 5]] | stops[s[n + 6]] | stops[s[n + 7]]) &
                           mask))
    n += 8;
  while (!stops_at(n)) n++;
  return n;
}

}  // namespace

vellix_render_state::vellix_render_state(vellix_node *root, int32_t options_, int32_t width_,
                                         char_writer writer, const byte_stops *stops_)
    : options(options_),
      mem(node_mem(root)),
      buffer(&output_),
      prefix(&prefix_),
      width(width_),
      write_char(writer),
      stops(stops_),
      output_(strbuf_with(node_mem(root))),
      prefix_(strbuf_with(node_mem(root))) {
  // plain_run relies on the terminator stopping every run.
  VELLIX_ASSERT((*stops_)[0] == every_stop);
}

vellix_render_state::~vellix_render_state() {
  vellix_strbuf_release(&output_);
  vellix_strbuf_release(&prefix_);
}

void allow_lazy_lines(vellix_render_state *state, bool allow) {
  // The line's content is complete when the block ends, and the prefix it
  // may need is still the block's.
  if (!allow) close_lazy_line(state);
  state->lazy_allowed = allow;
  state->lazy_ready = false;
  state->break_lazy = false;
  state->lazy_mark = state->buffer->size;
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

  const uint8_t mask = static_cast<uint8_t>((1 << mode) | (wrapping ? wrap_stop : 0));
  int32_t i = 0, blank_prefix = -1;
  while (i < len) {
    // A column of 0 at line start means the prefix is still due (an empty
    // prefix written twice is harmless).
    if (state->at_line_start && state->column == 0) {
      if (mode == VELLIX_ESC_NONE && s[i] == '\n') {
        // Once per piece of text: the prefix does not change within one.
        if (blank_prefix < 0) blank_prefix = literal_blank_prefix(state);
        put_bytes(out, state->prefix->ptr, blank_prefix);
      } else
        put_bytes(out, state->prefix->ptr, state->prefix->size);
      state->column = state->prefix->size;
      skip_for_content(state);
    }
    if (int32_t n = plain_run(state, s + i, len - i, mask)) {
      put_bytes(out, s + i, n);
      state->column += n;
      state->at_line_start = false;
      if (state->at_content_start)
        for (int32_t k = i; k < i + n; k++)
          if (!is_digit(s[k])) {
            state->at_content_start = false;
            break;
          }
      if (state->width > 0 && state->column > state->width && state->break_at > 0 &&
          state->break_at < out->size - 1)
        break_line(state);
      i += n;
      continue;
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
        while (s[i + n] == ' ') n++;
        // A run of spaces is one space also when it began in the text before.
        bool joined = state->break_at > 0 && state->break_at == out->size - 1;
        int32_t p = joined ? state->break_at : out->size;
        if (!joined) {
          put_bytes(out, " ", 1);
          state->column++;
          state->at_content_start = false;
        }
        // Breaking before a digit could start a line with an ordered-list marker.
        if (!ascii_is_digit(s[i + n])) {
          state->break_at = p;
          if (!joined) state->break_lazy = has_content(state);
        } else if (joined) {
          state->break_at = 0;
        }
      }
    } else if (mode == VELLIX_ESC_NONE) {
      if (c == '\n') {
        end_line(state);
        start_line(state);
        if (lazy_now(state)) start_lazy_line(state);
      } else {
        if (ill_formed)
          utf8_encode_char(c, out);
        else
          put_bytes(out, s + i, n);
        state->column++;
        state->at_line_start = false;
        state->at_content_start = state->at_content_start && is_digit(c);
      }
    } else {
      state->write_char(state, mode, c, s[i + n]);
      state->at_line_start = false;
      state->at_content_start = state->at_content_start && is_digit(c);
    }

    // A line is broken once something follows the space: broken at the space
    // itself, it would be left empty, which reads as a blank line if a line
    // end or another space came next.
    if (state->width > 0 && state->column > state->width && !state->at_line_start &&
        state->break_at > 0 && state->break_at < out->size - 1)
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
  const vellix_node *child = first_child(node);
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
  put_bytes(state->buffer, text, len);
  state->column += len;
}

void emit_code_point_encoded(vellix_render_state *state, int32_t c) {
  if (c < 0x80) {
    unsigned char byte = static_cast<unsigned char>(c);
    put_bytes(state->buffer, &byte, 1);
  } else {
    utf8_encode_char(c, state->buffer);
  }
  state->column++;
}

// Pending newlines still recorded in the state are dropped.
char *take_output(vellix_render_state *state) {
  vellix_strbuf *out = state->buffer;
  if (out->size == 0 || out->ptr[out->size - 1] != '\n') end_line(state);
  return reinterpret_cast<char *>(vellix_strbuf_take(out));
}

}  // namespace vellix
