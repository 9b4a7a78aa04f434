// commonmark.cpp: writes a tree back out as CommonMark Markdown through the wrapping engine.
#include <array>
#include <cstdio>
#include <cstring>

#include "escape/entities.h"
#include "foundation/chars.h"
#include "foundation/utf8.h"
#include "render/commonmark_emphasis.h"
#include "render/commonmark_source_form.h"
#include "render/engine.h"
#include "scan/autolink_literals.h"
#include "scan/bytesets.h"
#include "scan/scanners.h"

using namespace vellix;

namespace {

// ---- character writer ------------------------------------------------------

// Bytes that always need a backslash in text, whatever their position.
constexpr auto text_specials = [] {
  std::array<bool, 128> t{};
  for (unsigned char c : "!#*<>[\\]_`") t[c] = true;
  t[0] = false;
  return t;
}();

bool follows_digit(const vellix_render_state *state) {
  const vellix_strbuf *out = state->buffer;
  return out->size > 0 && ascii_is_digit(out->ptr[out->size - 1]);
}

// True just after a space at which the engine may still break the line, so
// that what comes next may yet begin a line.
bool after_break_point(const vellix_render_state *state) {
  return state->break_at > 0 && state->break_at == state->buffer->size - 1;
}

// True where the next character begins a line or may yet be moved to the
// start of one. A column at the prefix's width means nothing else is on the
// line yet, which also holds just after wrapping broke a line at a space
// with nothing after it (and cleared at_content_start).
bool at_line_head(const vellix_render_state *state) {
  return state->at_content_start || state->column == state->prefix->size ||
         after_break_point(state);
}

bool ends_marker_digits(const vellix_render_state *state, unsigned char next) {
  return follows_digit(state) && (next == 0 || ascii_is_space(next));
}

// The escapes of text that do not depend on where on its line it falls.
bool escaped_anywhere(int32_t options, int32_t c, unsigned char next) {
  if (c >= 0x80) return false;
  if (c < 0x20 || text_specials[c]) return true;
  if (c == '&' && ascii_is_alpha(next)) return true;
  // Any tilde may pair with another into strikethrough.
  if ((options & VELLIX_OPT_STRIKETHROUGH) && c == '~') return true;
  return (options & VELLIX_OPT_SMART_PUNCT) &&
         ((c == '-' && next == '-') || (c == '.' && next == '.') || c == '"' || c == '\'');
}

bool text_needs_escape(const vellix_render_state *state, int32_t c, unsigned char next) {
  if (escaped_anywhere(state->options, c, next)) return true;
  if (!at_line_head(state)) return false;
  // Only at the start of a line could these begin a list item, a setext
  // underline, a code fence or an ordered-list marker after the digits
  // already written. Wrapping may yet move text after a space to a line
  // start, so that position counts as one.
  if (c == '+' || c == '-' || c == '=') return !follows_digit(state);
  // A line of pipes, colons and hyphens makes the line before it a table's
  // header; with "-" escaped, so is every such line that begins with "|"
  // or ":".
  if ((state->options & VELLIX_OPT_TABLES) && (c == '|' || c == ':')) return !follows_digit(state);
  if (c == '~') return next == '~';
  if (c == '.' || c == ')') return ends_marker_digits(state, next);
  return false;
}

bool needs_escape(const vellix_render_state *state, vellix_escape_mode mode, int32_t c,
                  unsigned char next) {
  switch (mode) {
    case VELLIX_ESC_TEXT:
      return text_needs_escape(state, c, next);
    // Destinations and titles decode character references too.
    // A line end in a title could begin a block on the next line.
    case VELLIX_ESC_TITLE:
      return c == '"' || c == '<' || c == '>' || c == '\\' || c == '`' || c == '\n' || c == '\r' ||
             (c == '&' && (ascii_is_alpha(next) || next == '#'));
    case VELLIX_ESC_URL:
      return c == '<' || c == '>' || c == '`' || c == '(' || c == ')' || c == '\\' ||
             ascii_is_space(static_cast<unsigned char>(c)) ||
             (c == '&' && (ascii_is_alpha(next) || next == '#'));
    default:
      return false;
  }
}

// A byte order mark is dropped where it begins the input, so one that
// begins the output is written as a character reference.
constexpr int32_t byte_order_mark = 0xFEFF;

void write_char(vellix_render_state *state, vellix_escape_mode mode, int32_t c,
                unsigned char next) {
  if (c == byte_order_mark && state->buffer->size == 0) {
    emit_ascii(state, "&#65279;");
    return;
  }
  if (c >= 0x80 || !needs_escape(state, mode, c, next)) {
    emit_code_point(state, c);
    return;
  }
  char scratch[20];
  if (mode == VELLIX_ESC_URL && ascii_is_space(static_cast<unsigned char>(c))) {
    snprintf(scratch, sizeof scratch, "%%%02X", static_cast<unsigned>(c));
    emit_ascii(state, scratch);
  } else if (ascii_is_punct(static_cast<unsigned char>(c))) {
    emit_ascii(state, "\\");
    emit_code_point(state, c);
  } else {
    snprintf(scratch, sizeof scratch, "&#%d;", static_cast<int>(c));
    emit_ascii(state, scratch);
  }
}

// ---- helpers for the node handler ------------------------------------------

bool allow_wrap(const vellix_render_state *state) {
  return !(state->options & (VELLIX_OPT_SOFT_TO_SPACE | VELLIX_OPT_SOFT_TO_HARD)) &&
         state->width > 0;
}

void emit_text(vellix_render_state *state, const char *text, vellix_escape_mode mode) {
  emit(state, text, allow_wrap(state), mode);
}

void update_tight_item(vellix_render_state *state, vellix_node *node) {
  // An inline node under an inline parent lies in the same block as the
  // node of the event before, so the value stands; this keeps deeply nested
  // inlines from walking their ancestors at every event.
  if (is_inline_type(node->type) && node->parent && is_inline_type(node->parent->type)) return;
  vellix_node *b = node;
  while (b && !is_block_type(b->type)) b = b->parent;
  bool tight = false;
  if (b) {
    vellix_node *parent = b->parent;
    tight =
        (b->type == VELLIX_NODE_ITEM && vellix_node_get_list_tight(parent)) ||
        (parent && parent->type == VELLIX_NODE_ITEM && vellix_node_get_list_tight(parent->parent));
  }
  state->tight_item = tight;
}

// "-" for bullets; the list's own delimiter for ordered lists.
char usual_marker(vellix_node *list) {
  if (vellix_node_get_list_type(list) == VELLIX_LIST_BULLET) return '-';
  return vellix_node_get_list_delim(list) == VELLIX_DELIM_PAREN ? ')' : '.';
}

// True for a block first in the first item of a list right under a
// paragraph in a tight item, where no blank line comes between them: a
// marker alone on its line cannot interrupt the paragraph ("-" would even
// underline it), so HTML or a thematic break there starts on the marker
// line.
bool first_item_under_paragraph_in_tight_item(vellix_node *item) {
  if (!item || item->type != VELLIX_NODE_ITEM || item->prev) return false;
  vellix_node *list = item->parent, *outer = list ? list->parent : nullptr;
  return list && list->prev && list->prev->type == VELLIX_NODE_PARAGRAPH && outer &&
         outer->type == VELLIX_NODE_ITEM && vellix_node_get_list_tight(outer->parent);
}

bool under_paragraph_in_tight_item(vellix_node *block) {
  return !block->prev && first_item_under_paragraph_in_tight_item(block->parent);
}

// Nor can an empty item there, which "-" would even underline: it was read
// from an item that held only a link reference definition, and gets one on
// its marker line again.
bool empty_under_paragraph(vellix_node *item) {
  return !first_child(item) && first_item_under_paragraph_in_tight_item(item);
}

// HTML can there only when it begins with its tag; the parser never makes
// an item so begun of indented HTML.
bool html_on_marker_line(vellix_node *block) {
  return block->type == VELLIX_NODE_HTML_BLOCK && under_paragraph_in_tight_item(block) &&
         *vellix_node_get_literal(block) == '<';
}

// So is a thematic break there, written with stars.
bool break_on_marker_line(vellix_node *block) {
  return block->type == VELLIX_NODE_THEMATIC_BREAK && under_paragraph_in_tight_item(block);
}

bool is_bullet_list(const vellix_node *node) {
  return node && node->type == VELLIX_NODE_LIST &&
         vellix_node_get_list_type(const_cast<vellix_node *>(node)) == VELLIX_LIST_BULLET;
}

// The columns that the spaces and tabs beginning text take when it starts
// at the given column: a tab runs to the next multiple of four.
int32_t indent_at(const char *text, int32_t column) {
  int32_t c = column;
  for (const char *p = text; *p == ' ' || *p == '\t'; p++) c = *p == ' ' ? c + 1 : (c / 4 + 1) * 4;
  return c - column;
}

// Bullet lists first in an item go on its marker line, where the block
// after them stands two columns right of the item's content, level with
// their items' own content (see shifted_after_lists): raw HTML there that
// keeps two spaces of indentation, or a tab, which may then be as wide,
// would be read into the last item. The lists then start below the marker,
// where they are written two columns in, and nothing after them is
// shifted. A marker alone on its line could not interrupt a paragraph just
// before the list, which keeps the lists on it.
bool lists_start_below_marker(const vellix_node *list) {
  const vellix_node *item = list->parent;
  if (list->prev || !item || item->type != VELLIX_NODE_ITEM) return false;
  const vellix_node *after = list, *last_list = list;
  while (is_bullet_list(after)) last_list = after, after = after->next;
  if (!after || after->type != VELLIX_NODE_HTML_BLOCK ||
      first_item_under_paragraph_in_tight_item(const_cast<vellix_node *>(item)))
    return false;
  // An empty last item ends at the blank line written before the HTML in a
  // loose list.
  const vellix_node *last_item = last_child(last_list);
  if (last_item && !first_child(last_item) &&
      !vellix_node_get_list_tight(const_cast<vellix_node *>(item->parent)))
    return false;
  const char *literal = vellix_node_get_literal(const_cast<vellix_node *>(after));
  size_t lead = strspn(literal, " \t");
  return strncmp(literal, "  ", 2) == 0 || memchr(literal, '\t', lead) != nullptr;
}

// Blocks that, first in an item, start on the line after its marker.
bool starts_below_marker(vellix_node *block) {
  if (!block) return true;
  auto type = block->type;
  return (type == VELLIX_NODE_HTML_BLOCK && !html_on_marker_line(block)) ||
         (type == VELLIX_NODE_THEMATIC_BREAK && !break_on_marker_line(block)) ||
         type == VELLIX_NODE_CUSTOM_BLOCK ||
         (is_bullet_list(block) && lists_start_below_marker(block));
}

// Items that open one another share their marker line; when nothing else
// is on it, three or more "-" markers there read as a thematic break. Lists
// that open items always take "-", so only the list that begins the line
// may differ; it may have been switched to "*" (a list right after a list),
// and then the innermost switches too, which is harmless. An ordered
// item's marker ends the run: the markers after it read as a thematic break
// inside that item.
bool markers_read_as_break(vellix_node *list) {
  vellix_node *first = first_child(list);
  if (vellix_node_get_list_type(list) != VELLIX_LIST_BULLET || !first) return false;
  // A table starts below the marker too, but for one under a paragraph (see
  // write_table).
  vellix_node *block = first_child(first);
  if (!starts_below_marker(block) &&
      !(block->type == VELLIX_NODE_TABLE && !under_paragraph_in_tight_item(block)))
    return false;
  int32_t markers = 1;
  vellix_node *l = list;
  while (!l->prev && l->parent && l->parent->type == VELLIX_NODE_ITEM && !starts_below_marker(l)) {
    vellix_node *item = l->parent;
    l = item->parent;
    if (vellix_node_get_list_type(l) != VELLIX_LIST_BULLET) break;
    markers++;
    if (item->prev) break;
  }
  return markers >= 3;
}

// The writer's context: beside the engine's item numbers, the marker chosen
// for each open list (innermost last), and the list whose exit came last
// with its marker, so that a list entered right after it can still tell
// which marker to avoid.
struct cm_state : numbering_state {
  cm_state(vellix_node *root, int32_t options, int32_t width, char_writer writer)
      : numbering_state(root, options, width, writer, &writer_sees_all_but_alnum) {}
  ~cm_state() {
    vellix_strbuf_release(&markers);
    vellix_strbuf_release(&item_leads);
  }

