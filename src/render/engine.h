// engine.h: the line-wrapping engine shared by the CommonMark, LaTeX and man writers.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "foundation/strbuf.h"
#include "tree/iter.h"
#include "tree/node.h"

namespace vellix {

// How text handed to emit is treated. NONE is written by the engine itself
// (its newlines end lines); the others go through the back end's writer.
enum vellix_escape_mode : int32_t {
  VELLIX_ESC_NONE = 0,
  VELLIX_ESC_TEXT = 1,
  VELLIX_ESC_TITLE = 2,
  VELLIX_ESC_URL = 3,
};

struct vellix_render_state;

// A back end's character writer: (state, mode, code point, byte that follows
// the character in its text, 0 at the end). It must account for every
// character it writes in state->column, which emit_ascii and emit_code_point do.
using char_writer = void (*)(vellix_render_state *state, vellix_escape_mode mode, int32_t c,
                             unsigned char next);

// Which bytes emit must stop at rather than copy with a run of others: bit
// (1 << mode) of a byte's entry when text in that mode hands the byte to the
// writer, or to the engine itself in VELLIX_ESC_NONE, and wrap_stop when
// wrapping must see it. A byte left clear in a mode is one the writer always
// writes as itself, whatever the state and the byte after it, so that most
// text is copied without a call per character.
using byte_stops = std::array<uint8_t, 256>;
inline constexpr uint8_t wrap_stop = 1 << 4;

// A writer's table from a predicate telling which ASCII bytes it may write
// otherwise than as themselves, or must know about, in a mode. Bytes from
// 0x80 up always stop, since they are decoded one character at a time. The
// terminating NUL stops every mode, so that a scan for the end of a run
// needs no bound of its own (text handed to emit never holds a NUL).
inline constexpr uint8_t every_stop = 0xFF;

template <class Needs>
constexpr byte_stops stops_for(Needs writer_needs) {
  byte_stops t{};
  t[0] = every_stop;
  for (int b = 1; b < 256; b++) {
    if (b >= 0x80) {
      t[b] = every_stop;
      continue;
    }
    uint8_t v = 0;
    if (b == '\n') v |= 1 << VELLIX_ESC_NONE;
    if (b == ' ') v |= wrap_stop;
    for (int m = VELLIX_ESC_TEXT; m <= VELLIX_ESC_URL; m++)
      if (writer_needs(static_cast<vellix_escape_mode>(m), b)) v |= static_cast<uint8_t>(1 << m);
    t[b] = v;
  }
  return t;
}

// For a writer whose escapes all concern punctuation, spaces and control
// characters, whatever they depend on: runs of letters and digits go past it.
inline constexpr byte_stops writer_sees_all_but_alnum = stops_for([](vellix_escape_mode, int b) {
  return !((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'));
});

// For a writer without a table of its own: it sees every escaped byte.
inline constexpr byte_stops writer_sees_all =
    stops_for([](vellix_escape_mode, int) { return true; });

// The engine's part of one rendering call. A back end's context derives from
// it and adds what only that back end keeps, so its node handler gets the
// whole context typed. The state owns its two buffers; it is never copied,
// since buffer and prefix point into it.
struct vellix_render_state {
  vellix_render_state(vellix_node *root, int32_t options, int32_t width, char_writer writer,
                      const byte_stops *stops = &writer_sees_all);
  ~vellix_render_state();
  vellix_render_state(const vellix_render_state &) = delete;
  vellix_render_state &operator=(const vellix_render_state &) = delete;

  int32_t options;
  vellix_mem *mem;
  vellix_strbuf *buffer;
  // Written at the start of every output line; ASCII only, so that its byte
  // count is its column count. Back ends grow it on entering a container and
  // cut it back on leaving.
  vellix_strbuf *prefix;
  int32_t column = 0;
  int32_t width;                 // 0 or less: never wrap
  int32_t pending_newlines = 0;  // 0, 1 (end the line) or 2 (also leave a blank line)
  int32_t break_at = 0;          // output offset of the last breakable space, 0 for none
  bool at_line_start = true;
  bool at_content_start = true;  // only ASCII digits written on this line so far
  bool no_wrap = false;
  bool tight_item = false;  // blank-line requests are weakened to line ends
  char_writer write_char;
  const byte_stops *stops;

  // The engine's own record of lazy continuation lines (allow_lazy_lines):
  // whether the back end allows them, whether the block has written content
  // yet (known to be absent before lazy_mark in the output), whether
  // break_at lies after that content, and where the current line starts
  // when it went without the prefix (-1 when it did not).
  bool lazy_allowed = false;
  bool lazy_ready = false;
  bool break_lazy = false;
  int32_t lazy_mark = 0;
  int32_t lazy_line = -1;

 private:
  vellix_strbuf output_, prefix_;
};

// The output routine: writes text in the given mode, settling pending line
// ends first, writing the prefix at line starts and, when wrap is set and
// no_wrap is not, breaking lines at spaces to keep within the width.
void emit(vellix_render_state *state, const char *text, bool wrap, vellix_escape_mode mode);
void request_line_end(vellix_render_state *state);
void request_blank_line(vellix_render_state *state);

// Lets the continuation lines of the block being written begin without the
// prefix, as CommonMark 0.30 reads a paragraph's lazy continuation lines.
// A back end turns this on when it enters a paragraph and off when it
// leaves, before the prefix changes. Only a prefix longer than lazy_prefix
// is left off: paid on every line, it makes the output grow with depth
// times lines. Once the block has written content, the lines begun inside
// it by a line end, by a newline in unescaped text or by wrapping go
// without it; a line that would read differently there (a list marker, an
// HTML block start, an underline or a quote marker at its start) gets it
// after all. The empty lines of code and raw HTML under such a prefix
// carry it without its trailing spaces, which mean nothing there.
inline constexpr int32_t lazy_prefix = 32;
void allow_lazy_lines(vellix_render_state *state, bool allow);

// For character writers only: raw appends that keep the column right but do
// no prefix, line-end or wrap handling.
void emit_ascii(vellix_render_state *state, const char *text);
void emit_code_point_encoded(vellix_render_state *state, int32_t c);

// Character writers call this for nearly every byte of text, so an ASCII
// byte with room for it is stored here without a call.
inline void emit_code_point(vellix_render_state *state, int32_t c) {
  vellix_strbuf *out = state->buffer;
  if (c >= 0 && c < 0x80 && out->capacity - out->size > 1) {
    out->ptr[out->size++] = static_cast<unsigned char>(c);
    out->ptr[out->size] = 0;
    state->column++;
    return;
  }
  emit_code_point_encoded(state, c);
}

// Ends the output with a newline and hands it to the caller.
char *take_output(vellix_render_state *state);

// Walks root, calling handler(state, node, event) for every event, and
// returns the newline-terminated output, owned by the caller and allocated
// with the root's allocator. A handler returns 0 to skip the node's
// descendants (and its exit event), anything else to go on.
template <class Context, class Handler>
char *run_renderer(Context *state, vellix_node *root, Handler handler) {
  static_assert(std::is_base_of_v<vellix_render_state, Context>);
  vellix_iter *iter = vellix_iter_new(root);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(iter)) != VELLIX_EVENT_DONE) {
    vellix_node *node = vellix_iter_get_node(iter);
    if (!handler(state, node, ev)) vellix_iter_reset(iter, node, VELLIX_EVENT_EXIT);
  }
  vellix_iter_free(iter);
  return take_output(state);
}

struct list_entry;

// The context of a back end that numbers list items in one pass. It calls
// open_list and close_list on a list's enter and exit events; item_number
// then gives the list's start plus the item's previous siblings, counting
// only when the item is not the one last numbered or the one after it.
struct numbering_state : vellix_render_state {
  using vellix_render_state::vellix_render_state;
  // Lists stay open only when a handler skipped their exit events.
  ~numbering_state();

