// html.cpp: the HTML renderer and the one-call Markdown to HTML conversion.
#include "render/html.h"

#include <cstdlib>
#include <cstring>

#include "escape/escape.h"
#include "foundation/chars.h"
#include "foundation/strbuf.h"
#include "render/html_out.h"
#include "scan/scanners.h"
#include "tree/node.h"
#include "vellix.h"

namespace vellix {
namespace {

struct html_state {
  vellix_strbuf out;
  int options;
  int32_t cell_column;  // the column of the next cell of the current table row
  // The outermost link or image being written, or NULL. A footnote
  // reference inside it cannot stand where it is (its anchor would nest in
  // the link's, which browsers repair by cutting the link short, and an
  // alt text holds no markup), so it is held and written after the node;
  // held_reference says whether one was, so that the node is looked
  // through again only then.
  vellix_node *holder = nullptr;
  bool held_reference = false;
};

using html_handler = void (*)(html_state *st, vellix_node *node, bool entering);

inline bool unsafe_allowed(const html_state *st) {
  return (st->options & VELLIX_OPT_ALLOW_UNSAFE) != 0;
}

// Starts a new line unless the output is empty or already at a line start,
// so block tags never produce blank lines or a leading newline.
inline void cr(vellix_strbuf *out) {
  if (out->size > 0 && out->ptr[out->size - 1] != '\n') put(out, "\n");
}

// Out of line: the scratch area and the registers that formatting takes
// would otherwise be set up on every call of every block's writer, with
// positions asked for or not.
[[gnu::noinline]] void write_sourcepos(html_state *st, const vellix_node *n) {
  put_sourcepos(&st->out, " data-sourcepos=\"", start_line(n), start_column(n), end_line(n),
                end_column(n));
}

inline void sourcepos(html_state *st, const vellix_node *n) {
  if (st->options & VELLIX_OPT_SOURCEPOS) write_sourcepos(st, n);
}

inline void escaped(html_state *st, const unsigned char *s, int32_t len) {
  if (s && len > 0) escape_html(&st->out, s, len);
}

inline void escaped_cstr(html_state *st, const unsigned char *s) {
  if (s) escaped(st, s, static_cast<int32_t>(strlen(reinterpret_cast<const char *>(s))));
}

// Starts a new line as cr does, then appends the literals: one check for
// room and one terminator for all of it, since block tags are most of what
// the writer appends besides text.
template <size_t... N>
inline void line_put(vellix_strbuf *out, const char (&...lits)[N]) {
  constexpr int32_t total = ((static_cast<int32_t>(N) - 1) + ...);
  strbuf_room(out, total + 1);
  unsigned char *p = out->ptr + out->size;
  if (out->size > 0 && p[-1] != '\n') *p++ = '\n';
  ((std::memcpy(p, lits, N - 1), p += N - 1), ...);
  *p = 0;
  out->size = static_cast<int32_t>(p - out->ptr);
}

// Opens "<tag" on a fresh line with the source position, then "tail".
template <size_t N, size_t M>
inline void block_open(html_state *st, vellix_node *n, const char (&tag)[N],
                       const char (&tail)[M]) {
  if (!(st->options & VELLIX_OPT_SOURCEPOS)) {
    line_put(&st->out, tag, tail);
    return;
  }
  cr(&st->out);
  put(&st->out, tag);
  sourcepos(st, n);
  put(&st->out, tail);
}

// A destination is dropped, leaving an empty attribute, when it names a
// script-capable scheme and unsafe output was not asked for.
void destination(html_state *st, const unsigned char *url) {
  if (!url) return;
  if (!unsafe_allowed(st) && match_dangerous_url(url) != 0) return;
  escape_href(&st->out, url, static_cast<int32_t>(strlen(reinterpret_cast<const char *>(url))));
}

void title_attr(html_state *st, const unsigned char *title) {
  if (!title) return;
  put(&st->out, "\" title=\"");
  escaped_cstr(st, title);
}

void render_nothing(html_state *, vellix_node *, bool) {}

void render_block_quote(html_state *st, vellix_node *n, bool entering) {
  if (entering) {
    block_open(st, n, "<blockquote", ">\n");
  } else {
    line_put(&st->out, "</blockquote>\n");
  }
}

void render_list(html_state *st, vellix_node *n, bool entering) {
  const vellix_list_data &l = attrs(n).list;
  if (l.list_type == VELLIX_LIST_BULLET) {
    if (entering)
      block_open(st, n, "<ul", ">\n");
    else
      put(&st->out, "</ul>\n");
    return;
  }
  if (!entering) {
    put(&st->out, "</ol>\n");
  } else if (l.list_start == 1) {
    block_open(st, n, "<ol", ">\n");
  } else {
    cr(&st->out);
    put(&st->out, "<ol start=\"");
    put_int(&st->out, l.list_start);
    put(&st->out, "\"");
    sourcepos(st, n);
    put(&st->out, ">\n");
  }
}

void render_item(html_state *st, vellix_node *n, bool entering) {
  if (!entering) {
    put(&st->out, "</li>\n");
    return;
  }
  block_open(st, n, "<li", ">");
  if (attrs(n).list.task == VELLIX_TASK_CHECKED)
    put(&st->out, "<input type=\"checkbox\" checked=\"\" disabled=\"\" /> ");
  else if (attrs(n).list.task == VELLIX_TASK_UNCHECKED)
    put(&st->out, "<input type=\"checkbox\" disabled=\"\" /> ");
}

void render_code_block(html_state *st, vellix_node *n, bool) {
  const unsigned char *info = attrs(n).code.fence_info;
  cr(&st->out);
  put(&st->out, "<pre");
  sourcepos(st, n);
  if (info && info[0]) {
    int32_t word = 0;
    while (info[word] && !ascii_is_space(info[word])) word++;
    put(&st->out, "><code class=\"language-");
    escaped(st, info, word);
    put(&st->out, "\">");
  } else {
    put(&st->out, "><code>");
  }
  escaped(st, literal(n), n->literal_len);
  put(&st->out, "</code></pre>\n");
}

// Raw HTML as it stands, except that with the tag filter the '<' of each
// tag that would turn the rest of the page into raw text or script becomes
// "&lt;", so the tag shows as text instead.
void raw_html(html_state *st, const vellix_node *n) {
  const unsigned char *s = literal(n), *end = s + n->literal_len;
  if (!s || !(st->options & VELLIX_OPT_TAGFILTER)) {
    put_bytes(&st->out, s, n->literal_len);
    return;
  }
  for (const unsigned char *p = s; p < end; p++) {
    if (*p != '<' || match_filtered_tag(p) == 0) continue;
    put_bytes(&st->out, s, static_cast<int32_t>(p - s));
    put(&st->out, "&lt;");
    s = p + 1;
  }
  put_bytes(&st->out, s, static_cast<int32_t>(end - s));
}

void render_html_block(html_state *st, vellix_node *n, bool) {
  cr(&st->out);
  if (unsafe_allowed(st))
    raw_html(st, n);
  else
    put(&st->out, "<!-- raw HTML omitted -->");
  cr(&st->out);
}

// Custom texts are the caller's own markup and are written unescaped.
void render_custom_block(html_state *st, vellix_node *n, bool entering) {
  cr(&st->out);
  put_cstr(&st->out, entering ? attrs(n).custom.on_enter : attrs(n).custom.on_exit);
  cr(&st->out);
}

void footnote_backrefs(html_state *st, vellix_node *def);

void render_paragraph(html_state *st, vellix_node *n, bool entering) {
  const vellix_node *grand = n->parent ? n->parent->parent : nullptr;
  if (grand && grand->type == VELLIX_NODE_LIST && attrs(grand).list.list_tight) return;
  if (entering) {
    block_open(st, n, "<p", ">");
    return;
  }
  // A footnote's way back goes at the end of its last paragraph.
  if (!n->next && n->parent && n->parent->type == VELLIX_NODE_FOOTNOTE_DEFINITION)
    footnote_backrefs(st, n->parent);
  put(&st->out, "</p>\n");
}

void render_heading(html_state *st, vellix_node *n, bool entering) {
  const char digit = static_cast<char>('0' + attrs(n).heading.heading_level);
  if (!entering) {
    const char close[6] = {'<', '/', 'h', digit, '>', '\n'};
    put_bytes(&st->out, close, 6);
    return;
  }
  const char open[4] = {'<', 'h', digit, '>'};
  cr(&st->out);
  const unsigned char *id = attrs(n).heading.id;
  if (!id && !(st->options & VELLIX_OPT_SOURCEPOS)) {
    put_bytes(&st->out, open, 4);
    return;
  }
  put_bytes(&st->out, open, 3);
  if (id) {
    put(&st->out, " id=\"");
    escaped_cstr(st, id);
    put(&st->out, "\"");
  }
  sourcepos(st, n);
  put(&st->out, ">");
}

void render_thematic_break(html_state *st, vellix_node *n, bool) {
  block_open(st, n, "<hr", " />\n");
}

void render_text(html_state *st, vellix_node *n, bool) { escaped(st, literal(n), n->literal_len); }

void render_softbreak(html_state *st, vellix_node *, bool) {
  if (st->options & VELLIX_OPT_SOFT_TO_HARD)
    put(&st->out, "<br />\n");
  else if (st->options & VELLIX_OPT_SOFT_TO_SPACE)
    put(&st->out, " ");
  else
    put(&st->out, "\n");
}

void render_linebreak(html_state *st, vellix_node *, bool) { put(&st->out, "<br />\n"); }

void render_code(html_state *st, vellix_node *n, bool) {
  put(&st->out, "<code>");
  escaped(st, literal(n), n->literal_len);
  put(&st->out, "</code>");
}

void render_html_inline(html_state *st, vellix_node *n, bool) {
  if (unsafe_allowed(st))
    raw_html(st, n);
  else
    put(&st->out, "<!-- raw HTML omitted -->");
}

void render_custom_inline(html_state *st, vellix_node *n, bool entering) {
  put_cstr(&st->out, entering ? attrs(n).custom.on_enter : attrs(n).custom.on_exit);
}

void render_emph(html_state *st, vellix_node *, bool entering) {
  if (entering)
    put(&st->out, "<em>");
  else
    put(&st->out, "</em>");
}

void render_strong(html_state *st, vellix_node *, bool entering) {
  if (entering)
    put(&st->out, "<strong>");
  else
    put(&st->out, "</strong>");
}

void hold_references(html_state *st, vellix_node *n);
void release_references(html_state *st, vellix_node *n);

void render_link(html_state *st, vellix_node *n, bool entering) {
  if (!entering) {
    put(&st->out, "</a>");
    release_references(st, n);
    return;
  }
  hold_references(st, n);
  put(&st->out, "<a href=\"");
  destination(st, attrs(n).link.url);
  title_attr(st, attrs(n).link.title);
  put(&st->out, "\">");
}

void render_strikethrough(html_state *st, vellix_node *, bool entering) {
  if (entering)
    put(&st->out, "<del>");
  else
    put(&st->out, "</del>");
}

// The alt attribute is written between enter and exit by write_alt_text,
// which the main loop calls after entering.
void render_image(html_state *st, vellix_node *n, bool entering) {
  if (entering) {
    hold_references(st, n);
    put(&st->out, "<img src=\"");
    destination(st, attrs(n).link.url);
    put(&st->out, "\" alt=\"");
  } else {
    title_attr(st, attrs(n).link.title);
    put(&st->out, "\" />");
    release_references(st, n);
  }
}

// ---- extensions: tables, footnotes ----------------------------------------

bool is_header_row(const vellix_node *row) {
  return row && row->type == VELLIX_NODE_TABLE_ROW && attrs(row).table_row_header;
}

void render_table(html_state *st, vellix_node *n, bool entering) {
  if (entering) {
    block_open(st, n, "<table", ">\n");
    return;
  }
  if (last_child(n) && !is_header_row(last_child(n))) put(&st->out, "</tbody>\n");
  put(&st->out, "</table>\n");
}

// Header rows make the head and the rest the body, which opens at the first
// row that is not a header.
void render_table_row(html_state *st, vellix_node *n, bool entering) {
  bool header = is_header_row(n);
  if (!entering) {
    put(&st->out, "</tr>\n");
    if (header && !is_header_row(n->next)) put(&st->out, "</thead>\n");
    return;
  }
  st->cell_column = 0;
  cr(&st->out);
  if (header && !is_header_row(n->prev))
    put(&st->out, "<thead>\n");
  else if (!header && (!n->prev || is_header_row(n->prev)))
    put(&st->out, "<tbody>\n");
  put(&st->out, "<tr");
  sourcepos(st, n);
  put(&st->out, ">\n");
}

void render_table_cell(html_state *st, vellix_node *n, bool entering) {
  bool header = is_header_row(n->parent);
  if (!entering) {
    put(&st->out, header ? "</th>\n" : "</td>\n");
    st->cell_column++;
    return;
  }
  put(&st->out, header ? "<th" : "<td");
  const vellix_node *table = n->parent ? n->parent->parent : nullptr;
  int align = VELLIX_TABLE_ALIGN_NONE;
  if (table && table->type == VELLIX_NODE_TABLE && attrs(table).table.alignments &&
      st->cell_column < attrs(table).table.columns)
    align = attrs(table).table.alignments[st->cell_column];
  if (align == VELLIX_TABLE_ALIGN_LEFT)
    put(&st->out, " align=\"left\"");
  else if (align == VELLIX_TABLE_ALIGN_CENTER)
    put(&st->out, " align=\"center\"");
  else if (align == VELLIX_TABLE_ALIGN_RIGHT)
    put(&st->out, " align=\"right\"");
  sourcepos(st, n);
  put(&st->out, ">");
}

// Labels are the writer's own text: inside ids and fragments they are
// written URL-escaped, which also keeps them from ending the attribute.
void footnote_label(html_state *st, const vellix_node *n) {
  escape_href(&st->out, literal(n), literal(n) ? n->literal_len : 0);
}

void reference_suffix(html_state *st, int32_t index) {
  if (index <= 1) return;
  put(&st->out, "-");
  put_int(&st->out, index);
}

void write_footnote_reference(html_state *st, const vellix_node *n) {
  put(&st->out, "<sup class=\"footnote-ref\"><a href=\"#fn-");
  footnote_label(st, n);
  put(&st->out, "\" id=\"fnref-");
  footnote_label(st, n);
  reference_suffix(st, attrs(n).footnote.ref_index);
  put(&st->out, "\" data-footnote-ref>");
  put_int(&st->out, attrs(n).footnote.number);
  put(&st->out, "</a></sup>");
}

void render_footnote_reference(html_state *st, vellix_node *n, bool) {
  if (st->holder)
    st->held_reference = true;
  else
    write_footnote_reference(st, n);
}

void hold_references(html_state *st, vellix_node *n) {
  if (!st->holder) st->holder = n;
}

// The held references follow in document order, so numbers and ways back
// stay as they were; a node within the holder is not a holder itself.
void release_references(html_state *st, vellix_node *n) {
  if (n != st->holder) return;
  st->holder = nullptr;
  if (!st->held_reference) return;
  st->held_reference = false;
  for (const vellix_node *c = first_child(n); c;) {
    if (c->type == VELLIX_NODE_FOOTNOTE_REFERENCE) write_footnote_reference(st, c);
    c = walk_next(c, n, true);
  }
}

// One link back per reference, the first plain and the others numbered.
void footnote_backrefs(html_state *st, vellix_node *def) {
  int32_t number = attrs(def).footnote.number;
  for (int32_t i = 1; i <= attrs(def).footnote.ref_index; i++) {
    put(&st->out, " <a href=\"#fnref-");
    footnote_label(st, def);
    reference_suffix(st, i);
    put(&st->out,
        "\" class=\"footnote-backref\" data-footnote-backref data-footnote-backref-idx=\"");
    put_int(&st->out, number);
    reference_suffix(st, i);
    put(&st->out, "\" aria-label=\"Back to reference ");
    put_int(&st->out, number);
    reference_suffix(st, i);
    put(&st->out, "\">\xe2\x86\xa9");
    if (i > 1) {
      put(&st->out, "<sup class=\"footnote-ref\">");
      put_int(&st->out, i);
      put(&st->out, "</sup>");
    }
    put(&st->out, "</a>");
  }
}

bool is_definition(const vellix_node *n) { return n && n->type == VELLIX_NODE_FOOTNOTE_DEFINITION; }

// A run of definitions makes one footnotes section.
void render_footnote_definition(html_state *st, vellix_node *n, bool entering) {
  if (entering) {
    cr(&st->out);
    if (!is_definition(n->prev))
      put(&st->out, "<section class=\"footnotes\" data-footnotes>\n<ol>\n");
    put(&st->out, "<li id=\"fn-");
    footnote_label(st, n);
    put(&st->out, "\"");
    sourcepos(st, n);
    put(&st->out, ">\n");
    return;
  }
  if (!last_child(n) || last_child(n)->type != VELLIX_NODE_PARAGRAPH) {
    cr(&st->out);
    footnote_backrefs(st, n);
  }
  cr(&st->out);
  put(&st->out, "</li>\n");
  if (!is_definition(n->next)) put(&st->out, "</ol>\n</section>\n");
}

// No default: the build names a node type this writer does not handle.
constexpr html_handler handler_for(vellix_node_type type) {
  switch (type) {
    case VELLIX_NODE_NONE:
      return render_nothing;
    case VELLIX_NODE_DOCUMENT:
      return render_nothing;
    case VELLIX_NODE_BLOCK_QUOTE:
      return render_block_quote;
    case VELLIX_NODE_LIST:
      return render_list;
    case VELLIX_NODE_ITEM:
      return render_item;
    case VELLIX_NODE_CODE_BLOCK:
      return render_code_block;
    case VELLIX_NODE_HTML_BLOCK:
      return render_html_block;
    case VELLIX_NODE_CUSTOM_BLOCK:
      return render_custom_block;
    case VELLIX_NODE_PARAGRAPH:
      return render_paragraph;
    case VELLIX_NODE_HEADING:
      return render_heading;
    case VELLIX_NODE_THEMATIC_BREAK:
      return render_thematic_break;
    case VELLIX_NODE_TEXT:
      return render_text;
    case VELLIX_NODE_SOFTBREAK:
      return render_softbreak;
    case VELLIX_NODE_LINEBREAK:
      return render_linebreak;
    case VELLIX_NODE_CODE:
      return render_code;
    case VELLIX_NODE_HTML_INLINE:
      return render_html_inline;
    case VELLIX_NODE_CUSTOM_INLINE:
      return render_custom_inline;
    case VELLIX_NODE_EMPH:
      return render_emph;
    case VELLIX_NODE_STRONG:
      return render_strong;
    case VELLIX_NODE_LINK:
      return render_link;
    case VELLIX_NODE_IMAGE:
      return render_image;
    case VELLIX_NODE_TABLE:
      return render_table;
    case VELLIX_NODE_TABLE_ROW:
      return render_table_row;
    case VELLIX_NODE_TABLE_CELL:
      return render_table_cell;
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
      return render_footnote_definition;
    case VELLIX_NODE_FOOTNOTE_REFERENCE:
      return render_footnote_reference;
    case VELLIX_NODE_FRONT_MATTER:
      return render_nothing;  // data for other programs, not part of the page
    case VELLIX_NODE_STRIKETHROUGH:
      return render_strikethrough;
  }
  return render_nothing;  // unknown types write nothing, their children still do
}

constexpr auto html_handlers = per_type(handler_for);

// Inside an image only the characters of the description survive; raw HTML
// is escaped here whatever the options, since it lands inside an attribute.
void render_plain(html_state *st, const vellix_node *n) {
  switch (n->type) {
    case VELLIX_NODE_TEXT:
    case VELLIX_NODE_CODE:
    case VELLIX_NODE_HTML_INLINE:
      escaped(st, literal(n), n->literal_len);
      break;
    case VELLIX_NODE_SOFTBREAK:
    case VELLIX_NODE_LINEBREAK:
      put(&st->out, " ");
      break;
    case VELLIX_NODE_FOOTNOTE_REFERENCE:
      st->held_reference = true;  // the image holds it
      break;
    default:
      break;
  }
}

// Only leaves write anything in an alt text, so the description is walked
// once, each node seen once, rather than event by event; a nested image is
// one more node whose text counts.
void write_alt_text(html_state *st, const vellix_node *image) {
  for (const vellix_node *c = first_child(image); c; c = walk_next(c, image, true))
    render_plain(st, c);
}

}  // namespace
}  // namespace vellix