  vellix_strbuf markers = strbuf_with(mem);
  const vellix_node *closed_list = nullptr;
  char closed_list_marker = 0;
  // One more than the output's size just after something that no blank line
  // may follow (see handle_node), 0 for none.
  int32_t blank_barred_at = 0;
  // For HTML, the quotes open around it: one that has closed since was ended
  // by the blank line, which then no longer joins the HTML.
  int32_t barred_quotes = 0;
  // tight_item as the tree has it, before a bar on blank lines forces it.
  bool tight_by_tree = false;
  emphasis_marks emphasis;
  // The overrides for the scope being written (see plan_scope).
  emphasis_plan plan;
  // Links and images open now, whose text is read inside their brackets.
  int32_t link_depth = 0;
  // The output's size just after a link a plan wrote bare, else -1.
  int32_t bare_literal_end = -1;
  // The document's footnote definitions went out ahead of HTML that ran to
  // its end (see write_definitions_ahead).
  bool definitions_written = false;
  // Strikethrough open now, and for each depth modulo 64 whether the open
  // one there was written with "~" (see write_strikethrough).
  int32_t strike_depth = 0;
  uint64_t single_tildes = 0;
  // One more than the output's size just after a footnote reference that
  // begins a line or may yet be moved to the start of one, 0 for none.
  int32_t line_head_reference_end = 0;
  // A heading written as underlined text is open: its lines read as a
  // paragraph's.
  bool in_setext = false;
  // The outermost item whose marker was widened (see widen_for_lazy_html),
  // and by how many columns.
  const vellix_node *widened_item = nullptr;
  int32_t widened_by = 0;
  // For each open item, innermost last, one more than the columns its
  // marker gained for the tabs of raw HTML in it (see lead_for_tabs).
  vellix_strbuf item_leads = strbuf_with(mem);
  // The last item whose marker lost a space to them.
  const vellix_node *narrowed_item = nullptr;
};

void open_marked_list(cm_state *state, vellix_node *list, char marker) {
  open_list(state, list);
  vellix_strbuf_append_byte(&state->markers, marker);
}

void close_marked_list(cm_state *state, vellix_node *list) {
  if (!close_list(state, list)) return;
  vellix_strbuf *markers = &state->markers;
  state->closed_list = list;
  state->closed_list_marker = static_cast<char>(markers->ptr[markers->size - 1]);
  vellix_strbuf_truncate(markers, markers->size - 1);
}

// The marker of list while it is the innermost open one, else 0. An item
// rendered as the root has no list (NULL), and no list is open then either.
char list_marker(const cm_state *state, const vellix_node *list) {
  const vellix_strbuf *markers = &state->markers;
  return list && markers->size > 0 && innermost_list(state) == list
             ? static_cast<char>(markers->ptr[markers->size - 1])
             : 0;
}

// The marker of list if it is the one closed last, else 0.
char closed_marker(const cm_state *state, const vellix_node *list) {
  return state->closed_list == list ? state->closed_list_marker : 0;
}

// CommonMark 0.30 starts a new list where the bullet character or the
// delimiter changes, so a list that directly follows one written with the
// same marker takes the other marker of its kind; it would join the one
// before otherwise.
char choose_marker(cm_state *state, vellix_node *list) {
  char usual = usual_marker(list);
  if (usual == '-' && markers_read_as_break(list)) return '*';
  vellix_node *prev = list->prev;
  if (!prev || prev->type != VELLIX_NODE_LIST || closed_marker(state, prev) != usual) return usual;
  switch (usual) {
    case '-':
      return '*';
    case '.':
      return ')';
    default:
      return '.';
  }
}

// CommonMark 0.30 reads at most nine digits as an ordered-list marker. Only
// the first item's number is read back, so later ones may stop there.
constexpr int64_t max_item_number = 999999999;

// Writes the item's marker into out (at least 32 bytes) and returns its width.
// An item whose first block starts on the next line begins with a blank line,
// and its content column is then one past the marker's delimiter.
int32_t item_marker(cm_state *state, vellix_node *item, char *out) {
  vellix_node *list = item->parent;
  char marker = list_marker(state, list);
  if (!marker) marker = usual_marker(list);
  if (vellix_node_get_list_type(list) == VELLIX_LIST_BULLET)
    return snprintf(out, 32, "  %c ", marker);
  int64_t number = item_number(state, item);
  if (number > max_item_number) number = max_item_number;
  bool below = first_child(item) && starts_below_marker(first_child(item));
  return snprintf(out, 32, "%lld%c%s", static_cast<long long>(number), marker,
                  number < 10 && !below ? "  " : " ");
}

bool indented_line_in(const char *literal);

// The widest indentation, in columns, that begins a line of raw HTML in the
// item after its first, 0 for none. Such lines are written lazily, without
// the prefix (see write_inline_html).
int32_t lazy_html_columns(const vellix_node *item) {
  int32_t widest = 0;
  for (const vellix_node *n = first_child(item); n; n = walk_next(n, item, true)) {
    if (n->type != VELLIX_NODE_HTML_INLINE) continue;
    const char *literal = vellix_node_get_literal(const_cast<vellix_node *>(n));
    if (!indented_line_in(literal)) continue;
    for (const char *p = strchr(literal, '\n'); p; p = strchr(p + 1, '\n')) {
      int32_t columns = 0;
      for (const char *q = p + 1; *q == ' ' || *q == '\t'; q++)
        columns = *q == ' ' ? columns + 1 : (columns / 4 + 1) * 4;
      if (columns > widest) widest = columns;
    }
  }
  return widest;
}

// A lazy line is read as one only if it fails the outermost container, and
// an item takes any line indented as far as its content column: an
// indented line of raw HTML would then continue the item, and lose its
// indentation, or even begin a block there. The outermost item, where a
// paragraph, a quote's marker or an ordered list's marker follows its own on
// the marker line, moves its content column past every such line: by spaces
// after the marker (four at most, or what follows would read as code), then
// before it (three at most). Where that is not far enough, the marker stays
// as it was. (A bullet list there is written after two spaces of its own.)
// Returns the marker's width.
int32_t widen_for_lazy_html(cm_state *state, vellix_node *item, char *marker, int32_t width) {
  vellix_node *first = first_child(item);
  if (state->prefix->size > 0 || !first ||
      !(first->type == VELLIX_NODE_PARAGRAPH || first->type == VELLIX_NODE_BLOCK_QUOTE ||
        (first->type == VELLIX_NODE_LIST &&
         vellix_node_get_list_type(first) == VELLIX_LIST_ORDERED)))
    return width;
  int32_t widest = lazy_html_columns(item);
  if (widest < width) return width;
  int32_t leading = static_cast<int32_t>(strspn(marker, " "));
  int32_t trailing = 0;
  while (trailing < width && marker[width - 1 - trailing] == ' ') trailing++;
  int32_t need = widest + 1 - width;
  int32_t after = need < 4 - trailing ? need : 4 - trailing;
  int32_t before = need - after;
  if (before > 3 - leading) return width;
  memmove(marker + before, marker, static_cast<size_t>(width));
  memset(marker, ' ', static_cast<size_t>(before));
  memset(marker + before + width, ' ', static_cast<size_t>(after));
  marker[width + need] = 0;
  state->widened_item = item;
  state->widened_by = need;
  return width + need;
}

void cut_prefix(vellix_render_state *state, int32_t by) {
  int32_t size = state->prefix->size - by;
  vellix_strbuf_truncate(state->prefix, size > 0 ? size : 0);
}

// Bullet lists that open an item start on its marker line, where the two
// spaces before their own marker move the item's content two columns right
// of its prefix: "  -   - x" has it at column 6. Further bullet lists keep
// to that column through the same two spaces, but any other block after
// them must be indented by two more, or it falls out of the item.
bool shifted_after_lists(vellix_node *item) {
  vellix_node *child = first_child(item);
  if (!is_bullet_list(child) || starts_below_marker(child)) return false;
  while (is_bullet_list(child)) child = child->next;
  return child != nullptr;
}

// True on the exit of the last list of such a leading run, when the rest
// of the item is to be indented by two more columns.
bool ends_leading_lists(vellix_node *list) {
  if (!list->parent || list->parent->type != VELLIX_NODE_ITEM || !list->next ||
      is_bullet_list(list->next))
    return false;
  vellix_node *first = list;
  while (is_bullet_list(first->prev)) first = first->prev;
  return first->prev == nullptr && !starts_below_marker(first);
}

bool is_first_child_of_item(vellix_node *node) {
  return !node->prev && node->parent && node->parent->type == VELLIX_NODE_ITEM;
}

// Raw HTML keeps the spaces and tabs that begin it, and a tab is as wide as
// the column it falls at makes it: one that was read as an HTML block's
// indentation at the item's content column of the text read may be four
// columns wide at the one written, which reads as code. The content column
// moves right until every HTML block right in the item that begins with a
// tab fits in three columns: by spaces before the marker, which stays left
// of the content column of the item before (at least three columns in for
// an ordered one) and of its own parent, and, where the first block is on
// the marker line and is no list, by up to four spaces after it. Returns
// the marker's width.
// HTML right after a leading run of bullet lists kept on the marker line
// stands two columns right of the item's content (see shifted_after_lists),
// where two spaces of its own reach the content column of the run's last
// item and would be read into it. That item then moves its content past
// the HTML; returns the HTML, or NULL when no item need move.
const vellix_node *html_after_leading_lists(const vellix_node *item) {
  const vellix_node *list = item->parent;
  if (item->next || !list || !list->next || list->next->type != VELLIX_NODE_HTML_BLOCK)
    return nullptr;
  const vellix_node *outer = list->parent;
  return outer && outer->type == VELLIX_NODE_ITEM &&
                 shifted_after_lists(const_cast<vellix_node *>(outer))
             ? list->next
             : nullptr;
}

int32_t lead_for_tabs(cm_state *state, vellix_node *item, char *marker, int32_t width) {
  bool shifted = shifted_after_lists(item);
  const vellix_node *html_after = html_after_leading_lists(item);
  int32_t leading = static_cast<int32_t>(strspn(marker, " "));
  int32_t trailing = 0;
  while (trailing < width && marker[width - 1 - trailing] == ' ') trailing++;
  bool ordered = vellix_node_get_list_type(item->parent) == VELLIX_LIST_ORDERED;
  vellix_node *first = first_child(item);
  // Spaces before the marker of a list's first item on the marker line of
  // the item around the list count among those after that marker, and set
  // its content column.
  vellix_node *list = item->parent;
  bool on_outer_marker_line =
      list && !item->prev && is_first_child_of_item(list) && !starts_below_marker(list);
  // After a bullet item that lost a space, content starts three columns in.
  bool after_narrowed = item->prev && item->prev == state->narrowed_item;
  int32_t before_most =
      on_outer_marker_line ? 0 : ((ordered && item->prev) || after_narrowed ? 2 : 3) - leading;
  int32_t after_most =
      first && !starts_below_marker(first) && first->type != VELLIX_NODE_LIST ? 4 - trailing : 0;
  // A bullet item may also lose one of its two spaces: the next item's
  // marker, two columns in, is still left of its content. Not where it
  // shares a line with the marker of the item around its list.
  bool may_lose_one = !ordered && leading == 2 && list && !is_first_child_of_item(list) &&
                      state->widened_item != item;
  for (int32_t step = 0; step <= before_most + after_most + 1; step++) {
    int32_t more = step <= before_most + after_most ? step : -1;
    if (more < 0 && !may_lose_one) break;
    bool fits = true, after_lists = false;
    int32_t column = state->prefix->size + width + more;
    for (vellix_node *b = first; b && fits; b = b->next) {
      after_lists = after_lists || !is_bullet_list(b);
      if (b->type != VELLIX_NODE_HTML_BLOCK) continue;
      const char *literal = vellix_node_get_literal(b);
      if (!memchr(literal, '\t', strspn(literal, " \t"))) continue;
      fits = indent_at(literal, column + (shifted && after_lists ? 2 : 0)) <= 3;
    }
    if (html_after) {
      int32_t at = state->prefix->size + 2;
      const char *literal = vellix_node_get_literal(const_cast<vellix_node *>(html_after));
      fits = fits && at + indent_at(literal, at) < column;
    }
    if (!fits) continue;
    if (more == 0) break;
    if (more < 0) {
      state->narrowed_item = item;
      memmove(marker, marker + 1, static_cast<size_t>(width));
    } else {
      int32_t before = more < before_most ? more : before_most;
      memmove(marker + before, marker, static_cast<size_t>(width));
      memset(marker, ' ', static_cast<size_t>(before));
      memset(marker + before + width, ' ', static_cast<size_t>(more - before));
      marker[width + more] = 0;
    }
    vellix_strbuf_append_byte(&state->item_leads, static_cast<unsigned char>(more + 1));
    return width + more;
  }
  vellix_strbuf_append_byte(&state->item_leads, 1);
  return width;
}

// The block a blank line after this one would follow: the last block of
// the last item of a list, down through lists; NULL for an empty item.
vellix_node *final_block(vellix_node *block) {
  while (block && block->type == VELLIX_NODE_LIST) {
    vellix_node *item = last_child(block);
    block = item ? last_child(item) : nullptr;
  }
  return block;
}

// A blank line right after a thematic break does not make a list loose.
bool ends_in_thematic_break(vellix_node *block) {
  vellix_node *last = final_block(block);
  return last && last->type == VELLIX_NODE_THEMATIC_BREAK;
}

bool runs_to_container_end(const char *literal, size_t len);

// True when the block's written form ends by asking for a blank line that
// makes a list loose, as every block but a list does; a list does when its
// last item does. A thematic break asks for one that does not count, and
// HTML that ran to the end of its container for none (see write_html_block).
bool ends_with_blank(vellix_node *block) {
  vellix_node *last = final_block(block);
  if (!last || last->type == VELLIX_NODE_THEMATIC_BREAK) return false;
  if (last->type != VELLIX_NODE_HTML_BLOCK) return true;
  const char *literal = vellix_node_get_literal(last);
  return !runs_to_container_end(literal, strlen(literal));
}

// Blocks that ask for a blank line before themselves when they follow another.
bool opens_with_blank(vellix_node *block) {
  auto type = block->type;
  return type == VELLIX_NODE_CODE_BLOCK || type == VELLIX_NODE_HTML_BLOCK ||
         type == VELLIX_NODE_THEMATIC_BREAK || type == VELLIX_NODE_CUSTOM_BLOCK;
}

// Whether HTML ends in a blank line of its own: one of nothing but spaces
// and tabs counts as blank too.
bool ends_in_blank_line(const char *literal, size_t len) {
  if (len < 2 || literal[len - 1] != '\n') return false;
  size_t at = len - 1;
  while (at > 0 && (literal[at - 1] == ' ' || literal[at - 1] == '\t')) at--;
  return at > 0 && literal[at - 1] == '\n';
}

// Whether the item ends in HTML that ran to its end, which would take in a
// blank line after it; such HTML may end in a blank line of its own, which
// counts as one after the item.
bool ends_in_open_html(vellix_node *item, bool *with_blank) {
  vellix_node *last = final_block(last_child(item));
  if (!last || last->type != VELLIX_NODE_HTML_BLOCK) return false;
  const char *literal = vellix_node_get_literal(last);
  size_t len = strlen(literal);
  *with_blank = ends_in_blank_line(literal, len);
  return runs_to_container_end(literal, len);
}

bool leaves_blank(vellix_node *item) {
  bool with_blank = false;
  return ends_with_blank(last_child(item)) || (ends_in_open_html(item, &with_blank) && with_blank);
}

// A loose list reads back loose only through a blank line between two of
// its items or two blocks of one item, and those come from the blocks
// written. An empty first item, or one ending in such an item, leaves none
// after it, so when nothing else in the list does, the first item asks for
// one itself. Deciding at the first item alone is enough: any later item
// that leaves a blank line already makes the list loose. Looseness shows
// only in the paragraphs directly in the items; without one it is moot.
// Items that end in HTML that ran to their end can take no blank line, so
// the first item that can asks in their place.
//
// A list of one item has no gap between items, and when its item has no
// gap between blocks either, the item gains one before a link reference
// definition, which writes nothing. The list reads back loose only while
// the definition still stands when the list ends, so no blank line may
// follow it. Only a following block ends such a list, so the definition is
// never last in the document.
//
// A blank line right after a thematic break counts for nothing, so an item
// ending in one writes a definition line before it: the blank line then
// follows the definition, and counts.
enum class looseness_mark { none, blank_line, definition, definition_then_blank };

looseness_mark mark_after_item(vellix_node *item) {
  vellix_node *list = item->parent;
  vellix_node *asking = list ? first_child(list) : nullptr;
  bool with_blank = false;
  while (asking && asking != item && ends_in_open_html(asking, &with_blank)) asking = asking->next;
  if (asking != item || !list || vellix_node_get_list_tight(list) ||
      (item->next && ends_with_blank(last_child(item))))
    return looseness_mark::none;
  bool has_paragraph = false;
  for (vellix_node *i = first_child(list); i; i = i->next) {
    if (i != item && i->next && leaves_blank(i)) return looseness_mark::none;
    for (vellix_node *b = first_child(i); b; b = b->next) {
      has_paragraph = has_paragraph || b->type == VELLIX_NODE_PARAGRAPH;
      // A list followed by a block asks for a blank line on exit, but none
      // may follow HTML that ran to the end, unless it ends in one.
      vellix_node *last = final_block(b);
      const char *literal =
          last && last->type == VELLIX_NODE_HTML_BLOCK ? vellix_node_get_literal(last) : "";
      size_t len = strlen(literal);
      bool open_html = runs_to_container_end(literal, len) && !ends_in_blank_line(literal, len);
      if (b->next && !ends_in_thematic_break(b) && !open_html &&
          (b->type == VELLIX_NODE_LIST || ends_with_blank(b) || opens_with_blank(b->next)))
        return looseness_mark::none;
    }
  }
  if (!has_paragraph) return looseness_mark::none;
  if (!item->next) return looseness_mark::definition;
  return ends_in_thematic_break(last_child(item)) ? looseness_mark::definition_then_blank
                                                  : looseness_mark::blank_line;
}

// Writes the bytes from begin up to end as they are.
void emit_span(vellix_render_state *state, const char *begin, const char *end) {
  if (end == begin) return;
  vellix_strbuf piece = strbuf_with(state->mem);
  vellix_strbuf_append(&piece, reinterpret_cast<const unsigned char *>(begin),
                       static_cast<int32_t>(end - begin));
  emit_literal(state, reinterpret_cast<const char *>(piece.ptr));
  vellix_strbuf_release(&piece);
}

// An info string is read with its backslash escapes and character
// references decoded, so a backslash before punctuation, and an "&" that
// could begin a reference, are escaped; the rest is written as it is.
void write_info(vellix_render_state *state, const char *info) {
  const char *plain = info;
  for (const char *p = info; *p; p++) {
    auto next = static_cast<unsigned char>(p[1]);
    bool escape = (*p == '\\' && ascii_is_punct(next)) ||
                  (*p == '&' && (ascii_is_alpha(next) || next == '#'));
    // A line end, read from a reference, would end the fence's line.
    if (*p == '\n' || *p == '\r') {
      emit_span(state, plain, p);
      emit_literal(state, *p == '\n' ? "&#10;" : "&#13;");
      plain = p + 1;
      continue;
    }
    if (!escape) continue;
    emit_span(state, plain, p);
    emit_literal(state, "\\");
    plain = p;
  }
  emit_literal(state, plain);
}

void write_code_block(vellix_render_state *state, vellix_node *node) {
  if (!is_first_child_of_item(node)) request_blank_line(state);
  const char *info = vellix_node_get_fence_info(node);
  const char *literal = vellix_node_get_literal(node);
  char fence_char = strchr(info, '`') ? '~' : '`';
  // Backtick runs set the length whatever the fence; a tilde fence must also
  // outrun every tilde run, or a line of the code could close it.
  int32_t longest = 0, run = 0, tildes = 0;
  for (const char *p = literal; *p; p++) {
    run = *p == '`' ? run + 1 : 0;
    tildes = *p == '~' ? tildes + 1 : 0;
    if (run > longest) longest = run;
    if (fence_char == '~' && tildes > longest) longest = tildes;
  }
  int32_t fence_len = longest + 1 < 3 ? 3 : longest + 1;

  char piece[2] = {fence_char, 0};
  for (int32_t i = 0; i < fence_len; i++) emit_literal(state, piece);
  emit_literal(state, " ");
  write_info(state, info);
  request_line_end(state);
  emit_literal(state, literal);
  request_line_end(state);
  for (int32_t i = 0; i < fence_len; i++) emit_literal(state, piece);
  request_blank_line(state);
}

// True when the block written next after node is still inside a block
// quote: the quotes open now, one ">" each in the prefix, less those that
// close before it.
int32_t quotes_in_prefix(const vellix_render_state *state) {
  int32_t quotes = 0;
  for (int32_t i = 0; i < state->prefix->size; i++) quotes += state->prefix->ptr[i] == '>';
  return quotes;
}

bool followed_within_quote(const vellix_render_state *state, vellix_node *node) {
  int32_t quotes = quotes_in_prefix(state);
  for (vellix_node *n = node; !n->next; n = n->parent) {
    if (!n->parent) return false;
    if (n->parent->type == VELLIX_NODE_BLOCK_QUOTE) quotes--;
  }
  return quotes > 0;
}

// True for HTML of kinds 1 to 5 whose last line lacks the closing text.
bool runs_to_container_end(const char *literal, size_t len) {
  const auto *text = reinterpret_cast<const unsigned char *>(literal);
  int32_t kind = match_html_block_start(text + strspn(literal, " \t"));
  if (kind < 1 || kind > 5) return false;
  size_t last = len > 0 && literal[len - 1] == '\n' ? len - 1 : len;
  if (last == 0) return true;
  size_t start = last;
  while (start > 0 && literal[start - 1] != '\n') start--;
  // The first line may hold its closing text, the opener included ("<!-->").
  return html_block_end_by_kind[kind](text + start) == 0;
}

// The label of a link reference definition written only for its effect on
// how what follows is read. It is never used: links are always written
// inline and every bracket in text is escaped.
constexpr const char *definition_line = "[//]: #";

// The block that follows this one in the document, NULL for none but
// footnote definitions, which the parser moves to the end.
const vellix_node *following_block(const vellix_node *block) {
  for (const vellix_node *n = block; n; n = n->parent)
    for (const vellix_node *next = n->next; next; next = next->next)
      if (next->type != VELLIX_NODE_FOOTNOTE_DEFINITION) return next;
  return nullptr;
}

// A footnote definition stands in a list to the end of the document, and
// one that nothing refers to leaves nothing. Its label is one of "//",
// "///", ... that no footnote in the document uses; into out (at least 48
// bytes).
void unused_footnote_line(const vellix_node *block, char *out) {
  const vellix_node *doc = block;
  while (doc->parent) doc = doc->parent;
  for (int32_t slashes = 2;; slashes++) {
    char label[40];
    int32_t n = slashes < 39 ? slashes : 39;
    memset(label, '/', static_cast<size_t>(n));
    label[n] = 0;
    bool used = false;
    for (const vellix_node *f = doc; f && !used; f = walk_next(f, doc, true))
      used = (f->type == VELLIX_NODE_FOOTNOTE_DEFINITION ||
              f->type == VELLIX_NODE_FOOTNOTE_REFERENCE) &&
             strcmp(vellix_node_get_footnote_label(const_cast<vellix_node *>(f)), label) == 0;
    if (!used || n == 39) {
      snprintf(out, 48, "[^%s]:", label);
      return;
    }
  }
}

// HTML keeps its indentation, and three columns would take it into the last
// item of a list just before it whose content starts three columns in (an
// ordered item below nine whose first block starts below its marker): a
// definition line at the container's edge ends the list first.
bool indented_into_list(vellix_node *html, const char *literal, int32_t column) {
  vellix_node *list = html->prev;
  if (indent_at(literal, column) < 3 || !list || list->type != VELLIX_NODE_LIST ||
      vellix_node_get_list_type(list) == VELLIX_LIST_BULLET)
    return false;
  vellix_node *item = last_child(list);
  if (!item || !starts_below_marker(first_child(item))) return false;
  int64_t number = vellix_node_get_list_start(list);
  for (vellix_node *i = first_child(list); i != item; i = i->next) number++;
  return number < 10;
}

// A literal's final newline would count towards the blank line asked for
// after the block, which is then left empty, without the prefix; inside a
// quote that empty line ends the quote. There the newline is left to the
// blank line, which carries the prefix.
//
// HTML of the kinds that end only at their own closing text (a comment, a
// "<script>" or the like) runs on through blank lines, so one that never
// closed took every line up to the end of its container, blank ones too: it
// is written whole, each of its lines with the prefix, and no blank line may
// follow until something else is written (see handle_node).
void write_html_block(cm_state *state, vellix_node *node) {
  const char *literal = vellix_node_get_literal(node);
  size_t len = strlen(literal);
  if (indented_into_list(node, literal, state->prefix->size)) {
    request_blank_line(state);
    emit_literal(state, definition_line);
  }
  if (!html_on_marker_line(node)) request_blank_line(state);
  if (runs_to_container_end(literal, len)) {
    emit_literal(state, literal);
    state->blank_barred_at = state->buffer->size + 1;
    state->barred_quotes = quotes_in_prefix(state);
  } else if (len > 0 && literal[len - 1] == '\n' && followed_within_quote(state, node)) {
    vellix_strbuf head = strbuf_with(state->mem);
    vellix_strbuf_append(&head, reinterpret_cast<const unsigned char *>(literal),
                         static_cast<int32_t>(len - 1));
    emit_literal(state, reinterpret_cast<const char *>(head.ptr));
    vellix_strbuf_release(&head);
  } else {
    emit_literal(state, literal);
  }
  request_blank_line(state);
}

// The fewest backticks whose run never occurs in the code, so the span cannot
// close early. With k runs in the code the answer is at most k + 1, so longer
// runs need no mark.
int32_t code_span_ticks(vellix_render_state *state, const char *literal) {
  int32_t runs = 0, run = 0;
  for (const char *p = literal; *p; p++) {
    if (*p == '`' && p[1] != '`') runs++;
  }
  vellix_strbuf seen = strbuf_with(state->mem);
  for (int32_t i = 0; i < runs + 2; i++) vellix_strbuf_append_byte(&seen, 0);
  for (const char *p = literal;; p++) {
    if (*p == '`') {
      run++;
      continue;
    }
    if (run > 0 && run <= runs) seen.ptr[run] = 1;
    run = 0;
    if (!*p) break;
  }
  int32_t n = 1;
  while (seen.ptr[n]) n++;
  vellix_strbuf_release(&seen);
  return n;
}

// Code cannot be escaped, so a line broken inside it could begin with
// markup: its lines break only at a single space before a letter. Runs of
// spaces are content, which wrapping would collapse, so code holding one
// is never broken.
//
// Three or more backticks that wrapping leaves alone on a line, or with
// text but no backtick after them, would open a code fence, so such code
// is never broken.
void emit_code(vellix_render_state *state, const char *literal, int32_t ticks) {
  if (!allow_wrap(state) || strstr(literal, "  ") || ticks >= 3) {
    emit(state, literal, false, VELLIX_ESC_NONE);
    return;
  }
  vellix_strbuf piece = strbuf_with(state->mem);
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(literal); *p; p++) {
    if (*p == ' ' && (ascii_is_alpha(p[1]) || p[1] >= 0x80)) {
      emit(state, reinterpret_cast<const char *>(piece.ptr), false, VELLIX_ESC_NONE);
      vellix_strbuf_clear(&piece);
      emit(state, " ", true, VELLIX_ESC_NONE);
    } else {
      vellix_strbuf_append_byte(&piece, *p);
    }
  }
  emit(state, reinterpret_cast<const char *>(piece.ptr), false, VELLIX_ESC_NONE);
  vellix_strbuf_release(&piece);
}

