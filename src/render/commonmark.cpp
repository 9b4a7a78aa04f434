// commonmark.cpp: writes a tree back out as CommonMark Markdown through the wrapping engine.
#include <array>
#include <cstdio>
#include <cstring>

#include "foundation/chars.h"
#include "render/engine.h"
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

bool text_needs_escape(const vellix_render_state *state, int32_t c, unsigned char next) {
  if (c < 0x20 || text_specials[c]) return true;
  if (c == '&' && ascii_is_alpha(next)) return true;
  if ((state->options & VELLIX_OPT_SMART_PUNCT) &&
      ((c == '-' && next == '-') || (c == '.' && next == '.') || c == '"' || c == '\''))
    return true;
  if (!at_line_head(state)) return false;
  // Only at the start of a line could these begin a list item, a setext
  // underline, a code fence or an ordered-list marker after the digits
  // already written. Wrapping may yet move text after a space to a line
  // start, so that position counts as one.
  if (c == '+' || c == '-' || c == '=') return !follows_digit(state);
  if (c == '~') return next == '~';
  if (c == '.' || c == ')') return follows_digit(state) && (next == 0 || ascii_is_space(next));
  return false;
}

bool needs_escape(const vellix_render_state *state, vellix_escape_mode mode, int32_t c,
                  unsigned char next) {
  switch (mode) {
    case VELLIX_ESC_TEXT:
      return text_needs_escape(state, c, next);
    case VELLIX_ESC_TITLE:
      return c == '"' || c == '<' || c == '>' || c == '\\' || c == '`';
    case VELLIX_ESC_URL:
      return c == '<' || c == '>' || c == '`' || c == '(' || c == ')' || c == '\\' ||
             ascii_is_space(static_cast<unsigned char>(c));
    default:
      return false;
  }
}

