// xml.cpp: the XML renderer, one element per node with every attribute written.
#include "render/xml.h"

#include <cstring>
#include <string_view>

#include "foundation/strbuf.h"
#include "render/html_out.h"
#include "render/xml_escape.h"
#include "tree/iter.h"
#include "tree/node.h"
#include "vellix.h"

namespace vellix {
namespace {

// Deeper elements all get this indentation, so output stays linear in the
// size of the tree however deep it is.
constexpr int32_t xml_max_indent = 40;

struct xml_state {
  vellix_strbuf out;
  int options;
  int32_t indent;  // 2 per open element that has children
};

// Element names with their lengths, so that writing a tag needs no strlen.
// Unknown types would be named "<unknown>", which is no XML name and would
// make the document ill-formed, so they are written as "unknown". Each name
// is padded to a fixed size, so that it is copied as one fixed-size block
// (no call for a few bytes) and the length then counts only the name.
constexpr int32_t name_block = 24;

struct element_name_t {
  char text[name_block];
  int32_t len;
};

constexpr auto xml_names = per_type([](vellix_node_type type) {
  bool named = is_known_type(type) || type == VELLIX_NODE_NONE;
  std::string_view name(named ? type_info(type).name : "unknown");
  element_name_t e{};
  for (size_t i = 0; i < name.size(); i++) e.text[i] = name[i];
  e.len = static_cast<int32_t>(name.size());
  return e;
});
static_assert(
    [] {
      for (const element_name_t &e : xml_names)
        if (e.len >= name_block) return false;
      return true;
    }(),
    "every element name fits its block");

inline const element_name_t &element_name(int32_t type) { return xml_names[type_index(type)]; }

// Room for n more bytes and the terminator: what follows writes into it
// without a check per piece, then settles the size with advance.
inline unsigned char *room_for(vellix_strbuf *out, int32_t n) {
  if (out->capacity - out->size <= n) vellix_strbuf_grow(out, out->size + n);
  return out->ptr + out->size;
}

inline void advance(vellix_strbuf *out, int32_t n) {
  out->size += n;
  out->ptr[out->size] = 0;
}

// The indentation, "<" or "</", then the element's name. Indentation and
// opener are the end of a run of spaces followed by "</": k spaces and "<"
// are its k + 1 bytes before the "/". The run is padded so that a fixed
// block may be copied from any indentation and the length then counts.
constexpr int32_t opener_block = xml_max_indent + 2;
constexpr char spaced_open[opener_block + xml_max_indent + 1] =
    "                                        </";
static_assert(spaced_open[xml_max_indent - 1] == ' ' && spaced_open[xml_max_indent] == '<',
              "one space per indentation column");

inline void open_tag(xml_state *st, int32_t indent, bool closing, const element_name_t &name) {
  if (indent > xml_max_indent) indent = xml_max_indent;
  unsigned char *p = room_for(&st->out, opener_block + name_block);
  int32_t lead = indent + 1 + (closing ? 1 : 0);
  memcpy(p, spaced_open + xml_max_indent - indent, opener_block);
  memcpy(p + lead, name.text, name_block);
  advance(&st->out, lead + name.len);
}

template <size_t N>
inline void quoted_attr(xml_state *st, const char (&name_eq_quote)[N], const unsigned char *value) {
  put(&st->out, name_eq_quote);
  escape_xml_cstr(&st->out, value);
  put(&st->out, "\"");
}

void list_attrs(xml_state *st, const vellix_list_data &l) {
  if (l.list_type == VELLIX_LIST_BULLET) {
    put(&st->out, " type=\"bullet\"");
  } else if (l.list_type == VELLIX_LIST_ORDERED) {
    put(&st->out, " type=\"ordered\" start=\"");
    put_int(&st->out, l.list_start);
    put(&st->out, "\"");
    if (l.list_delim == VELLIX_DELIM_PAREN)
      put(&st->out, " delim=\"paren\"");
    else if (l.list_delim == VELLIX_DELIM_PERIOD)
      put(&st->out, " delim=\"period\"");
  }
  if (l.list_tight)
    put(&st->out, " tight=\"true\"");
  else
    put(&st->out, " tight=\"false\"");
}

void no_attrs(xml_state *, const vellix_node *) {}

void document_attrs(xml_state *st, const vellix_node *) {
  put(&st->out, " xmlns=\"http://commonmark.org/xml/1.0\"");
}

void list_attrs_of(xml_state *st, const vellix_node *n) { list_attrs(st, attrs(n).list); }

void heading_attrs(xml_state *st, const vellix_node *n) {
  put(&st->out, " level=\"");
  put_int(&st->out, attrs(n).heading.heading_level);
  put(&st->out, "\"");
  if (attrs(n).heading.id) quoted_attr(st, " id=\"", attrs(n).heading.id);
}

void code_block_attrs(xml_state *st, const vellix_node *n) {
  if (attrs(n).code.fence_info) quoted_attr(st, " info=\"", attrs(n).code.fence_info);
}

void custom_attrs(xml_state *st, const vellix_node *n) {
  quoted_attr(st, " on_enter=\"", attrs(n).custom.on_enter);
  quoted_attr(st, " on_exit=\"", attrs(n).custom.on_exit);
}

void link_attrs(xml_state *st, const vellix_node *n) {
  quoted_attr(st, " destination=\"", attrs(n).link.url);
  if (attrs(n).link.title) quoted_attr(st, " title=\"", attrs(n).link.title);
}

// Items without a checkbox keep the attributes they always had.
void item_attrs(xml_state *st, const vellix_node *n) {
  if (attrs(n).list.task == VELLIX_TASK_CHECKED)
    put(&st->out, " task=\"checked\"");
  else if (attrs(n).list.task == VELLIX_TASK_UNCHECKED)
    put(&st->out, " task=\"unchecked\"");
}

constexpr const char *alignment_names[] = {"none", "left", "center", "right"};

void table_attrs(xml_state *st, const vellix_node *n) {
  const vellix_table_data &t = attrs(n).table;
  put(&st->out, " columns=\"");
  put_int(&st->out, t.columns);
  put(&st->out, "\" alignments=\"");
  for (int32_t i = 0; i < t.columns; i++) {
    if (i > 0) put(&st->out, " ");
    uint8_t a = t.alignments ? t.alignments[i] : 0;
    put_cstr(&st->out, reinterpret_cast<const unsigned char *>(alignment_names[a & 3]));
  }
  put(&st->out, "\"");
}

void table_row_attrs(xml_state *st, const vellix_node *n) {
  if (attrs(n).table_row_header) put(&st->out, " header=\"true\"");
}

void footnote_attrs(xml_state *st, const vellix_node *n) {
  put(&st->out, " label=\"");
  escape_xml(&st->out, literal(n), literal(n) ? n->literal_len : 0);
  put(&st->out, "\" number=\"");
  put_int(&st->out, attrs(n).footnote.number);
  put(&st->out, "\"");
}

using attr_writer = void (*)(xml_state *, const vellix_node *);

// No default: the build names a node type this writer does not handle.
constexpr attr_writer attrs_for(vellix_node_type type) {
  switch (type) {
    case VELLIX_NODE_DOCUMENT:
      return document_attrs;
    case VELLIX_NODE_LIST:
      return list_attrs_of;
    case VELLIX_NODE_HEADING:
      return heading_attrs;
    case VELLIX_NODE_CODE_BLOCK:
      return code_block_attrs;
    case VELLIX_NODE_CUSTOM_BLOCK:
    case VELLIX_NODE_CUSTOM_INLINE:
      return custom_attrs;
    case VELLIX_NODE_LINK:
    case VELLIX_NODE_IMAGE:
      return link_attrs;
    case VELLIX_NODE_ITEM:
      return item_attrs;
    case VELLIX_NODE_TABLE:
      return table_attrs;
    case VELLIX_NODE_TABLE_ROW:
      return table_row_attrs;
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
    case VELLIX_NODE_FOOTNOTE_REFERENCE:
      return footnote_attrs;
    case VELLIX_NODE_NONE:
    case VELLIX_NODE_TABLE_CELL:
    case VELLIX_NODE_FRONT_MATTER:
    case VELLIX_NODE_BLOCK_QUOTE:
    case VELLIX_NODE_HTML_BLOCK:
    case VELLIX_NODE_PARAGRAPH:
    case VELLIX_NODE_THEMATIC_BREAK:
    case VELLIX_NODE_TEXT:
    case VELLIX_NODE_SOFTBREAK:
    case VELLIX_NODE_LINEBREAK:
    case VELLIX_NODE_CODE:
    case VELLIX_NODE_HTML_INLINE:
    case VELLIX_NODE_EMPH:
    case VELLIX_NODE_STRONG:
    case VELLIX_NODE_STRIKETHROUGH:
      return no_attrs;
  }
  return no_attrs;
}

constexpr auto attr_writers = per_type(attrs_for);

void enter_element(xml_state *st, const vellix_node *n) {
  const element_name_t &name = element_name(n->type);
  open_tag(st, st->indent, false, name);
  if ((st->options & VELLIX_OPT_SOURCEPOS) && start_line(n) != 0)
    put_sourcepos(&st->out, " sourcepos=\"", start_line(n), start_column(n), end_line(n),
                  end_column(n));
  attr_writers[type_index(n->type)](st, n);
  bool holds_text = type_info(n->type).literal;
  if (holds_text) {
    put(&st->out, " xml:space=\"preserve\">");
    escape_xml(&st->out, literal(n), n->literal_len);
    open_tag(st, 0, true, name);
  }
  if (first_child(n)) {
    st->indent += 2;
    put(&st->out, ">\n");
  } else if (holds_text) {
    put(&st->out, ">\n");
  } else {
    put(&st->out, " />\n");
  }
}

void exit_element(xml_state *st, const vellix_node *n) {
  if (!first_child(n)) return;
  open_tag(st, st->indent - 2, true, element_name(n->type));
  put(&st->out, ">\n");
  st->indent -= 2;
}

}  // namespace
}  // namespace vellix

using namespace vellix;

namespace vellix {

// The XML writer never looks back at what it wrote, so a sink may take all
// of it whenever a piece's worth is ready.
char *render_xml_to(vellix_node *root, int options, const render_sink *sink) {
  int32_t piece = piece_of(sink);
  xml_state st = {strbuf_with(node_mem(root)), options, 0};
  put(&st.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  put(&st.out, "<!DOCTYPE document SYSTEM \"CommonMark.dtd\">\n");
  vellix_iter it = iter_over(root);
  vellix_event_type ev;
  while ((ev = iter_step(&it)) != VELLIX_EVENT_DONE) {
    if (ev == VELLIX_EVENT_ENTER)
      enter_element(&st, it.node);
    else
      exit_element(&st, it.node);
    if (sink && st.out.size >= piece) {
      sink->write(sink->context, reinterpret_cast<const char *>(st.out.ptr),
                  static_cast<size_t>(st.out.size));
      vellix_strbuf_clear(&st.out);
    }
  }
  return finish_output(&st.out, sink);
}

}  // namespace vellix

extern "C" char *vellix_render_xml(vellix_node *root, int options) {
  if (!root) return nullptr;  // there is no allocator to free a result with
  return render_xml_to(root, options, nullptr);
}