  list_entry *open_lists = nullptr;  // innermost first
};

void open_list(numbering_state *state, vellix_node *list);
// Returns whether list was the innermost open list, which is then closed.
bool close_list(numbering_state *state, vellix_node *list);
int64_t item_number(numbering_state *state, vellix_node *item);
// The innermost open list, or NULL.
const vellix_node *innermost_list(const numbering_state *state);

// True when the node's children are text nodes only whose literals, read in
// order, are exactly text: the run a merge of adjacent text would make,
// compared without merging, since a writer only reads the tree.
bool children_spell(const vellix_node *node, const char *text);

// Fixed markup, the common case of emit.
inline void emit_literal(vellix_render_state *state, const char *text) {
  emit(state, text, false, VELLIX_ESC_NONE);
}

// Markup that depends on nothing but a node's type, as a back end's table
// indexed by node type: a request for a line end or a blank line, a literal
// (NULL for none), and another request.
enum class spacing : uint8_t { none, line_end, blank_line };

struct markup {
  spacing before;
  const char *text;
  spacing after;
};

struct node_markup {
  markup enter, exit;
};

// Built with per_type from a switch over every node type, so that a type a
// writer forgets fails the build; unknown types take the last slot.
using markup_table = std::array<node_markup, node_type_count + 1>;

constexpr markup literally(const char *text) { return {spacing::none, text, spacing::none}; }
constexpr markup then(spacing after) { return {spacing::none, nullptr, after}; }

void write_markup(vellix_render_state *state, const markup &m);

// Writes the table's markup for the node and event.
void write_fixed_markup(vellix_render_state *state, const markup_table &table,
                        const vellix_node *node, vellix_event_type event);

}  // namespace vellix