void write_char(vellix_render_state *state, vellix_escape_mode mode, int32_t c,
                unsigned char next) {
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

// Blocks that, first in an item, start on the line after its marker.
bool starts_below_marker(vellix_node *block) {
  if (!block) return true;
  auto type = block->type;
  return type == VELLIX_NODE_HTML_BLOCK || type == VELLIX_NODE_THEMATIC_BREAK ||
         type == VELLIX_NODE_CUSTOM_BLOCK;
}

// Items that open one another share their marker line; when nothing else
// is on it, three or more "-" markers there read as a thematic break. Lists
// that open items always take "-", so only the list that begins the line
// may differ, and one that may have been switched (a list right after a
// list) is left as it is.
bool markers_read_as_break(vellix_node *list) {
  vellix_node *first = list->first_child;
  if (vellix_node_get_list_type(list) != VELLIX_LIST_BULLET || !first ||
      !starts_below_marker(first->first_child))
    return false;
  int32_t markers = 1;
  vellix_node *l = list;
  while (!l->prev && l->parent && l->parent->type == VELLIX_NODE_ITEM) {
    vellix_node *item = l->parent;
    l = item->parent;
    if (vellix_node_get_list_type(l) != VELLIX_LIST_BULLET) return false;
    markers++;
    if (item->prev) break;
  }
  // l begins the line.
  if (l->prev && l->prev->type == VELLIX_NODE_LIST) return false;
  return markers >= 3;
}

// The writer's context: beside the engine's item numbers, the marker chosen
// for each open list (innermost last), and the list whose exit came last
// with its marker, so that a list entered right after it can still tell
// which marker to avoid.
struct cm_state : numbering_state {
  using numbering_state::numbering_state;
  ~cm_state() { vellix_strbuf_release(&markers); }

  vellix_strbuf markers = strbuf_with(mem);
  const vellix_node *closed_list = nullptr;
  char closed_list_marker = 0;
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

// The marker of list while it is the innermost open one, else 0.
char list_marker(const cm_state *state, const vellix_node *list) {
  const vellix_strbuf *markers = &state->markers;
  return innermost_list(state) == list ? static_cast<char>(markers->ptr[markers->size - 1]) : 0;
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

// Writes the item's marker into out (at least 32 bytes) and returns its width.
int32_t item_marker(cm_state *state, vellix_node *item, char *out) {
  vellix_node *list = item->parent;
  char marker = list_marker(state, list);
  if (!marker) marker = usual_marker(list);
  if (vellix_node_get_list_type(list) == VELLIX_LIST_BULLET)
    return snprintf(out, 32, "  %c ", marker);
  int64_t number = item_number(state, item);
  return snprintf(out, 32, "%lld%c%s", static_cast<long long>(number), marker,
                  number < 10 ? "  " : " ");
}

void cut_prefix(vellix_render_state *state, int32_t by) {
  int32_t size = state->prefix->size - by;
  vellix_strbuf_truncate(state->prefix, size > 0 ? size : 0);
}

bool is_bullet_list(vellix_node *node) {
  return node && node->type == VELLIX_NODE_LIST &&
         vellix_node_get_list_type(node) == VELLIX_LIST_BULLET;
}

// Bullet lists that open an item start on its marker line, where the two
// spaces before their own marker move the item's content two columns right
// of its prefix: "  -   - x" has it at column 6. Further bullet lists keep
// to that column through the same two spaces, but any other block after
// them must be indented by two more, or it falls out of the item.
bool shifted_after_lists(vellix_node *item) {
  vellix_node *child = item->first_child;
  if (!is_bullet_list(child)) return false;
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
  return first->prev == nullptr;
}

bool is_first_child_of_item(vellix_node *node) {
  return !node->prev && node->parent && node->parent->type == VELLIX_NODE_ITEM;
}

// True when the block's written form ends by asking for a blank line, as
// every block but a list does; a list does when its last item does.
bool ends_with_blank(vellix_node *block) {
  while (block && block->type == VELLIX_NODE_LIST) {
    vellix_node *item = block->last_child;
    block = item ? item->last_child : nullptr;
  }
  return block != nullptr;
}

// Blocks that ask for a blank line before themselves when they follow another.
bool opens_with_blank(vellix_node *block) {
  auto type = block->type;
  return type == VELLIX_NODE_CODE_BLOCK || type == VELLIX_NODE_HTML_BLOCK ||
         type == VELLIX_NODE_THEMATIC_BREAK || type == VELLIX_NODE_CUSTOM_BLOCK;
}

// A loose list reads back loose only through a blank line between two of
// its items or two blocks of one item, and those come from the blocks
// written. An empty first item, or one ending in such an item, leaves none
// after it, so when nothing else in the list does, the first item asks for
// one itself. Deciding at the first item alone is enough: any later item
// that leaves a blank line already makes the list loose. Looseness shows
// only in the paragraphs directly in the items; without one it is moot.
bool needs_blank_after_first_item(vellix_node *item) {
  vellix_node *list = item->parent;
  if (item->prev || !item->next || !list || vellix_node_get_list_tight(list) ||
      ends_with_blank(item->last_child))
    return false;
  bool has_paragraph = false;
  for (vellix_node *i = list->first_child; i; i = i->next) {
    if (i != item && i->next && ends_with_blank(i->last_child)) return false;
    for (vellix_node *b = i->first_child; b; b = b->next) {
      has_paragraph = has_paragraph || b->type == VELLIX_NODE_PARAGRAPH;
      if (b->next && (ends_with_blank(b) || opens_with_blank(b->next))) return false;
    }
  }
  return has_paragraph;
}

void write_code_block(vellix_render_state *state, vellix_node *node) {
  if (!is_first_child_of_item(node)) request_blank_line(state);
  const char *info = vellix_node_get_fence_info(node);
  const char *literal = vellix_node_get_literal(node);
  char fence_char = strchr(info, '`') ? '~' : '`';
  int32_t longest = 0, run = 0;
  for (const char *p = literal; *p; p++) {
    run = *p == '`' ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  int32_t fence_len = longest + 1 < 3 ? 3 : longest + 1;

  char piece[2] = {fence_char, 0};
  for (int32_t i = 0; i < fence_len; i++) emit_literal(state, piece);
  emit_literal(state, " ");
  emit_literal(state, info);
  request_line_end(state);
  emit_literal(state, literal);
  request_line_end(state);
  for (int32_t i = 0; i < fence_len; i++) emit_literal(state, piece);
  request_blank_line(state);
}

// True when the block written next after node is still inside a block
// quote: the quotes open now, one ">" each in the prefix, less those that
// close before it.
bool followed_within_quote(const vellix_render_state *state, vellix_node *node) {
  int32_t quotes = 0;
  for (int32_t i = 0; i < state->prefix->size; i++) quotes += state->prefix->ptr[i] == '>';
  for (vellix_node *n = node; !n->next; n = n->parent) {
    if (!n->parent) return false;
    if (n->parent->type == VELLIX_NODE_BLOCK_QUOTE) quotes--;
  }
  return quotes > 0;
}

// A literal's final newline would count towards the blank line asked for
// after the block, which is then left empty, without the prefix; inside a
// quote that empty line ends the quote. There the newline is left to the
// blank line, which carries the prefix.
void write_html_block(vellix_render_state *state, vellix_node *node) {
  const char *literal = vellix_node_get_literal(node);
  size_t len = strlen(literal);
  request_blank_line(state);
  if (len > 0 && literal[len - 1] == '\n' && followed_within_quote(state, node)) {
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
// close early; runs of 32 or more cannot collide with it.
int32_t code_span_ticks(const char *literal) {
  uint32_t seen = 0;
  int32_t run = 0;
  for (const char *p = literal;; p++) {
    if (*p == '`') {
      run++;
      continue;
    }
    if (run > 0 && run < 32) seen |= 1u << run;
    run = 0;
    if (!*p) break;
  }
  int32_t n = 1;
  while (n < 32 && (seen & (1u << n))) n++;
  return n;
}

// Code cannot be escaped, so a line broken inside it could begin with
// markup: its lines break only at a single space before a letter. Runs of
// spaces are content, which wrapping would collapse, so code holding one
// is never broken.
void emit_code(vellix_render_state *state, const char *literal) {
  if (!allow_wrap(state) || strstr(literal, "  ")) {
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
  int32_t ticks = code_span_ticks(literal);
  bool all_spaces = strspn(literal, " ") == len;
  bool pad = len == 0 || literal[0] == '`' || literal[len - 1] == '`' ||
             (literal[0] == ' ' && literal[len - 1] == ' ' && !all_spaces);
  for (int32_t i = 0; i < ticks; i++) emit_literal(state, "`");
  if (pad) emit_literal(state, " ");
  emit_code(state, literal);
  if (pad) emit_literal(state, " ");
  for (int32_t i = 0; i < ticks; i++) emit_literal(state, "`");
}

// The link's URL without a leading "mailto:" when the link can be written as
// an autolink, else NULL. Only a lone text child can be dropped in favour of
// the URL: any further child would be lost.
const char *autolink_target(vellix_node *link) {
  const char *url = vellix_node_get_url(link);
  if (!url || !*url || !match_scheme(reinterpret_cast<const unsigned char *>(url))) return nullptr;
  vellix_node *text = link->first_child;
  if (*vellix_node_get_title(link) || !text || text->type != VELLIX_NODE_TEXT) return nullptr;
  // Merges only the text siblings that follow: given a text node, the merge
  // walks no subtree.
  vellix_consolidate_text_nodes(text);
  if (text->next) return nullptr;
  const char *target = strncmp(url, "mailto:", 7) == 0 ? url + 7 : url;
  return strcmp(vellix_node_get_literal(text), target) == 0 ? target : nullptr;
}

// HTML that can open a block would end the paragraph if wrapping moved it
// to the start of a line, so the space before it is no break point.
bool opens_block(vellix_node *node) {
  return node && node->type == VELLIX_NODE_HTML_INLINE &&
         match_html_block_start(
             reinterpret_cast<const unsigned char *>(vellix_node_get_literal(node)));
}

void write_inline_html(vellix_render_state *state, vellix_node *node) {
  if (after_break_point(state) && opens_block(node)) state->break_at = 0;
  emit_literal(state, vellix_node_get_literal(node));
}

// The trailing spaces of text before such HTML are written as one space at
// which the line cannot break (the same one space wrapping would leave).
void write_text(vellix_render_state *state, vellix_node *node) {
  const char *text = vellix_node_get_literal(node);
  size_t len = strlen(text), kept = len;
  while (kept > 0 && text[kept - 1] == ' ') kept--;
  if (!allow_wrap(state) || kept == len || !opens_block(node->next)) {
    emit_text(state, text, VELLIX_ESC_TEXT);
    return;
  }
  vellix_strbuf head = strbuf_with(state->mem);
  vellix_strbuf_append(&head, reinterpret_cast<const unsigned char *>(text),
                       static_cast<int32_t>(kept));
  emit_text(state, reinterpret_cast<const char *>(head.ptr), VELLIX_ESC_TEXT);
  vellix_strbuf_release(&head);
  emit(state, " ", false, VELLIX_ESC_NONE);
}

void write_title_part(vellix_render_state *state, vellix_node *node, bool wrap_quote) {
  const char *title = vellix_node_get_title(node);
  if (!*title) return;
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

// Single emphasis directly inside single emphasis must not read back as "**".
const char *emph_delimiter(vellix_node *node) {
  bool nested =
      node->parent && node->parent->type == VELLIX_NODE_EMPH && !node->prev && !node->next;
  return nested ? "_" : "*";
}

void write_soft_break(vellix_render_state *state) {
  int32_t options = state->options;
  if (options & VELLIX_OPT_SOFT_TO_HARD) {
    emit_literal(state, "  ");
    request_line_end(state);
  } else if (state->no_wrap || state->width != 0 || (options & VELLIX_OPT_SOFT_TO_SPACE)) {
    emit_text(state, " ", VELLIX_ESC_NONE);
  } else {
    request_line_end(state);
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
bool is_setext(const vellix_render_state *state, vellix_node *heading) {
  if (vellix_node_get_heading_level(heading) > 2) return false;
  if (vellix_node *prev = heading->prev;
      prev && state->tight_item &&
      (prev->type == VELLIX_NODE_PARAGRAPH || prev->type == VELLIX_NODE_BLOCK_QUOTE ||
       prev->type == VELLIX_NODE_LIST))
    return false;
  // A walk without recursion: headings hold inlines of any depth.
  for (vellix_node *n = heading->first_child; n;) {
    if (ends_line(state, n)) return true;
    if (n->first_child) {
      n = n->first_child;
      continue;
    }
    while (n != heading && !n->next) n = n->parent;
    n = n == heading ? nullptr : n->next;
  }
  return false;
}

// ---- node handler ----------------------------------------------------------

// Markup fixed by the node's type alone. It is written first; the switches
// below write the rest, and never both for one event.
// No default: the build names a node type this writer does not handle.
constexpr node_markup markup_for(vellix_node_type type) {
  switch (type) {
    case VELLIX_NODE_PARAGRAPH:
      return {{}, then(spacing::blank_line)};
    case VELLIX_NODE_THEMATIC_BREAK:
      return {{spacing::blank_line, "-----", spacing::blank_line}, {}};
    case VELLIX_NODE_STRONG:
      return {literally("**"), literally("**")};
    case VELLIX_NODE_IMAGE:
      return {literally("!["), {}};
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
    case VELLIX_NODE_EMPH:
    case VELLIX_NODE_LINK:
      return {};
  }
  return {};
}

constexpr markup_table fixed_markup = per_type(markup_for);

int enter_node(cm_state *state, vellix_node *node) {
  char marker[32];
  switch (node->type) {
    case VELLIX_NODE_BLOCK_QUOTE:
      emit_literal(state, "> ");
      state->at_content_start = true;
      vellix_strbuf_append_cstr(state->prefix, "> ");
      break;
    case VELLIX_NODE_LIST:
      open_marked_list(state, node, choose_marker(state, node));
      break;
    case VELLIX_NODE_ITEM: {
      int32_t width = item_marker(state, node, marker);
      emit_literal(state, marker);
      state->at_content_start = true;
      for (int32_t i = 0; i < width; i++) vellix_strbuf_append_byte(state->prefix, ' ');
      break;
    }
    case VELLIX_NODE_CODE_BLOCK:
      write_code_block(state, node);
      break;
    case VELLIX_NODE_HTML_BLOCK:
      write_html_block(state, node);
      break;
    case VELLIX_NODE_CUSTOM_BLOCK:
      request_blank_line(state);
      emit_literal(state, vellix_node_get_on_enter(node));
      request_blank_line(state);
      break;
    case VELLIX_NODE_HEADING:
      // Underlined text breaks and wraps like a paragraph: no marker, no no_wrap.
      if (is_setext(state, node)) break;
      for (int32_t i = vellix_node_get_heading_level(node); i > 0; i--) emit_literal(state, "#");
      emit_literal(state, " ");
      state->at_content_start = true;
      state->no_wrap = true;
      break;
    case VELLIX_NODE_TEXT:
      write_text(state, node);
      break;
    case VELLIX_NODE_SOFTBREAK:
      write_soft_break(state);
      break;
    case VELLIX_NODE_LINEBREAK:
      if (!(state->options & VELLIX_OPT_SOFT_TO_HARD)) emit_literal(state, "  ");
      request_line_end(state);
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
      emit_literal(state, emph_delimiter(node));
      break;
    case VELLIX_NODE_LINK:
      if (const char *target = autolink_target(node)) {
        emit_literal(state, "<");
        emit_literal(state, target);
        emit_literal(state, ">");
        return 0;
      }
      emit_literal(state, "[");
      break;
    default:
      break;
  }
  return 1;
}

void exit_node(cm_state *state, vellix_node *node) {
  char marker[32];
  switch (node->type) {
    case VELLIX_NODE_BLOCK_QUOTE:
      cut_prefix(state, 2);
      request_blank_line(state);
      break;
    case VELLIX_NODE_LIST:
      close_marked_list(state, node);
      if (is_bullet_list(node) && ends_leading_lists(node))
        vellix_strbuf_append_cstr(state->prefix, "  ");
      // A blank line stays where a separator once stood; the next list's
      // marker is what keeps the two apart (choose_marker).
      if (node->next && node->next->type == VELLIX_NODE_LIST) request_blank_line(state);
      break;
    case VELLIX_NODE_ITEM:
      cut_prefix(state, item_marker(state, node, marker) + (shifted_after_lists(node) ? 2 : 0));
      if (needs_blank_after_first_item(node))
        request_blank_line(state);
      else
        request_line_end(state);
      break;
    case VELLIX_NODE_CUSTOM_BLOCK:
      request_blank_line(state);
      emit_literal(state, vellix_node_get_on_exit(node));
      request_blank_line(state);
      break;
    case VELLIX_NODE_HEADING:
      if (is_setext(state, node)) {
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
      emit_literal(state, emph_delimiter(node));
      break;
    case VELLIX_NODE_LINK:
      if (!autolink_target(node)) write_destination(state, node, false);
      break;
    case VELLIX_NODE_IMAGE:
      write_destination(state, node, true);
      break;
    default:
      break;
  }
}

int handle_node(cm_state *state, vellix_node *node, vellix_event_type event) {
  // A first item keeps the tightness of what precedes it, so that the blank
  // line between a paragraph and the list that follows it survives.
  if (!(event == VELLIX_EVENT_ENTER && node->type == VELLIX_NODE_ITEM && !node->prev))
    update_tight_item(state, node);
  write_fixed_markup(state, fixed_markup, node, event);
  if (event == VELLIX_EVENT_ENTER) return enter_node(state, node);
  exit_node(state, node);
  return 1;
}

}  // namespace

extern "C" char *vellix_render_commonmark(vellix_node *root, int options, int width) {
  if (!root) return nullptr;
  if (options & VELLIX_OPT_SOFT_TO_HARD) width = 0;
  cm_state state(root, options, width, write_char);
  return run_renderer(&state, root, handle_node);
}