void write_code_span(vellix_render_state *state, vellix_node *node) {
  const char *literal = vellix_node_get_literal(node);
  size_t len = strlen(literal);
  int32_t ticks = code_span_ticks(state, literal);
  bool all_spaces = strspn(literal, " ") == len;
  bool pad = len == 0 || literal[0] == '`' || literal[len - 1] == '`' ||
             (literal[0] == ' ' && literal[len - 1] == ' ' && !all_spaces);
  for (int32_t i = 0; i < ticks; i++) emit_literal(state, "`");
  if (pad) emit_literal(state, " ");
  emit_code(state, literal, ticks);
  if (pad) emit_literal(state, " ");
  for (int32_t i = 0; i < ticks; i++) emit_literal(state, "`");
}

// The link's URL without a leading "mailto:" when the link can be written as
// an autolink, else NULL. Only a lone text child can be dropped in favour of
// the URL: any further child would be lost.
bool is_autolink_address(vellix_mem *mem, const char *address) {
  vellix_strbuf bracketed = strbuf_with(mem);
  vellix_strbuf_append_cstr(&bracketed, address);
  vellix_strbuf_append_byte(&bracketed, '>');
  bool whole = match_autolink_email(bracketed.ptr) == bracketed.size;
  vellix_strbuf_release(&bracketed);
  return whole;
}

const char *autolink_target(vellix_node *link, bool in_link_text) {
  const char *url = vellix_node_get_url(link);
  if (!url || !*url || !match_scheme(reinterpret_cast<const unsigned char *>(url))) return nullptr;
  // An autolink holds no spaces, angle brackets or control characters.
  for (const char *p = url; *p; p++)
    if (static_cast<unsigned char>(*p) <= ' ' || *p == '<' || *p == '>') return nullptr;
  if (attrs(link).link.title) return nullptr;
  // Character references are decoded in an autolink, where nothing escapes
  // them: "<http://a&ap;>" links to http://a and U+2248.
  for (const char *amp = strchr(url, '&'); amp; amp = strchr(amp + 1, '&')) {
    vellix_strbuf decoded = strbuf_with(node_mem(link));
    int32_t taken = unescape_entity(&decoded, reinterpret_cast<const unsigned char *>(amp + 1),
                                    static_cast<int32_t>(strlen(amp + 1)));
    vellix_strbuf_release(&decoded);
    if (taken > 0) return nullptr;
  }
  // A URI autolink of the mailto scheme ("<mailto:a>") spells its scheme in
  // its text. Inside a link's text it has no other form, since a link
  // there reads as text.
  if (in_link_text && children_spell(link, url)) return url;
  const char *target = strncmp(url, "mailto:", 7) == 0 ? url + 7 : url;
  // "<!" and "<?" at a line start would begin an HTML block.
  if (*target == '!' || *target == '?') return nullptr;
  if (!children_spell(link, target)) return nullptr;
  // An address that an autolink literal took ("a@.b") may be none that the
  // angle brackets take.
  return target == url || is_autolink_address(node_mem(link), target) ? target : nullptr;
}

