// inlines.cpp: the inline parse of one block: set-up, dispatch, text runs, breaks, escapes,
// entities.
#include "inline/inlines.h"

#include <array>
#include <cstring>

#include "escape/entities.h"
#include "foundation/chars.h"
#include "inline/inline_internal.h"

namespace vellix {

namespace {

enum handler : uint8_t {
  H_TEXT,
  H_LINE_ENDING,
  H_CODE,
  H_BACKSLASH,
  H_ENTITY,
  H_ANGLE,
  H_DELIMITER,
  H_HYPHEN,
  H_PERIOD,
  H_OPEN,
  H_BANG,
  H_CLOSE,
};

struct dispatch_entry {
  char byte;
  handler h;
};

constexpr dispatch_entry dispatch_entries[] = {
    {'\n', H_LINE_ENDING}, {'\r', H_LINE_ENDING}, {'`', H_CODE},      {'\\', H_BACKSLASH},
    {'&', H_ENTITY},       {'<', H_ANGLE},        {'*', H_DELIMITER}, {'_', H_DELIMITER},
    {'\'', H_DELIMITER},   {'"', H_DELIMITER},    {'-', H_HYPHEN},    {'.', H_PERIOD},
    {'[', H_OPEN},         {'!', H_BANG},         {']', H_CLOSE},
};

constexpr std::array<uint8_t, 256> make_dispatch() {
  std::array<uint8_t, 256> t{};
  for (const auto &e : dispatch_entries) t[static_cast<unsigned char>(e.byte)] = e.h;
  return t;
}

constexpr std::array<uint8_t, 256> byte_set(const char *bytes) {
  std::array<uint8_t, 256> t{};
  for (; *bytes; bytes++) t[static_cast<unsigned char>(*bytes)] = 1;
  return t;
}

constexpr std::array<uint8_t, 256> dispatch = make_dispatch();

// Bytes that end a text run. Every byte with a handler of its own is in the
// smart set; the plain set leaves out the four that only matter for smart
// punctuation, so that without it they stay inside ordinary runs.
constexpr std::array<uint8_t, 256> stop_plain = byte_set("\n\r!&*<[\\]_`");
constexpr std::array<uint8_t, 256> stop_smart = byte_set("\n\r!&*<[\\]_`\"'-.");

vellix_node *read_text_run(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  const uint8_t *stop = smart_punct(st) ? stop_smart.data() : stop_plain.data();
  int32_t len = st->input.len, start = st->pos, end = start + 1;
  while (end < len && !stop[in[end]]) end++;
  int32_t text_end = end;
  // Spaces before a line ending belong to the break, never to the text.
  if (end < len && (in[end] == '\n' || in[end] == '\r'))
    while (text_end > start && ascii_is_space(in[text_end - 1])) text_end--;
  st->pos = end;
  return new_text_node(st, start, end - 1, in + start, text_end - start);
}

// Consumes CR, LF or CR LF at pos and moves the position bookkeeping to the
// start of the next line.
void consume_line_ending(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t len = st->input.len;
  if (st->pos < len && in[st->pos] == '\r') st->pos++;
  if (st->pos < len && in[st->pos] == '\n') st->pos++;
  st->line++;
  st->line_origin = -st->pos;
}

vellix_node *read_line_ending(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t nl = st->pos;
  consume_line_ending(st);
  while (st->pos < st->input.len && (in[st->pos] == ' ' || in[st->pos] == '\t')) st->pos++;
  bool hard = nl >= 2 && in[nl - 1] == ' ' && in[nl - 2] == ' ';
  return new_break_node(st, hard ? VELLIX_NODE_LINEBREAK : VELLIX_NODE_SOFTBREAK);
}

vellix_node *read_backslash(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t b = st->pos++;
  unsigned char c = st->pos < st->input.len ? in[st->pos] : 0;
  if (ascii_is_punct(c)) {
    st->pos++;
    return new_text_node(st, b, b + 1, in + b + 1, 1);
  }
  if (c == '\r' || c == '\n') {
    consume_line_ending(st);
    return new_break_node(st, VELLIX_NODE_LINEBREAK);
  }
  return new_text_node(st, b, b, in + b, 1);
}

vellix_node *read_entity(vellix_inline_state *st) {
  int32_t a = st->pos++;
  vellix_strbuf buf = strbuf_with(st->mem);
  int32_t n = unescape_entity(&buf, st->input.data + st->pos, st->input.len - st->pos);
  if (n == 0) return new_text_node(st, a, a, st->input.data + a, 1);
  st->pos += n;
  return new_text_node_from_buffer(st, a, st->pos - 1, &buf);
}

vellix_node *read_bang(vellix_inline_state *st) {
  if (st->pos + 1 < st->input.len && st->input.data[st->pos + 1] == '[')
    return open_bracket(st, true);
  int32_t b = st->pos++;
  return new_text_node(st, b, b, st->input.data + b, 1);
}

vellix_node *dispatch_byte(vellix_inline_state *st) {
  unsigned char c = st->input.data[st->pos];
  switch (dispatch[c]) {
    case H_LINE_ENDING:
      return read_line_ending(st);
    case H_CODE:
      return read_code_span(st);
    case H_BACKSLASH:
      return read_backslash(st);
    case H_ENTITY:
      return read_entity(st);
    case H_ANGLE:
      return read_angle_bracket(st);
    case H_DELIMITER:
      return read_delimiter_run(st, c);
    case H_HYPHEN:
      return read_hyphens(st);
    case H_PERIOD:
      return read_periods(st);
    case H_OPEN:
      return open_bracket(st, false);
    case H_BANG:
      return read_bang(st);
    case H_CLOSE:
      return close_bracket(st);
    default:
      return read_text_run(st);
  }
}

}  // namespace

void parse_block_inlines(vellix_mem *mem, vellix_node *block, vellix_reference_map *refs,
                         int options) {
  vellix_inline_state st;
  st.mem = mem;
  st.input = {block->literal, block->literal ? block->literal_len : 0};
  st.html_skip = 0;
  st.line = block->start_line;
  st.pos = 0;
  st.block_column = block->start_column + block->content_offset - 1;
  st.line_origin = 0;
  st.references = refs;
  st.delimiters = nullptr;
  st.brackets = nullptr;
  st.closers_scanned = false;
  st.closer_starts_ready = false;
  st.options = options;
  for (int32_t &p : st.html_unclosed_before) p = 0;
  while (st.input.len > 0 && ascii_is_space(st.input.data[st.input.len - 1])) st.input.len--;

  // A NUL would end the parse early; the block parser never lets one through.
  while (st.pos < st.input.len && st.input.data[st.pos] != 0) {
    vellix_node *node = dispatch_byte(&st);
    if (node) append_child_unchecked(block, node);
  }

  resolve_emphasis(&st, 0);
  while (st.delimiters) remove_delimiter(&st, st.delimiters);
  while (st.brackets) pop_bracket(&st);
}

}  // namespace vellix
