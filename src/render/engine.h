// engine.h: the line-wrapping engine shared by the CommonMark, LaTeX and man writers.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/strbuf.h"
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

// A back end's node handler: returns 0 to skip the node's descendants (and its
// exit event), anything else to go on.
using node_handler = int (*)(vellix_render_state *state, vellix_node *node, vellix_event_type event,
                             int32_t options);

struct vellix_render_state {
  int32_t options;
  vellix_mem *mem;
  vellix_strbuf *buffer;
  // Written at the start of every output line; ASCII only, so that its byte
  // count is its column count. Back ends grow it on entering a container and
  // cut it back on leaving.
  vellix_strbuf *prefix;
  int32_t column;
  int32_t width;             // 0 or less: never wrap
  int32_t pending_newlines;  // 0, 1 (end the line) or 2 (also leave a blank line)
  int32_t break_at;          // output offset of the last breakable space, 0 for none
  bool at_line_start;
  bool at_content_start;  // only ASCII digits written on this line so far
  bool no_wrap;
  bool tight_item;            // blank-line requests are weakened to line ends
  void *item_block_counters;  // the man writer's stack; the engine never touches it
  char_writer write_char;
  void (*request_line_end)(vellix_render_state *state);
  void (*request_blank_line)(vellix_render_state *state);
  void (*emit)(vellix_render_state *state, const char *text, bool wrap, vellix_escape_mode mode);
  void *list_numbers;  // open lists and their last numbered items; see item_number
  // The list whose exit came last and the marker it was opened with, so that
  // a list entered right after it can still tell which marker to avoid.
  vellix_node *closed_list;
  char closed_list_marker;
};

// Walks root with handler and returns the newline-terminated output, owned by
// the caller and allocated with the root's allocator.
char *run_renderer(vellix_node *root, int32_t options, int32_t width, char_writer writer,
                   node_handler handler);

// For character writers only: raw appends that keep the column right but do
// no prefix, line-end or wrap handling.
void emit_ascii(vellix_render_state *state, const char *text);
void emit_code_point(vellix_render_state *state, int32_t c);

// Item numbers in one pass. A back end that numbers items calls open_list and
// close_list on a list's enter and exit events; item_number then gives the
// list's start plus the item's previous siblings, counting only when the
// item is not the one last numbered or the one after it.
//
// open_list also keeps the marker character the back end chose for the
// list's items (0 for none): list_marker gives it back while the list is the
// innermost open one, and closed_marker for the list closed last, 0 for any
// other list.
void open_list(vellix_render_state *state, vellix_node *list, char marker = 0);
void close_list(vellix_render_state *state, vellix_node *list);
int64_t item_number(vellix_render_state *state, vellix_node *item);
char list_marker(const vellix_render_state *state, const vellix_node *list);
char closed_marker(const vellix_render_state *state, const vellix_node *list);

// Fixed markup, the common case of emit.
inline void emit_literal(vellix_render_state *state, const char *text) {
  state->emit(state, text, false, VELLIX_ESC_NONE);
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