// HTML that can open a block would end the paragraph if wrapping moved it
// to the start of a line, so the space before it is no break point.
bool opens_block(vellix_node *node) {
  return node && node->type == VELLIX_NODE_HTML_INLINE &&
         match_html_block_start(
             reinterpret_cast<const unsigned char *>(vellix_node_get_literal(node)));
}

bool is_line_end(const vellix_node *node) {
  return !node || node->type == VELLIX_NODE_SOFTBREAK || node->type == VELLIX_NODE_LINEBREAK;
}

// The recogniser reads a whole line, its line end included.
bool tag_opens_block(vellix_node *node) {
  vellix_strbuf line = strbuf_with(node_mem(node));
  vellix_strbuf_append_cstr(&line, vellix_node_get_literal(node));
  vellix_strbuf_append_byte(&line, '\n');
  bool opens = match_html_block_start_7(line.ptr) != 0;
  vellix_strbuf_release(&line);
  return opens;
}

// Whether nothing is written before node among its siblings: the parser
// leaves empty text where it took something off.
bool first_written(const vellix_node *node) {
  const vellix_node *n = node->prev;
  while (n && n->type == VELLIX_NODE_TEXT &&
         !*vellix_node_get_literal(const_cast<vellix_node *>(n)))
    n = n->prev;
  return n == nullptr;
}

// A tag alone on a paragraph's first line would open an HTML block there,
// which it cannot do on a continuation line: a paragraph so begun came after
// a link reference definition, and gets one again.
bool opens_paragraph_as_block(vellix_node *node, bool in_paragraph) {
  // Any inline around it would write its markup first.
  if (!first_written(node) || !in_paragraph) return false;
  // HTML that could open a block of kinds 1 to 6 is written indented after
  // a definition already (see write_inline_html).
  if (opens_block(node)) return false;
  // The whole tag must be on that line; text the parser emptied writes
  // nothing.
  vellix_node *next = node->next;
  while (next && next->type == VELLIX_NODE_TEXT && !*vellix_node_get_literal(next))
    next = next->next;
  if (!is_line_end(next) || strchr(vellix_node_get_literal(node), '\n')) return false;
  return tag_opens_block(node);
}

// A tag first in a paragraph must keep company on its line: wrapping may
// not break right after it (see write_text).
bool follows_leading_tag(const cm_state *state, vellix_node *text) {
  vellix_node *tag = text->prev;
  return tag && tag->type == VELLIX_NODE_HTML_INLINE && first_written(tag) && tag->parent &&
         (tag->parent->type == VELLIX_NODE_PARAGRAPH ||
          (tag->parent->type == VELLIX_NODE_HEADING && state->in_setext)) &&
         !strchr(vellix_node_get_literal(tag), '\n') && tag_opens_block(tag);
}

bool indented_line_in(const char *literal) {
  for (const char *p = strchr(literal, '\n'); p; p = strchr(p + 1, '\n'))
    if (p[1] == ' ' || p[1] == '\t') return true;
  return false;
}

// A line of raw HTML in a paragraph is a continuation line, whose
// indentation is taken off; one beginning where a block could begin came
// indented, and is indented again, by as much as keeps it from opening one.
// Where tables are read, a line beginning with "|" or ":" may be a table's
// delimiter row, which would turn the lines before it into a header: a
// lazy one in the source could not, and written after the prefix it would.
bool may_begin_block(unsigned char c, int32_t options) {
  return ascii_is_digit(c) || strchr("#>-+*=_`~<", c) ||
         ((options & VELLIX_OPT_TABLES) && (c == '|' || c == ':'));
}

//
// A lazy line keeps its indentation, so such HTML is written without lazy
// lines, each of them after the prefix.
bool indents_a_line(const char *literal, int32_t options) {
  for (const char *p = strchr(literal, '\n'); p; p = strchr(p + 1, '\n'))
    if (p[1] && may_begin_block(static_cast<unsigned char>(p[1]), options)) return true;
  return false;
}

void emit_html_lines(vellix_render_state *state, const char *literal) {
  if (!indents_a_line(literal, state->options)) {
    emit_literal(state, literal);
    return;
  }
  bool lazy = state->lazy_allowed;
  if (lazy) allow_lazy_lines(state, false);
  const char *from = literal;
  for (const char *p = strchr(literal, '\n'); p; p = strchr(p + 1, '\n')) {
    if (!p[1] || !may_begin_block(static_cast<unsigned char>(p[1]), state->options)) continue;
    emit_span(state, from, p + 1);
    emit_literal(state, "    ");
    from = p + 1;
  }
  emit_literal(state, from);
  if (lazy) allow_lazy_lines(state, true);
}

// A task item's box stands before its first paragraph on the marker line,
// so HTML first in that paragraph does not begin a line.
bool after_task_box(const vellix_node *paragraph) {
  const vellix_node *item = paragraph->parent;
  return !paragraph->prev && item && item->type == VELLIX_NODE_ITEM &&
         attrs(item).list.task != VELLIX_TASK_NONE;
}

// Such HTML after a line end, as when it followed a soft break, is indented
// as far as a continuation line may be without opening the block.
// Nothing but the prefix since the last line end, or a line end still due.
// (The column alone can tell wrong after lines written lazily, without the
// prefix.)
bool nothing_on_line(const vellix_render_state *state) {
  if (state->pending_newlines > 0) return true;
  const vellix_strbuf *out = state->buffer;
  int32_t start = out->size;
  while (start > 0 && out->ptr[start - 1] != '\n') start--;
  return out->size - start <= state->prefix->size &&
         memcmp(out->ptr + start, state->prefix->ptr, out->size - start) == 0;
}

void write_inline_html(cm_state *state, vellix_node *node) {
  if (after_break_point(state) && opens_block(node)) state->break_at = 0;
  // First in a paragraph, indentation would make code of it; such a
  // paragraph followed a link reference definition, and gets one again.
  vellix_node *parent = node->parent;
  bool in_paragraph = parent && !after_task_box(parent) &&
                      (parent->type == VELLIX_NODE_PARAGRAPH ||
                       (parent->type == VELLIX_NODE_HEADING && state->in_setext));
  if (first_written(node) && in_paragraph && opens_block(node)) {
    emit_literal(state, definition_line);
    request_line_end(state);
  }
  if (nothing_on_line(state) && opens_block(node)) emit_literal(state, "    ");
  if (opens_paragraph_as_block(node, in_paragraph)) {
    emit_literal(state, definition_line);
    request_line_end(state);
  }
  const char *literal = vellix_node_get_literal(node);
  if (!state->prefix->size || !indented_line_in(literal)) {
    emit_html_lines(state, literal);
    return;
  }
  // CommonMark 0.30 takes the indentation off a paragraph's continuation
  // lines but keeps it on lazy ones, which is the only way such a line comes
  // to be inside a container: it is written lazily again, without the prefix.
  vellix_strbuf prefix = strbuf_with(state->mem);
  vellix_strbuf_append(&prefix, state->prefix->ptr, state->prefix->size);
  const char *first_end = strchr(literal, '\n') + 1;
  vellix_strbuf head = strbuf_with(state->mem);
  vellix_strbuf_append(&head, reinterpret_cast<const unsigned char *>(literal),
                       static_cast<int32_t>(first_end - literal));
  emit_literal(state, reinterpret_cast<const char *>(head.ptr));
  vellix_strbuf_release(&head);
  vellix_strbuf_truncate(state->prefix, 0);
  emit_literal(state, first_end);
  vellix_strbuf_clear(state->prefix);
  vellix_strbuf_append(state->prefix, prefix.ptr, prefix.size);
  vellix_strbuf_release(&prefix);
}

bool last_byte_is_space(const vellix_render_state *state) {
  const vellix_strbuf *out = state->buffer;
  return out->size > 0 && out->ptr[out->size - 1] == ' ';
}

// True when the line ends after the text (in document order within its
// block), so that its trailing spaces would be taken off: at a break or at
// the end of the block. A soft break counts even when written as a space,
// since wrapping may end the line there.
bool ends_before_line_end(vellix_node *text) {
  vellix_node *n = text;
  while (!n->next && n->parent && is_inline_type(n->parent->type)) n = n->parent;
  vellix_node *next = n->next;
  return !next || next->type == VELLIX_NODE_SOFTBREAK || next->type == VELLIX_NODE_LINEBREAK;
}

// ---- text that would read back as an autolink literal -------------------

// With VELLIX_OPT_AUTOLINKS, text that was read as text may still spell a
// bare URL, a www. domain or an address once written: inside a bracket that
// never closed, or where an escape or a reference cut it into runs ("a\+@b.c"
// has no address, "a+@b.c" has). A backslash before the byte that makes the
// link (the period of "www.", the ":" of a URL, the "@" of an address) ends
// the run there and keeps it text. Inside a link's or image's brackets no
// literal is looked for, so there the text stays as it is.
//
// The text is searched as the reader will see it: with a backslash before
// every byte the writer escapes wherever it stands, since those cut domains
// and addresses short ("www.a_b.com" is no link, "www.a\_b.com" is one to
// www.a). At the text's start, the byte before is the one last written.
struct literal_breaks {
  vellix_mem *mem;
  unsigned char *before = nullptr;  // before[i]: a backslash goes before text[i]
  ~literal_breaks() {
    if (before) mem->free(before);
  }
};

// A www. domain or URL begins a link only at a line start or after these.
constexpr byte_set opens_web_link = scan::whitespace | bytes_of("*_~(");

bool web_link_may_open(const vellix_render_state *state) {
  const vellix_strbuf *out = state->buffer;
  return line_is_empty(state) || after_break_point(state) ||
         opens_web_link[out->ptr[out->size - 1]];
}

// The bytes that end a run of text for the reader: always, with smart
// punctuation, and with strikethrough ("~", above).
constexpr byte_set run_stops = bytes_of("\n\r!&*<[\\]_`");
constexpr byte_set smart_stops = bytes_of("\"'-.");

bool may_spell_literal(const char *text) {
  return strstr(text, "www.") || strstr(text, "://") || strchr(text, '@');
}

// Where the reader would take the literal m of the escaped text for a link.
int32_t link_maker(const unsigned char *escaped, autolink_match m) {
  if (m.kind == AUTOLINK_WWW) return m.start + 3;
  if (m.kind == AUTOLINK_URL) return m.start + (escaped[m.start + 4] == 's' ? 5 : 4);
  int32_t at = m.start;
  while (escaped[at] != '@') at++;
  return at;
}

void find_literal_breaks(cm_state *state, const char *text, size_t len, literal_breaks *breaks) {
  if (!(state->options & VELLIX_OPT_AUTOLINKS) || state->link_depth > 0 || !may_spell_literal(text))
    return;
  vellix_mem *mem = state->mem;
  vellix_strbuf escaped = strbuf_with(mem);
  auto *origin = static_cast<int32_t *>(mem->calloc(2 * len + 1, sizeof(int32_t)));
  for (size_t i = 0; i < len; i++) {
    auto c = static_cast<unsigned char>(text[i]);
    if (escaped_anywhere(state->options, c, static_cast<unsigned char>(text[i + 1]))) {
      origin[escaped.size] = static_cast<int32_t>(i);
      vellix_strbuf_append_byte(&escaped, '\\');
    }
    origin[escaped.size] = static_cast<int32_t>(i);
    vellix_strbuf_append_byte(&escaped, c);
  }
  // The reader looks for literals from the start of each run of text, and
  // runs end where a byte with a handler of its own stands; an escape is
  // read whole, and so begins the run after it.
  unsigned char *e = escaped.ptr;
  int32_t n = escaped.size;
  auto ends_run = [&](unsigned char c) {
    return run_stops[c] || ((state->options & VELLIX_OPT_SMART_PUNCT) && smart_stops[c]) ||
           ((state->options & VELLIX_OPT_STRIKETHROUGH) && c == '~');
  };
  vellix_slice view{e, n};
  domain_memo memo = fresh_domain_memo;
  for (int32_t from = 0; from < n;) {
    if (ends_run(e[from])) {
      from += e[from] == '\\' ? 2 : 1;
      continue;
    }
    int32_t end = from;
    while (end < n && !ends_run(e[end])) end++;
    autolink_match m = find_autolink_literal(view, from, end, &memo);
    if (m.kind == AUTOLINK_NONE) {
      from = end;
      continue;
    }
    if (m.start == 0 && m.kind != AUTOLINK_EMAIL && !web_link_may_open(state)) {
      from = 1;
      continue;
    }
    int32_t at = link_maker(e, m);
    if (!breaks->before) breaks->before = static_cast<unsigned char *>(mem->calloc(len, 1));
    breaks->before[origin[at]] = 1;
    // The backslash begins a new run there.
    from = at + 1;
  }
  mem->free(origin);
  vellix_strbuf_release(&escaped);
}

constexpr byte_set delimiter_bytes = bytes_of("*_~");

// Whether literal, followed by the byte after, is one autolink literal to
// url read from its first byte.
bool reads_as_literal(const char *literal, size_t len, const char *after, size_t after_len,
                      const char *url) {
  char spelt[4096 + 96];
  memcpy(spelt, literal, len);
  memcpy(spelt + len, after, after_len);
  spelt[len + after_len] = 0;
  vellix_slice view{reinterpret_cast<unsigned char *>(spelt),
                    static_cast<int32_t>(len + after_len)};
  domain_memo memo = fresh_domain_memo;
  autolink_match m = find_autolink_literal(view, 0, static_cast<int32_t>(len), &memo);
  if (m.kind == AUTOLINK_NONE || m.start != 0 || m.end != static_cast<int32_t>(len)) return false;
  const char *scheme = m.kind == AUTOLINK_WWW     ? "http://"
                       : m.kind == AUTOLINK_EMAIL ? "mailto:"
                                                  : "";
  size_t n = strlen(scheme);
  return strncmp(url, scheme, n) == 0 && strcmp(url + n, literal) == 0;
}