using namespace vellix;

namespace vellix {

namespace {

// Hands all but the last byte to the sink and keeps that byte: starting a
// new line looks at it, and must see the same byte it would have seen had
// nothing been handed over.
void flush_all_but_last(vellix_strbuf *out, const render_sink *sink) {
  if (out->size <= 1) return;
  int32_t keep = out->size - 1;
  sink->write(sink->context, reinterpret_cast<const char *>(out->ptr), static_cast<size_t>(keep));
  out->ptr[0] = out->ptr[keep];
  vellix_strbuf_truncate(out, 1);
}

// Only a node with a literal, or of a type that keeps strings of its own,
// has anything for written to give back; most blocks have neither.
inline bool may_own_strings(const vellix_node *n) {
  return literal(n) != nullptr || type_info(n->type).strings != 0;
}

// HTML runs a little longer than its Markdown, so the whole of it is asked
// for at once; with a sink only a chunk is ever held.
int32_t initial_capacity(uint32_t size_hint, const render_sink *sink) {
  uint64_t want = static_cast<uint64_t>(size_hint) + size_hint / 4 + 64;
  if (sink && want > 2 * static_cast<uint64_t>(default_piece)) want = 2 * default_piece;
  if (want > static_cast<uint64_t>(VELLIX_STRBUF_MAX) / 2) want = VELLIX_STRBUF_MAX / 2;
  return static_cast<int32_t>(want);
}

}  // namespace

char *render_html_expanding(vellix_node *root, int options, uint32_t size_hint,
                            const html_expander *expander, const render_sink *sink) {
  html_state st = {strbuf_with(node_mem(root)), options, 0};
  if (size_hint > 0 || sink) {
    vellix_strbuf_grow(&st.out, initial_capacity(size_hint, sink));
    vellix_strbuf_clear(&st.out);  // an empty result is still a string
  }
  int32_t piece = piece_of(sink);
  vellix_node *expanded = nullptr;
  // The walk of vellix_iter_next, by hand: the node and whether it is being
  // entered are all the state, and text, most of the events, takes the
  // shortest way through. A node is done with after its leaf enter or its
  // exit; the walk then reads only its links, so its strings may go and,
  // for an expanded node, its children.
  vellix_node *n = root;
  bool entering = true;
  for (;;) {
    // The walk waits mostly on the first load of each node. The next
    // sibling and a container's first child are known now, so they are
    // asked for while this node is written; blocks were made long before
    // they are written, and a container's next sibling is only reached
    // after all its children.
    // (A prefetch of NULL is not free: it can cost a walk of the page
    // tables.)
    if (vellix_node *next = n->next) __builtin_prefetch(next);
    if (n->type == VELLIX_NODE_TEXT) {
      escaped(&st, literal(n), n->literal_len);
    } else {
      bool leaf = is_leaf_type(n->type);
      if (entering && !leaf)
        if (vellix_node *child = first_child(n)) __builtin_prefetch(child);
      // Expanded nodes never nest, so inside one nothing more is asked.
      int32_t plain = -1;
      if (expander && !expanded && entering && !leaf &&
          expander->expand(expander->context, n, &plain))
        expanded = n;
      html_handlers[type_index(n->type)](&st, n, entering);
      if (plain >= 0) escaped(&st, literal(n), plain);
      if (entering && n->type == VELLIX_NODE_IMAGE) {
        write_alt_text(&st, n);
        entering = false;  // its children are written: on to its exit
        continue;
      }
      if (entering && !leaf) {
        if (sink && st.out.size >= piece) flush_all_but_last(&st.out, sink);
        if (vellix_node *child = first_child(n))
          n = child;
        else
          entering = false;
        continue;
      }
      if (n == expanded) {
        expander->release(expander->context, n);
        expanded = nullptr;
      }
    }
    if (sink && st.out.size >= piece) flush_all_but_last(&st.out, sink);
    if (expander && !expanded && may_own_strings(n)) expander->written(expander->context, n);
    if (n == root) break;
    if (n->next) {
      n = n->next;
      entering = true;
    } else {
      n = n->parent;
      entering = false;
      if (!n) break;
    }
  }
  return finish_output(&st.out, sink);
}

}  // namespace vellix

extern "C" char *vellix_render_html(vellix_node *root, int options) {
  if (!root) return nullptr;  // there is no allocator to free a result with
  return render_html_expanding(root, options, 0, nullptr);
}