// The first bytes the reader meets in what is written for next, up to a
// space or eight characters, into out (at least 64 bytes): a line end for
// nothing or a break. Text that ends sooner is followed into the delimiters
// that close or open around it and the text after them, since the reader
// goes on there too. Returns their count, 0 where they are not known ahead.
size_t spell_after(int32_t options, const vellix_node *next, char *out) {
  size_t n = 0;
  int32_t chars = 0;
  for (const vellix_node *at = next; chars < 8;) {
    if (!at || at->type == VELLIX_NODE_SOFTBREAK || at->type == VELLIX_NODE_LINEBREAK) {
      out[n++] = '\n';
      return n;
    }
    if (is_delimited(at)) {
      out[n++] = at->type == VELLIX_NODE_STRIKETHROUGH ? '~' : '*';
      chars++;
      at = first_child(at);
      continue;
    }
    if (at->type != VELLIX_NODE_TEXT) return 0;
    const auto *text = reinterpret_cast<const unsigned char *>(
        vellix_node_get_literal(const_cast<vellix_node *>(at)));
    for (int32_t k = 0; text[k] && chars < 8; k++, chars++) {
      unsigned char c = text[k];
      if (c < 0x20) {
        n += static_cast<size_t>(snprintf(out + n, 8, "&#%d;", c));
        continue;
      }
      if (escaped_anywhere(options, c, text[k + 1])) out[n++] = '\\';
      out[n++] = static_cast<char>(c);
      if (c == ' ') return n;
    }
    for (; chars < 8 && !at->next && is_delimited(at->parent); at = at->parent, chars++)
      out[n++] = at->parent->type == VELLIX_NODE_STRIKETHROUGH ? '~' : '*';
    if (chars >= 8) break;
    at = at->next;
  }
  return n;
}

// A link first inside emphasis or strikethrough that the reader made from an
// autolink literal ("t~www.b~"), as its bare text, or NULL. Written as "[" or
// "<" it would stand right after the opening delimiter, and a delimiter
// after a letter and before punctuation opens nothing. Bare, it reads back
// as the same link only where its text is one literal on its own: no byte
// of it ends a run, and what follows (the closing delimiter, a line end, or
// text whose first byte may be written escaped or not) ends the literal
// where it ended when first read.
//
// The part that does not depend on what was written before: the text the
// link would be written as after a letter, or NULL.
// whatever_follows: for a plan whose every form is read back, which also
// chooses how what follows is written (joined delimiters, references), so
// that only the text itself is checked here.
// A plan also writes bare a link further in, where what is written before it
// lets a literal begin: a line start, a space, or a delimiter; and text with
// "*" or ">" inside, which the reader takes into the literal too.
bool literal_may_begin_after(const vellix_node *prev) {
  if (!prev || prev->type == VELLIX_NODE_SOFTBREAK || prev->type == VELLIX_NODE_LINEBREAK ||
      is_delimited(prev))
    return true;
  if (prev->type != VELLIX_NODE_TEXT) return false;
  const char *text = vellix_node_get_literal(const_cast<vellix_node *>(prev));
  size_t len = text ? strlen(text) : 0;
  return len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\t' || text[len - 1] == '(');
}

const char *bare_outside_links(int32_t options, vellix_node *link, bool whatever_follows) {
  if (!(options & VELLIX_OPT_AUTOLINKS)) return nullptr;
  if (link->prev && !(whatever_follows && literal_may_begin_after(link->prev))) return nullptr;
  vellix_node *parent = link->parent;
  if (!parent || !(is_emphasis(parent) || parent->type == VELLIX_NODE_STRIKETHROUGH))
    return nullptr;
  vellix_node *text = first_child(link);
  if (!text || text->type != VELLIX_NODE_TEXT || text->next || attrs(link).link.title)
    return nullptr;
  const char *literal = vellix_node_get_literal(text);
  const char *url = vellix_node_get_url(link);
  size_t len = strlen(literal);
  if (len == 0 || len > 4096 || !url) return nullptr;
  for (size_t i = 0; i < len; i++) {
    auto c = static_cast<unsigned char>(literal[i]);
    // Control characters the reader took into the literal are kept raw
    // there too; the scanner below says where it ends.
    bool control = c > 0 && c < ' ' && !scan::whitespace[c];
    bool inside_literal = whatever_follows && (c == '*' || c == '>' || control);
    if ((c <= ' ' && !inside_literal) || c == '~' ||
        ((run_stops[c] || c == '>') && !inside_literal))
      return nullptr;
  }
  // What the reader meets after the text: the closing delimiters of those
  // the link ends (each trimmed off a literal's end like any delimiter),
  // then the first byte written after them.
  char after[16 + 64];
  size_t after_len = 0;
  const vellix_node *n = link;
  for (; !n->next && is_delimited(n->parent); n = n->parent) {
    if (after_len == 16) return nullptr;
    after[after_len++] = n->parent->type == VELLIX_NODE_STRIKETHROUGH ? '~' : '*';
  }
  size_t spelt = whatever_follows ? 0 : spell_after(options, n->next, after + after_len);
  if (whatever_follows) after[after_len + spelt++] = '\n';
  if (spelt == 0) return nullptr;
  after_len += spelt;
  return reads_as_literal(literal, len, after, after_len, url) ? literal : nullptr;
}

const char *bare_after_letter(const cm_state *state, vellix_node *link) {
  return state->link_depth > 0 ? nullptr : bare_outside_links(state->options, link, false);
}

const char *bare_literal(const cm_state *state, vellix_node *link) {
  // The canonical form writes such a link bare wherever it reads back so,
  // which begins the text inside the delimiter with a letter (see
  // commonmark_emphasis.cpp); a plan that chooses links says so per node.
  if (const emphasis_plan *plan = state->emphasis.plan) {
    if (plan->canonical) return bare_after_letter(state, link);
    if (plan->links_chosen)
      return (plan_flags(plan, link->parent) & plan_bare_link) && state->link_depth == 0
                 ? bare_outside_links(state->options, link, true)
                 : nullptr;
  }
  // So does the source form where the source had a letter after the
  // opening delimiter: the literal's own first. It writes the delimiters
  // left over after the link as the source had them, which the spelling of
  // what follows does not know, so its read-back judges where the literal
  // ends.
  if (state->emphasis.plan && state->emphasis.plan->source_form && opened_on_letter(link))
    return state->link_depth > 0 ? nullptr : bare_outside_links(state->options, link, true);
  // After a space, punctuation or a line start the delimiter opens before
  // "[" or "<" too, and the link stays as it was.
  const vellix_strbuf *out = state->buffer;
  int32_t before = out->size;
  while (before > 0 && delimiter_bytes[out->ptr[before - 1]]) before--;
  if (before == 0) return nullptr;
  unsigned char c = out->ptr[before - 1];
  if (c <= ' ' || ascii_is_punct(c)) return nullptr;
  return bare_after_letter(state, link);
}

// Where such a link cannot be written bare, its "[" or "<" right after the
// opening delimiter keeps the delimiter from opening after a letter; the
// letter is then written as a character reference, which is punctuation
// for the delimiter and the same letter for the reader.
bool opens_with_bracketed_link(const cm_state *state, const vellix_node *delimited) {
  vellix_node *first = first_child(delimited);
  return first && first->type == VELLIX_NODE_LINK && !bare_after_letter(state, first);
}

// Writes text[at, at + len) in text mode, with the backslashes breaks asks for.
void emit_piece(vellix_render_state *state, vellix_strbuf *scratch, const char *text, size_t at,
                size_t len, bool wrap, const literal_breaks *breaks) {
  while (len > 0) {
    size_t n = 0;
    if (breaks->before && breaks->before[at]) {
      emit_literal(state, "\\");
      n = 1;
    }
    while (n < len && !(breaks->before && breaks->before[at + n])) n++;
    vellix_strbuf_clear(scratch);
    vellix_strbuf_append(scratch, reinterpret_cast<const unsigned char *>(text + at),
                         static_cast<int32_t>(n));
    emit(state, reinterpret_cast<const char *>(scratch->ptr), wrap, VELLIX_ESC_TEXT);
    at += n;
    len -= n;
  }
}

// Beside a delimiter a control character counts as what it is for
// emphasis; only line ends would change the lines.
bool is_raw_control(char c) { return c > 0 && c < 0x20 && c != '\n' && c != '\r'; }

bool last_byte_is_delimiter(const vellix_render_state *state) {
  const vellix_strbuf *out = state->buffer;
  if (out->size == 0) return false;
  unsigned char last = out->ptr[out->size - 1];
  return last == '*' || last == '_' || last == '~';
}

// The count of delimiter bytes that end the output.
int32_t trailing_delimiters(const vellix_render_state *state) {
  const vellix_strbuf *out = state->buffer;
  int32_t n = 0;
  while (n < out->size &&
         (out->ptr[out->size - 1 - n] == '*' || out->ptr[out->size - 1 - n] == '_' ||
          out->ptr[out->size - 1 - n] == '~'))
    n++;
  return n;
}

// The last code point of text, -1 for an ill-formed one; *bytes is its
// length.
int32_t final_code_point(const char *text, size_t len, int32_t *bytes) {
  size_t start = len - 1;
  while (start > 0 && len - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
    start--;
  int32_t c = -1;
  *bytes = utf8_decode_char(reinterpret_cast<const unsigned char *>(text + start),
                            static_cast<int32_t>(len - start), &c);
  return *bytes == static_cast<int32_t>(len - start) ? c : (*bytes = -1);
}

// Whether a delimited node writes punctuation first inside its opener (or
// last inside its closer): anything but text begins and ends with some.
bool punct_inside(const vellix_node *delimited, bool at_end) {
  const vellix_node *child = at_end ? last_child(delimited) : first_child(delimited);
  if (!child || child->type != VELLIX_NODE_TEXT) return true;
  const char *text = vellix_node_get_literal(const_cast<vellix_node *>(child));
  size_t len = strlen(text);
  if (len == 0) return false;
  int32_t bytes, c = -1;
  if (at_end)
    c = final_code_point(text, len, &bytes);
  else
    utf8_decode_char(reinterpret_cast<const unsigned char *>(text), static_cast<int32_t>(len), &c);
  return c >= 0 && utf8_is_punctuation(c);
}

// A run of tildes that can close closes the nearest open strikethrough of
// its length, so strikethrough opening after a letter inside strikethrough
// of both lengths would end one of them, whichever it took: a reference
// for the letter, punctuation before a letter inside, keeps it an opener.
bool strikethrough_would_close(const cm_state *state, const vellix_node *next) {
  if (!next || next->type != VELLIX_NODE_STRIKETHROUGH || state->strike_depth < 2 ||
      punct_inside(next, false))
    return false;
  bool single = false, twin = false;
  for (int32_t d = 0; d < state->strike_depth && d < 64; d++)
    (state->single_tildes >> d & 1 ? single : twin) = true;
  return single && twin;
}

// Strikethrough with punctuation inside its opener opens after a letter, or
// closes before one, only where the reader met a reference there, which is
// punctuation for the delimiter: the letter is written as one again. A link
// first in it that is written bare after a letter begins with a letter.
bool strikethrough_opens_on_punct(const cm_state *state, const vellix_node *next) {
  if (!next || next->type != VELLIX_NODE_STRIKETHROUGH || !punct_inside(next, false)) return false;
  vellix_node *first = first_child(next);
  return !(first && first->type == VELLIX_NODE_LINK && bare_after_letter(state, first));
}

// Whether the character written before the closing tildes that end the
// output is punctuation.
bool closed_on_punct(const vellix_render_state *state) {
  const vellix_strbuf *out = state->buffer;
  int32_t end = out->size;
  while (end > 0 && out->ptr[end - 1] == '~') end--;
  if (end == 0) return false;
  int32_t bytes, c = final_code_point(reinterpret_cast<const char *>(out->ptr),
                                      static_cast<size_t>(end), &bytes);
  return c >= 0 && utf8_is_punctuation(c);
}

// The link written last before node, past the delimiters between them, or
// NULL where anything else stands between.
const vellix_node *link_before(const vellix_node *node) {
  const vellix_node *n = node;
  while (!n->prev && is_delimited(n->parent)) n = n->parent;
  for (n = n->prev; n && is_delimited(n) && last_child(n);) n = last_child(n);
  return n && n->type == VELLIX_NODE_LINK ? n : nullptr;
}

// Whether a raw "<" at text[k] begins no tag or autolink: no letter, "/",
// "!" or "?" follows it, or the name after it is followed by what neither a
// tag name (a space, "/" or ">") nor a scheme (":") may be followed by. At
// the text's end only delimiters or a line end may follow.
bool lt_opens_nothing(const vellix_node *node, const char *text, size_t k, size_t len) {
  const vellix_node *next = node->next;
  bool delimiters_follow = !next || is_delimited(next) || next->type == VELLIX_NODE_SOFTBREAK ||
                           next->type == VELLIX_NODE_LINEBREAK;
  size_t i = k + 1;
  if (i == len) return delimiters_follow;
  auto c = static_cast<unsigned char>(text[i]);
  if (c == '/' || c == '!' || c == '?') return false;
  if (!ascii_is_alpha(c)) return true;
  while (i < len && (ascii_is_alpha(static_cast<unsigned char>(text[i])) ||
                     ascii_is_digit(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                     text[i] == '.' || text[i] == '-'))
    i++;
  if (i == len) return delimiters_follow;
  return !scan::whitespace[static_cast<unsigned char>(text[i])] && text[i] != '/' &&
         text[i] != '>' && text[i] != ':';
}

// The trailing punctuation a literal sheds when the reader ends it.
constexpr byte_set shed_by_literal = bytes_of("?!.,:*_~");

// Right after a link a plan wrote bare (past delimiters only), any escape
// or reference would run the literal on over its backslash or "&", so that
// a plan written so never reads back. The count of text's first bytes to
// write raw instead, 0 for none: trailing punctuation, which the literal
// sheds again, then what ends it where the reader first ended it (a
// control character, or a "<" that begins no tag or autolink, since no
// letter, "/", "!" or "?" follows it), or nothing more.
[[gnu::noinline]] size_t raw_after_literal(const cm_state *state, const vellix_node *node,
                                           const char *text, size_t len) {
  const vellix_strbuf *out = state->buffer;
  if (len == 0 || state->bare_literal_end < 0 || state->bare_literal_end > out->size) return 0;
  for (int32_t at = state->bare_literal_end; at < out->size; at++)
    if (!delimiter_bytes[out->ptr[at]]) return 0;
  if (!link_before(node)) return 0;
  size_t k = 0;
  while (k < len && k < 15 && shed_by_literal[static_cast<unsigned char>(text[k])]) k++;
  if (k == len || k == 15) return k;
  auto c = static_cast<unsigned char>(text[k]);
  if (is_raw_control(static_cast<char>(c))) return k + 1;
  if (c == '<') return lt_opens_nothing(node, text, k, len) ? k + 1 : 0;
  // A space or line end ends the literal as written; anything else would
  // join the raw punctuation to it.
  return c == ' ' ? k : 0;
}

// Spaces in text are content, but CommonMark 0.30 takes them off the start
// and end of a line, and wrapping collapses runs of them and drops them at
// line starts. So a space that would begin or end a line is written as a
// character reference, and with wrapping a run of spaces is written as it
// is, with no break in it; only single spaces between words are break
// points, where a line end reads back as the space it replaces.
//
// A control character is written as a character reference, except right
// inside an emphasis or strikethrough delimiter, where the reference would
// be punctuation and change whether the delimiter opens or closes: there
// it stays as it is.
void write_text(cm_state *state, vellix_node *node) {
  const char *text = vellix_node_get_literal(node);
  size_t len = strlen(text);
  literal_breaks breaks{state->mem};
  find_literal_breaks(state, text, len, &breaks);
  bool wrap = allow_wrap(state);
  bool after_delimiter = !line_is_empty(state) && last_byte_is_delimiter(state) &&
                         (is_delimited(node->prev) || (!node->prev && is_delimited(node->parent)));
  bool before_delimiter = is_delimited(node->next) || (!node->next && is_delimited(node->parent));
  // A vertical tab or form feed after delimiters that begin a line would
  // make the first of them a list marker; at a line start the reference
  // keeps the delimiter opening as the raw byte did.
  bool vertical = len > 0 && (text[0] == '\v' || text[0] == '\f') && after_delimiter;
  int32_t delimiters = vertical ? trailing_delimiters(state) : 0;
  // Nor may wrapping move them to a line start.
  if (vertical && state->break_at > 0 && state->break_at == state->buffer->size - 1 - delimiters)
    state->break_at = 0;
  // Only a lone "*" can be a list marker.
  bool marker_space = vertical && delimiters == 1 &&
                      state->buffer->ptr[state->buffer->size - 1] == '*' &&
                      state->column - delimiters == state->prefix->size;
  // Outside the delimiters the raw byte counts as a letter, which keeps an
  // opener from opening, or a closer from closing, against punctuation
  // inside; there the reference, itself punctuation, is what reads back.
  bool after_opener = after_delimiter && !node->prev;
  bool before_closer = before_delimiter && !node->next;
  // A tab or form feed is whitespace, which lets a delimiter outside it
  // open or close whatever is inside.
  bool lead_stays =
      after_opener ||
      (after_delimiter && (!punct_inside(node->prev, true) || text[0] == '\t' || text[0] == '\f'));
  bool tail_stays =
      before_closer ||
      (before_delimiter && (!punct_inside(node->next, false) ||
                            (len > 0 && (text[len - 1] == '\t' || text[len - 1] == '\f'))));
  char lead_raw[2] = {
      len > 0 && is_raw_control(text[0]) && lead_stays && !marker_space ? text[0] : '\0', 0};
  char tail_raw[2] = {
      len > 0 && is_raw_control(text[len - 1]) && tail_stays && !(len == 1 && marker_space)
          ? text[len - 1]
          : '\0',
      0};
  // The bytes of the text that lead and tail stand for.
  size_t lead_bytes = 1, tail_bytes = 1;
  const char *lead =
      // A footnote definition's content starts after its label on the line.
      len > 0 && text[0] == ' ' &&
              (line_is_empty(state) || state->at_content_start ||
               (wrap && last_byte_is_space(state)))
          ? "&#32;"
      : wrap && len > 0 && text[0] == ' ' && follows_leading_tag(state, node) ? " "
      : *lead_raw                                                             ? lead_raw
      // "[^a]:" at a line start would begin a footnote definition.
      : len > 0 && text[0] == ':' && state->line_head_reference_end == state->buffer->size + 1
          ? "\\:"
          : nullptr;
  char raw_run[16];
  if (!lead && state->bare_literal_end >= 0) [[unlikely]] {
    if (size_t n = raw_after_literal(state, node, text, len)) {
      memcpy(raw_run, text, n);
      raw_run[n] = 0;
      lead = raw_run;
      lead_bytes = n;
    }
  }
  const char *tail = len > 0 && text[len - 1] == ' ' && ends_before_line_end(node) ? "&#32;"
                     : *tail_raw                                                   ? tail_raw
                                                                                   : nullptr;
  char lead_ref[16], tail_ref[16];
  // The source form decides the edges beside the runs the source delimited
  // (commonmark_source_form.h); where it says nothing the rules below apply.
  source_edges source;
  if (state->emphasis.plan && state->emphasis.plan->source_form)
    source_text_edges(node, text, len, &source);
  if (source.lead > 0) lead = source.lead_text, lead_bytes = static_cast<size_t>(source.lead);
  if (source.tail > 0) tail = source.tail_text, tail_bytes = static_cast<size_t>(source.tail);
  if (!source.lead && (!lead || lead == lead_raw)) {
    if (size_t n = edge_reference(state, &state->emphasis, node, text, len, after_delimiter, false,
                                  lead_ref)) {
      lead = lead_ref;
      lead_bytes = n;
    }
  }
  if (!source.tail && (!tail || tail == tail_raw)) {
    if (size_t n = edge_reference(state, &state->emphasis, node, text, len, after_delimiter, true,
                                  tail_ref)) {
      tail = tail_ref;
      tail_bytes = n;
    }
  }
  if (!tail && !source.tail && len > 0 &&
      ((is_emphasis(node->next) && opens_with_bracketed_link(state, node->next)) ||
       strikethrough_opens_on_punct(state, node->next) ||
       strikethrough_would_close(state, node->next))) {
    int32_t bytes, c = final_code_point(text, len, &bytes);
    // A byte that begins no character is written as U+FFFD, one for each.
    if (c < 0 && static_cast<unsigned char>(text[len - 1]) >= 0x80) c = 0xFFFD, bytes = 1;
    if (c > ' ' && !utf8_is_space(c) && !utf8_is_punctuation(c)) {
      snprintf(tail_ref, sizeof tail_ref, "&#%d;", static_cast<int>(c));
      tail = tail_ref;
      tail_bytes = static_cast<size_t>(bytes);
    }
  }
  if (!lead && !source.lead && len > 0 && after_delimiter && node->prev &&
      node->prev->type == VELLIX_NODE_STRIKETHROUGH && closed_on_punct(state)) {
    int32_t bytes, c = -1;
    bytes = utf8_decode_char(reinterpret_cast<const unsigned char *>(text),
                             static_cast<int32_t>(len), &c);
    if (bytes <= 0) c = 0xFFFD, bytes = 1;
    if (c > ' ' && !utf8_is_space(c) && !utf8_is_punctuation(c)) {
      snprintf(lead_ref, sizeof lead_ref, "&#%d;", static_cast<int>(c));
      lead = lead_ref;
      lead_bytes = static_cast<size_t>(bytes);
    }
  }
  if (!lead && !tail && (!wrap || !strstr(text, "  ")) && !breaks.before &&
      !(wrap && len > 0 && text[len - 1] == ' ' && opens_block(node->next))) {
    emit_text(state, text, VELLIX_ESC_TEXT);
    return;
  }
  size_t begin = lead ? lead_bytes : 0;
  vellix_strbuf scratch = strbuf_with(state->mem);
  // After a leading tag the whole run of spaces stays on the tag's line:
  // a break at any of them would leave the tag alone there.
  if (lead && *lead == ' ' && (strspn(text, " ") < len || !tail)) {
    begin = strspn(text, " ");
    emit_piece(state, &scratch, text, 0, begin, false, &breaks);
  } else if (lead) {
    emit_literal(state, lead);
    // A control character kept raw after a delimiter would end its line if
    // wrapping broke at the spaces after it, and be lost there.
    size_t spaces = lead == lead_raw ? strspn(text + begin, " ") : 0;
    if (spaces > 0 && (begin + spaces < len || !tail)) {
      emit_piece(state, &scratch, text, begin, spaces, false, &breaks);
      begin += spaces;
    }
  }
  // A tail that is the lead's own character is written once, as the lead.
  if (tail && begin + tail_bytes > len) tail = nullptr;
  size_t end = tail ? len - tail_bytes : len;
  if (!wrap) {
    emit_piece(state, &scratch, text, begin, end - begin, false, &breaks);
  } else {
    // The spaces before HTML that can open a block stay on its line too, and
    // those before a tab kept raw, which a line start would take off.
    bool keep_last_run = opens_block(node->next) || (tail && tail == tail_raw && *tail == '\t');
    size_t at = begin;
    while (at < end) {
      size_t run = at;
      while (run < end && !(text[run] == ' ' && run + 1 < end && text[run + 1] == ' ') &&
             !(keep_last_run && text[run] == ' ' && strspn(text + run, " ") == end - run))
        run++;
      emit_piece(state, &scratch, text, at, run - at, true, &breaks);
      size_t spaces = strspn(text + run, " ");
      if (run + spaces > end) spaces = end - run;
      emit_piece(state, &scratch, text, run, spaces, false, &breaks);
      at = run + spaces;
    }
  }
  vellix_strbuf_release(&scratch);
  if (tail) emit_literal(state, tail);
}

// An empty title is still a title (HTML writes it as an empty attribute), so
// only a missing one is left out.
void write_title_part(vellix_render_state *state, vellix_node *node, bool wrap_quote) {
  if (!attrs(node).link.title) return;
  const char *title = vellix_node_get_title(node);
  emit(state, " \"", wrap_quote && allow_wrap(state), VELLIX_ESC_NONE);
  emit(state, title, false, VELLIX_ESC_TITLE);
  emit_literal(state, "\"");
}

void write_destination(vellix_render_state *state, vellix_node *node, bool wrap_quote) {
  emit_literal(state, "](");
  emit(state, vellix_node_get_url(node), false, VELLIX_ESC_URL);
  write_title_part(state, node, wrap_quote);
  emit_literal(state, ")");
}

// A run of tildes closes the nearest opener of its own length, so
// strikethrough inside strikethrough whose opener could also close (it
// follows neither a space nor a line start) takes the other length, as in
// "~~a~b~ c~~"; "~~a~~b~~ c~~" would end the outer one at the second run.
// Elsewhere "~~" stays. The parser never puts one right at the edge of
// another, where the two runs would make one of three tildes.
void write_strikethrough(cm_state *state, vellix_node *node, bool entering) {
  bool single;
  if (entering) {
    int32_t depth = state->strike_depth++;
    bool parent_single = depth > 0 && state->single_tildes & (uint64_t{1} << ((depth - 1) % 64));
    const vellix_strbuf *out = state->buffer;
    bool may_close =
        !line_is_empty(state) && out->ptr[out->size - 1] != ' ' && out->ptr[out->size - 1] != '\t';
    single = depth > 0 && (may_close ? !parent_single : parent_single);
    const emphasis_plan *plan = state->emphasis.plan;
    single = plan && plan->canonical
                 ? canonical_single_tilde(state, plan, node, depth, state->single_tildes, single)
                 : planned_character(plan, node, single);
    single = source_character(plan, node, single);
    uint64_t bit = uint64_t{1} << (depth % 64);
    state->single_tildes = single ? state->single_tildes | bit : state->single_tildes & ~bit;
  } else {
    int32_t depth = --state->strike_depth;
    single = source_character(state->emphasis.plan, node,
                              state->single_tildes & (uint64_t{1} << (depth % 64)));
  }
  emit_literal(state, single ? "~" : "~~");
}

// Two spaces alone on a line would make it blank, which ends the paragraph,
// and after a space they would take it off; a backslash keeps both.
//
// Under VELLIX_OPT_SOFT_TO_HARD a line end alone reads back as a hard break,
// but not where the line is empty.
//
// First in emphasis, the break stands against the opening delimiter, which
// does not open before a space: the backslash form keeps it an opener.
//
// So does a break after a tab (kept raw beside a delimiter), which a line
// end would take off with the spaces, and, where a line end alone is a
// break, one first in a paragraph after a footnote's label on its line,
// where that line would be read as empty.
void write_hard_break(vellix_render_state *state, vellix_node *node) {
  const vellix_strbuf *out = state->buffer;
  bool after_tab = out->size > 0 && out->ptr[out->size - 1] == '\t';
  bool after_label =
      (state->options & VELLIX_OPT_SOFT_TO_HARD) && state->at_content_start && first_written(node);
  if (line_is_empty(state) || (!node->prev && is_emphasis(node->parent)) || after_tab ||
      after_label)
    emit_literal(state, "\\");
  else if (!(state->options & VELLIX_OPT_SOFT_TO_HARD))
    emit_literal(state, last_byte_is_space(state) ? "\\" : "  ");
  request_line_end(state);
}

// Where no blank line can come before it (in a tight item), "-----" under a
// paragraph would underline it as a heading; on a marker line (see
// break_on_marker_line) "- -----" would be a break of its own.
void write_thematic_break(vellix_render_state *state, vellix_node *node) {
  bool on_marker_line = break_on_marker_line(node);
  if (!on_marker_line) request_blank_line(state);
  bool under_paragraph =
      state->tight_item && node->prev && node->prev->type == VELLIX_NODE_PARAGRAPH;
  emit_literal(state, under_paragraph || on_marker_line ? "*****" : "-----");
  request_blank_line(state);
}

// As in wrapped text, a line never breaks where the next would begin with a
// digit, which could then read as an ordered-list marker.
//
// A line of nothing but a vertical tab or form feed is no blank line, but
// the parser keeps nothing of it: such lines give a paragraph that begins
// with a soft break, or two soft breaks with nothing between. A soft break
// with nothing before it on its line is written so too; where breaks are
// spaces, as a space that no wrapping or line start takes off.
//
// Right inside emphasis or strikethrough the same holds of the delimiter:
// one that a line end follows cannot open, nor one that begins a line
// close, while a vertical tab beside it is no whitespace.
bool is_empty_text(const vellix_node *n) {
  return n->type == VELLIX_NODE_TEXT && !*vellix_node_get_literal(const_cast<vellix_node *>(n));
}

bool first_in_delimited(const vellix_node *node) {
  const vellix_node *n = node->prev;
  while (n && is_empty_text(n)) n = n->prev;
  return !n && is_delimited(node->parent);
}

bool last_in_delimited(const vellix_node *node) {
  const vellix_node *n = node->next;
  while (n && is_empty_text(n)) n = n->next;
  return !n && is_delimited(node->parent);
}

void write_soft_break(vellix_render_state *state, vellix_node *node) {
  int32_t options = state->options;
  vellix_node *next = node->next;
  // First in a paragraph after a label or marker on its line, it is still
  // the paragraph's first line.
  bool opens = line_is_empty(state) || first_in_delimited(node) ||
               (state->at_content_start && first_written(node));
  bool closes = last_in_delimited(node);
  if (options & VELLIX_OPT_SOFT_TO_HARD) {
    emit_literal(state, opens ? "\v" : "  ");
    request_line_end(state);
    if (closes) emit_literal(state, "\v");
  } else if (state->no_wrap || state->width != 0 || (options & VELLIX_OPT_SOFT_TO_SPACE)) {
    bool digit = next && next->type == VELLIX_NODE_TEXT &&
                 ascii_is_digit(static_cast<unsigned char>(*vellix_node_get_literal(next)));
    if ((opens || closes) && !state->no_wrap) {
      // Nothing but a line end keeps a delimiter after a letter opening
      // when a space would follow it; one is as good as a space here.
      if (opens) emit_literal(state, "\v");
      request_line_end(state);
      if (closes) emit_literal(state, "\v");
    } else if (opens || closes || last_byte_is_space(state)) {
      emit_literal(state, "&#32;");
    } else {
      emit(state, " ", allow_wrap(state) && !digit, VELLIX_ESC_NONE);
    }
  } else {
    if (opens) emit_literal(state, "\v");
    request_line_end(state);
    if (closes) emit_literal(state, "\v");
  }
}

// True when the break is written as a line end (see write_soft_break).
bool ends_line(const vellix_render_state *state, const vellix_node *node) {
  if (node->type == VELLIX_NODE_LINEBREAK) return true;
  if (node->type != VELLIX_NODE_SOFTBREAK) return false;
  int32_t options = state->options;
  return (options & VELLIX_OPT_SOFT_TO_HARD) ||
         (state->width == 0 && !(options & VELLIX_OPT_SOFT_TO_SPACE));
}

// An ATX heading is one line, so a heading whose breaks end lines is written
// as underlined paragraph text instead, which CommonMark 0.30 allows at
// levels 1 and 2 only. In a tight item no blank line can come before it, and
// then it would join a paragraph just before it, or a quote's or list's last
// paragraph as lazy continuation lines, so there the one-line form stays.
//
// Both the heading's events decide alike: the tightness comes from the
// tree, not from a bar on blank lines that holds on entry only.
//
// Lazy lines join only a paragraph, so after a quote or list whose last
// block (down through quotes, lists and items) is none, the underlined form
// is safe there too.
bool ends_in_paragraph(const vellix_node *block) {
  while (block && (block->type == VELLIX_NODE_BLOCK_QUOTE || block->type == VELLIX_NODE_LIST ||
                   block->type == VELLIX_NODE_ITEM))
    block = last_child(block);
  return block && block->type == VELLIX_NODE_PARAGRAPH;
}

bool is_setext(const cm_state *state, vellix_node *heading) {
  if (vellix_node_get_heading_level(heading) > 2) return false;
  if (vellix_node *prev = heading->prev;
      prev && state->tight_by_tree &&
      (prev->type == VELLIX_NODE_PARAGRAPH ||
       ((prev->type == VELLIX_NODE_BLOCK_QUOTE || prev->type == VELLIX_NODE_LIST) &&
        ends_in_paragraph(prev))))
    return false;
  // A walk without recursion: headings hold inlines of any depth.
  for (vellix_node *n = first_child(heading); n;) {
    // Raw HTML keeps its line ends wherever it is written.
    if (ends_line(state, n) ||
        (n->type == VELLIX_NODE_HTML_INLINE && strchr(vellix_node_get_literal(n), '\n')))
      return true;
    n = walk_next(n, heading, true);
  }
  return false;
}

// In a tight item a paragraph after a quote would be read as lazy lines of
// the quote's last paragraph, so an empty quote line ends that paragraph
// first, as a blank line would.
//
// HTML that ran to the quote's end takes no lazy lines, and an empty quote
// line after it would be one of its lines; the quote must end there instead.
void close_quote(cm_state *state, vellix_node *quote) {
  bool after_open_html = state->blank_barred_at == state->buffer->size + 1;
  if (state->tight_item && !after_open_html && quote->next &&
      quote->next->type == VELLIX_NODE_PARAGRAPH) {
    request_line_end(state);
    emit_literal(state, "");
    cut_prefix(state, 1);
    emit_literal(state, "\n");
    vellix_strbuf_append_byte(state->prefix, ' ');
  }
  cut_prefix(state, 2);
  request_blank_line(state);
}

// ---- node handler ----------------------------------------------------------

// Markup fixed by the node's type alone. It is written first; the switches
// below write the rest, and never both for one event.
// No default: the build names a node type this writer does not handle.
constexpr node_markup markup_for(vellix_node_type type) {
  switch (type) {
    case VELLIX_NODE_PARAGRAPH:
      return {{}, then(spacing::blank_line)};
    case VELLIX_NODE_IMAGE:
      return {literally("!["), {}};
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
      return {{spacing::blank_line, nullptr, spacing::none}, then(spacing::blank_line)};
    case VELLIX_NODE_STRIKETHROUGH:
    case VELLIX_NODE_TABLE:
    case VELLIX_NODE_TABLE_ROW:
    case VELLIX_NODE_TABLE_CELL:
    case VELLIX_NODE_FOOTNOTE_REFERENCE:
    case VELLIX_NODE_FRONT_MATTER:
    case VELLIX_NODE_NONE:
    case VELLIX_NODE_DOCUMENT:
    case VELLIX_NODE_BLOCK_QUOTE:
    case VELLIX_NODE_LIST:
    case VELLIX_NODE_ITEM:
    case VELLIX_NODE_CODE_BLOCK:
    case VELLIX_NODE_HTML_BLOCK:
    case VELLIX_NODE_CUSTOM_BLOCK:
    case VELLIX_NODE_HEADING:
    case VELLIX_NODE_TEXT:
    case VELLIX_NODE_SOFTBREAK:
    case VELLIX_NODE_LINEBREAK:
    case VELLIX_NODE_CODE:
    case VELLIX_NODE_HTML_INLINE:
    case VELLIX_NODE_CUSTOM_INLINE:
    case VELLIX_NODE_THEMATIC_BREAK:
    case VELLIX_NODE_EMPH:
    case VELLIX_NODE_STRONG:
    case VELLIX_NODE_LINK:
      return {};
  }
  return {};
}

constexpr markup_table fixed_markup = per_type(markup_for);

// ---- extensions: tables, task items, footnotes, front matter -------------

int handle_node(cm_state *state, vellix_node *node, vellix_event_type event);

// A scope written alone to try a plan out: as the root of a render of its
// own, which plans nothing itself.
char *write_scope_alone(vellix_node *scope, int32_t options, int32_t width,
                        const emphasis_plan *plan) {
  cm_state own(scope, options, width, write_char);
  own.emphasis.plan = plan;
  own.emphasis.trial = true;
  return run_renderer(&own, scope, handle_node);
}

void plan_inlines(cm_state *state, vellix_node *block) {
  if (state->emphasis.trial) return;
  plan_scope(state->mem, block, state->options, state->options, state->width, write_scope_alone,
             &state->plan);
  state->emphasis.plan = &state->plan;
}

// Columns are padded to their widest cell, counted in code points.
int32_t display_width(const unsigned char *s, int32_t len) {
  int32_t w = 0;
  for (int32_t i = 0; i < len; i++) w += (s[i] & 0xC0) != 0x80;
  return w;
}

// A cell's inline content, written by a render of its own on one line. Every
// pipe is escaped: reading the row takes "\|" for a pipe before the cell's
// inlines are read, code spans included.
void render_cell(cm_state *state, vellix_node *cell, vellix_strbuf *out) {
  // Its text never begins a line of the table, so the escapes for pipes and
  // colons there are left to the loop below.
  int32_t options = state->options & ~(VELLIX_OPT_SOFT_TO_HARD | VELLIX_OPT_TABLES);
  cm_state own(cell, options, 0, write_char);
  plan_scope(state->mem, cell, options, options, 0, write_scope_alone, &own.plan);
  own.emphasis.plan = &own.plan;
  char *text = run_renderer(&own, cell, handle_node);
  size_t len = strlen(text);
  while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == ' ')) len--;
  for (size_t i = 0; i < len; i++) {
    char c = text[i];
    if (c == '|') vellix_strbuf_append_byte(out, '\\');
    vellix_strbuf_append_byte(out, c == '\n' ? ' ' : static_cast<unsigned char>(c));
  }
  state->mem->free(text);
}

// Whether the first row's cells, text[ends[k - 1], ends[k]) for k below
// columns, would each read as a cell of a delimiter row ("-", ":--:").
bool header_reads_as_delimiters(const unsigned char *text, const int32_t *ends, int32_t columns) {
  for (int32_t k = 0, start = 0; k < columns; start = ends[k++]) {
    int32_t at = start, end = ends[k];
    if (at < end && text[at] == ':') at++;
    int32_t dashes = at;
    while (at < end && text[at] == '-') at++;
    if (at == dashes) return false;
    if (at < end && text[at] == ':') at++;
    if (at != end) return false;
  }
  return true;
}

void pad(vellix_strbuf *line, char c, int32_t n) {
  for (; n > 0; n--) vellix_strbuf_append_byte(line, static_cast<unsigned char>(c));
}

// The whole table at once: every cell is rendered first, into one buffer,
// so that each column can take the width of its widest cell. The first row
// is written as the header, as the form has no table without one, with a
// cell for every column; other rows keep the cells they have, which reads
// back padded as they were.
void write_table(cm_state *state, vellix_node *table) {
  const vellix_table_data &t = attrs(table).table;
  int32_t columns = t.columns;
  for (vellix_node *row = first_child(table); row && columns == 0; row = row->next)
    for (vellix_node *c = first_child(row); c; c = c->next) columns++;
  // A table built through the API may have columns but no row yet: there
  // is no header row to write, and no form without one.
  if (columns == 0 || !first_child(table)) return;
  int32_t cells = 0;
  for (vellix_node *row = first_child(table); row; row = row->next) {
    int32_t c = 0;
    for (vellix_node *cell = first_child(row); cell && c < columns; cell = cell->next) c++;
    cells += c;
  }
  vellix_strbuf text = strbuf_with(state->mem);
  // Cell k is text[ends[k - 1], ends[k]); ends[-1] is 0.
  auto *ends = static_cast<int32_t *>(state->mem->calloc(cells + 1, sizeof(int32_t)));
  auto *widths = static_cast<int32_t *>(state->mem->calloc(columns, sizeof(int32_t)));
  for (int32_t i = 0; i < columns; i++) widths[i] = 3;
  int32_t k = 0;
  for (vellix_node *row = first_child(table); row; row = row->next) {
    int32_t c = 0;
    for (vellix_node *cell = first_child(row); cell && c < columns; cell = cell->next, c++) {
      int32_t start = text.size;
      render_cell(state, cell, &text);
      ends[k++] = text.size;
      int32_t w = display_width(text.ptr + start, text.size - start);
      if (w > widths[c]) widths[c] = w;
    }
  }
  // With no blank line before it, a header row that reads as a delimiter
  // row would make the line above it a header: a backslash before the first
  // cell's first byte keeps it a row of cells.
  if (state->tight_item && header_reads_as_delimiters(text.ptr, ends, columns)) {
    vellix_strbuf escaped = strbuf_with(state->mem);
    vellix_strbuf_append_byte(&escaped, '\\');
    vellix_strbuf_append(&escaped, text.ptr, text.size);
    vellix_strbuf_release(&text);
    text = escaped;
    for (int32_t i = 0; i < cells; i++) ends[i]++;
    if (display_width(text.ptr, ends[0]) > widths[0]) widths[0] = display_width(text.ptr, ends[0]);
  }
  // An item that begins with a blank line cannot interrupt a paragraph, so
  // first in the first item of a list right under one, in a tight item,
  // the table begins on the marker line.
  if (!under_paragraph_in_tight_item(table)) request_blank_line(state);
  vellix_strbuf line = strbuf_with(state->mem);
  k = 0;
  auto write_row = [&](const vellix_node *row, int32_t at_least) {
    vellix_strbuf_clear(&line);
    int32_t c = 0;
    for (const vellix_node *cell = first_child(row); cell && c < columns; cell = cell->next, c++) {
      int32_t start = k > 0 ? ends[k - 1] : 0, end = ends[k++];
      vellix_strbuf_append_cstr(&line, "| ");
      vellix_strbuf_append(&line, text.ptr + start, end - start);
      pad(&line, ' ', widths[c] - display_width(text.ptr + start, end - start) + 1);
    }
    for (; c < at_least; c++) {
      vellix_strbuf_append_cstr(&line, "| ");
      pad(&line, ' ', widths[c] + 1);
    }
    vellix_strbuf_append_byte(&line, '|');
    emit_literal(state, reinterpret_cast<const char *>(line.ptr));
    request_line_end(state);
  };
  write_row(first_child(table), columns);
  vellix_strbuf_clear(&line);
  for (int32_t c = 0; c < columns; c++) {
    uint8_t a = t.alignments && c < t.columns ? t.alignments[c] : 0;
    bool left = a == VELLIX_TABLE_ALIGN_LEFT || a == VELLIX_TABLE_ALIGN_CENTER;
    bool right = a == VELLIX_TABLE_ALIGN_RIGHT || a == VELLIX_TABLE_ALIGN_CENTER;
    vellix_strbuf_append_cstr(&line, left ? "| :" : "| -");
    pad(&line, '-', widths[c] - 2);
    vellix_strbuf_append_cstr(&line, right ? ": " : "- ");
  }
  vellix_strbuf_append_byte(&line, '|');
  emit_literal(state, reinterpret_cast<const char *>(line.ptr));
  request_line_end(state);
  for (vellix_node *row = first_child(table)->next; row; row = row->next) write_row(row, 0);
  request_blank_line(state);
  vellix_strbuf_release(&line);
  vellix_strbuf_release(&text);
  state->mem->free(ends);
  state->mem->free(widths);
}

void write_front_matter(cm_state *state, vellix_node *node) {
  const char *literal = vellix_node_get_literal(node);
  emit_literal(state, "---");
  request_line_end(state);
  if (*literal) {
    emit_literal(state, literal);
    request_line_end(state);
  }
  emit_literal(state, "---");
  request_blank_line(state);
}

// Returns whether to go on into the node, or -1 for a type that is not an
// extension's.
int enter_extension(cm_state *state, vellix_node *node) {
  switch (node->type) {
    case VELLIX_NODE_TABLE:
      write_table(state, node);
      return 0;
    case VELLIX_NODE_TABLE_ROW:
    case VELLIX_NODE_TABLE_CELL:  // only met when a cell's own render starts there
      return 1;
    case VELLIX_NODE_FOOTNOTE_REFERENCE: {
      bool line_head = line_is_empty(state) || at_line_head(state);
      emit_literal(state, "[^");
      emit_literal(state, vellix_node_get_footnote_label(node));
      emit_literal(state, "]");
      state->line_head_reference_end = line_head ? state->buffer->size + 1 : 0;
      return 0;
    }
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
      // Its blocks continue four columns in, as in an item. Spaces after
      // the label are not counted, so a bullet list, whose marker begins
      // with two, starts on the next line, where they count.
      emit_literal(state, "[^");
      emit_literal(state, vellix_node_get_footnote_label(node));
      vellix_strbuf_append_cstr(state->prefix, "    ");
      if (is_bullet_list(first_child(node))) {
        emit_literal(state, "]:");
        request_line_end(state);
        return 1;
      }
      emit_literal(state, "]: ");
      state->at_content_start = true;
      return 1;
    case VELLIX_NODE_FRONT_MATTER:
      write_front_matter(state, node);
      return 0;
    default:
      return -1;
  }
}

// The parser moves the footnote definitions it keeps to the end of the
// document, after HTML that ran to the end and would take them in again
// when read back: such definitions are written before that HTML instead.
// Where they stand counts only for the references in them, and none can
// follow the HTML.
void write_definitions_ahead(cm_state *state, vellix_node *html) {
  vellix_node *parent = html->parent;
  if (!parent || parent->type != VELLIX_NODE_DOCUMENT || !html->next) return;
  for (vellix_node *n = html->next; n; n = n->next)
    if (n->type != VELLIX_NODE_FOOTNOTE_DEFINITION) return;
  const char *literal = vellix_node_get_literal(html);
  if (!runs_to_container_end(literal, strlen(literal))) return;
  for (vellix_node *def = html->next; def; def = def->next) {
    vellix_iter *it = vellix_iter_new(def);
    vellix_event_type ev;
    while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
      vellix_node *n = vellix_iter_get_node(it);
      if (!handle_node(state, n, ev)) vellix_iter_reset(it, n, VELLIX_EVENT_EXIT);
    }
    vellix_iter_free(it);
  }
  state->definitions_written = true;
}

int enter_node(cm_state *state, vellix_node *node) {
  if (int r = enter_extension(state, node); r >= 0) return r;
  char marker[32];
  switch (node->type) {
    case VELLIX_NODE_BLOCK_QUOTE:
      emit_literal(state, "> ");
      state->at_content_start = true;
      vellix_strbuf_append_cstr(state->prefix, "> ");
      break;
    case VELLIX_NODE_LIST:
      if (is_first_child_of_item(node) && starts_below_marker(node)) request_line_end(state);
      open_marked_list(state, node, choose_marker(state, node));
      break;
    case VELLIX_NODE_ITEM: {
      int32_t width = item_marker(state, node, marker);
      width = widen_for_lazy_html(state, node, marker, width);
      width = lead_for_tabs(state, node, marker, width);
      emit_literal(state, marker);
      if (attrs(node).list.task == VELLIX_TASK_CHECKED) emit_literal(state, "[x] ");
      if (attrs(node).list.task == VELLIX_TASK_UNCHECKED) emit_literal(state, "[ ] ");
      if (empty_under_paragraph(node)) emit_literal(state, definition_line);
      state->at_content_start = true;
      for (int32_t i = 0; i < width; i++) vellix_strbuf_append_byte(state->prefix, ' ');
      break;
    }
    case VELLIX_NODE_CODE_BLOCK:
      write_code_block(state, node);
      break;
    case VELLIX_NODE_HTML_BLOCK:
      write_definitions_ahead(state, node);
      write_html_block(state, node);
      break;
    case VELLIX_NODE_CUSTOM_BLOCK:
      request_blank_line(state);
      emit_literal(state, vellix_node_get_on_enter(node));
      request_blank_line(state);
      break;
    case VELLIX_NODE_THEMATIC_BREAK:
      write_thematic_break(state, node);
      break;
    case VELLIX_NODE_PARAGRAPH:
      plan_inlines(state, node);
      allow_lazy_lines(state, true);
      // A line of nothing but a vertical tab is a paragraph with no text.
      if (vellix_node *f = first_child(node); !f || (is_empty_text(f) && !f->next))
        emit_literal(state, "\v");
      break;
    case VELLIX_NODE_HEADING:
      plan_inlines(state, node);
      // Underlined text breaks and wraps like a paragraph: no marker, no
      // no_wrap, and lazy lines (but not for its underline).
      if (is_setext(state, node)) {
        allow_lazy_lines(state, true);
        state->in_setext = true;
        break;
      }
      for (int32_t i = vellix_node_get_heading_level(node); i > 0; i--) emit_literal(state, "#");
      emit_literal(state, " ");
      state->at_content_start = true;
      state->no_wrap = true;
      break;
    case VELLIX_NODE_TEXT:
      write_text(state, node);
      break;
    case VELLIX_NODE_SOFTBREAK:
      write_soft_break(state, node);
      break;
    case VELLIX_NODE_LINEBREAK:
      write_hard_break(state, node);
      break;
    case VELLIX_NODE_CODE:
      write_code_span(state, node);
      break;
    case VELLIX_NODE_HTML_INLINE:
      write_inline_html(state, node);
      break;
    case VELLIX_NODE_CUSTOM_INLINE:
      emit_literal(state, vellix_node_get_on_enter(node));
      break;
    case VELLIX_NODE_EMPH:
    case VELLIX_NODE_STRONG:
      write_emphasis(state, &state->emphasis, node, true);
      break;
    case VELLIX_NODE_STRIKETHROUGH:
      write_strikethrough(state, node, true);
      break;
    case VELLIX_NODE_LINK:
      if (const char *bare = bare_literal(state, node)) {
        emit_literal(state, bare);
        const emphasis_plan *plan = state->emphasis.plan;
        state->bare_literal_end =
            plan && (plan->links_chosen || plan->source_form) ? state->buffer->size : -1;
        return 0;
      }
      state->bare_literal_end = -1;
      if (const char *target = autolink_target(node, state->link_depth > 0)) {
        emit_literal(state, "<");
        emit_literal(state, target);
        emit_literal(state, ">");
        return 0;
      }
      emit_literal(state, "[");
      state->link_depth++;
      break;
    case VELLIX_NODE_IMAGE:
      state->link_depth++;
      break;
    default:
      break;
  }
  return 1;
}

void exit_node(cm_state *state, vellix_node *node) {
  char marker[32];
  switch (node->type) {
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
      cut_prefix(state, 4);
      break;
    case VELLIX_NODE_BLOCK_QUOTE:
      close_quote(state, node);
      break;
    case VELLIX_NODE_LIST:
      close_marked_list(state, node);
      if (is_bullet_list(node) && ends_leading_lists(node))
        vellix_strbuf_append_cstr(state->prefix, "  ");
      // A blank line stays where a separator once stood; the next list's
      // marker is what keeps the two apart (choose_marker). Before any other
      // block the blank line is what a last item left empty does not leave,
      // and without it the block would join that item or, in an item, make
      // the item tight.
      if (node->next) request_blank_line(state);
      break;
    case VELLIX_NODE_ITEM: {
      looseness_mark mark = mark_after_item(node);
      if (mark == looseness_mark::definition) {
        // A link reference definition is gone by the time the list ends
        // unless a block beside the list ends it (not the end of the
        // document, nor of a container around the list), and a paragraph
        // after it would continue it lazily; a footnote definition stands
        // to the end, and takes no lazy line. Only where footnotes are read
        // could the list have been read loose without such a block.
        char footnote[48];
        const vellix_node *list = node->parent, *after = following_block(list);
        bool use_footnote = (state->options & VELLIX_OPT_FOOTNOTES) &&
                            (!after || after->type == VELLIX_NODE_PARAGRAPH ||
                             (after->type == VELLIX_NODE_HEADING &&
                              is_setext(state, const_cast<vellix_node *>(after))) ||
                             after->parent != list->parent);
        if (use_footnote) unused_footnote_line(node, footnote);
        request_blank_line(state);
        emit_literal(state, use_footnote ? footnote : definition_line);
        // The footnote definition keeps the list loose through a blank line.
        if (!use_footnote) {
          state->blank_barred_at = state->buffer->size + 1;
          state->barred_quotes = 0;
        }
      } else if (mark == looseness_mark::definition_then_blank) {
        // After a leading run of bullet lists that fills the item, the
        // content column is two right of the prefix (see
        // shifted_after_lists).
        request_line_end(state);
        if (is_bullet_list(first_child(node)) && !starts_below_marker(first_child(node)) &&
            !shifted_after_lists(node))
          emit_literal(state, "  ");
        emit_literal(state, definition_line);
      }
      vellix_strbuf *leads = &state->item_leads;
      int32_t widened = leads->size > 0 ? leads->ptr[leads->size - 1] - 1 : 0;
      if (leads->size > 0) vellix_strbuf_truncate(leads, leads->size - 1);
      if (state->widened_item == node) {
        widened += state->widened_by;
        state->widened_item = nullptr;
      }
      cut_prefix(state,
                 item_marker(state, node, marker) + (shifted_after_lists(node) ? 2 : 0) + widened);
      if (mark == looseness_mark::blank_line || mark == looseness_mark::definition_then_blank)
        request_blank_line(state);
      else
        request_line_end(state);
      break;
    }
    case VELLIX_NODE_CUSTOM_BLOCK:
      request_blank_line(state);
      emit_literal(state, vellix_node_get_on_exit(node));
      request_blank_line(state);
      break;
    case VELLIX_NODE_PARAGRAPH:
      allow_lazy_lines(state, false);
      break;
    case VELLIX_NODE_HEADING:
      if (is_setext(state, node)) {
        allow_lazy_lines(state, false);
        state->in_setext = false;
        request_line_end(state);
        emit_literal(state, vellix_node_get_heading_level(node) == 1 ? "===" : "---");
      }
      state->no_wrap = false;
      request_blank_line(state);
      break;
    case VELLIX_NODE_CUSTOM_INLINE:
      emit_literal(state, vellix_node_get_on_exit(node));
      break;
    case VELLIX_NODE_EMPH:
    case VELLIX_NODE_STRONG:
      write_emphasis(state, &state->emphasis, node, false);
      break;
    case VELLIX_NODE_STRIKETHROUGH:
      write_strikethrough(state, node, false);
      break;
    case VELLIX_NODE_LINK:
      // The depth counts this link too.
      if (!autolink_target(node, state->link_depth > 1)) write_destination(state, node, false);
      state->link_depth--;
      break;
    case VELLIX_NODE_IMAGE:
      write_destination(state, node, true);
      state->link_depth--;
      break;
    default:
      break;
  }
}

int handle_node(cm_state *state, vellix_node *node, vellix_event_type event) {
  if (state->definitions_written && node->type == VELLIX_NODE_FOOTNOTE_DEFINITION && node->parent &&
      node->parent->type == VELLIX_NODE_DOCUMENT)
    return 0;
  // A first item keeps the tightness of what precedes it, so that the blank
  // line between a paragraph and the list that follows it survives.
  if (!(event == VELLIX_EVENT_ENTER && node->type == VELLIX_NODE_ITEM && !node->prev))
    update_tight_item(state, node);
  // Nothing written since HTML that runs on through blank lines, or since a
  // definition that keeps a list loose: a blank line now would join the HTML
  // or let the list read back tight.
  state->tight_by_tree = state->tight_item;
  bool barred = state->blank_barred_at == state->buffer->size + 1;
  int32_t quotes = barred ? quotes_in_prefix(state) : 0;
  if (barred && quotes >= state->barred_quotes) {
    state->tight_item = true;
  } else if (barred && quotes > 0 && event == VELLIX_EVENT_ENTER &&
             node->type == VELLIX_NODE_ITEM) {
    // The next item's marker ends the quotes around the HTML by itself, and
    // a blank line before it would make the list loose.
    if (state->pending_newlines > 1) state->pending_newlines = 1;
    state->tight_item = true;
  } else if (barred && quotes > 0 && event == VELLIX_EVENT_ENTER) {
    // The quotes around the HTML have closed, but not all: the blank line
    // that ends them must carry the markers of those still open, which the
    // HTML's own final line end would leave off.
    state->pending_newlines = 0;
    emit_literal(state, "\n");
    state->tight_item = true;
  }
  write_fixed_markup(state, fixed_markup, node, event);
  if (event == VELLIX_EVENT_ENTER) return enter_node(state, node);
  exit_node(state, node);
  return 1;
}

}  // namespace

const char *vellix::bare_link_text(const vellix_render_state *state, vellix_node *link) {
  return bare_after_letter(static_cast<const cm_state *>(state), link);
}

const char *vellix::bare_link_text_outside_links(int32_t options, vellix_node *link) {
  return bare_outside_links(options, link, true);
}

extern "C" char *vellix_render_commonmark(vellix_node *root, int options, int width) {
  if (!root) return nullptr;
  if (options & VELLIX_OPT_SOFT_TO_HARD) width = 0;
  cm_state state(root, options, width, write_char);
  return run_renderer(&state, root, handle_node);
}
