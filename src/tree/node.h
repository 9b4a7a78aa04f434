// node.h: the node record and the internal helpers the parsers and renderers share.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"
#include "tree/node_types.h"
#include "vellix.h"

namespace vellix {

// The three layout bits are set when the record is carved and never change
// after: they say which parts the record has, and their values are chosen so
// that the offsets of the literal and the children are the common size plus
// the flags masked, with no table to look up (node_layout below). Whoever
// assigns flags must keep them.
enum node_flag : uint8_t {
  VELLIX_NODE_FLAG_OPEN = 1,              // the block is still open during parsing
  VELLIX_NODE_FLAG_LAST_LINE_BLANK = 2,   // the block's last line was blank
  VELLIX_NODE_FLAG_VISITED = 4,           // already walked by the list tightness test
  VELLIX_NODE_FLAG_HAS_LITERAL = 8,       // layout: 8 bytes of literal pointer
  VELLIX_NODE_FLAG_HAS_POSITIONS = 16,    // layout: 16 bytes of positions
  VELLIX_NODE_FLAG_SCRATCH_LITERAL = 32,  // the literal is the parser's, never freed with the node
  VELLIX_NODE_FLAG_USER_DATA = 64,        // its block's user data table has an entry for it
  VELLIX_NODE_FLAG_HAS_CHILDREN = 128,    // layout: 16 bytes of first and last child
};

// Sixteen bytes, a third of a list or item record: the width fits a byte.
struct vellix_list_data {
  int32_t marker_offset;  // columns of indentation before the marker
  int32_t list_start;
  // Columns from the marker's start to the item content: at most nine
  // digits, a delimiter and four spaces.
  uint8_t marker_width;
  uint8_t list_type;    // vellix_list_type
  uint8_t list_delim;   // vellix_delim_type
  uint8_t bullet_char;  // '-', '+', '*' for bullet lists, 0 otherwise
  uint8_t list_tight;
  uint8_t task;  // vellix_task_state, items only
};
static_assert(sizeof(vellix_list_data) == 16);

struct vellix_code_data {
  unsigned char *fence_info;  // owned, or NULL
  uint8_t fence_length;
  uint8_t fence_offset;
  uint8_t fence_char;  // '`' or '~', 0 for indented code
  int8_t fenced;       // 1 fenced, 0 indented
};

// Paragraphs carry this too (zeroed but for content_offset), so that one
// can become a setext heading in place.
struct vellix_heading_data {
  unsigned char *id;       // owned, or NULL: the anchor name, from the text or the caller
  int32_t content_offset;  // columns from the block's start to its text
  uint8_t heading_level;   // 1 to 6: the setter refuses anything else
  uint8_t setext;
};

struct vellix_link_data {
  unsigned char *url;    // owned, or NULL
  unsigned char *title;  // owned, or NULL
};

struct vellix_custom_data {
  unsigned char *on_enter;  // owned, or NULL
  unsigned char *on_exit;   // owned, or NULL
};

struct vellix_table_data {
  uint8_t *alignments;  // owned, one vellix_table_align per column, or NULL
  int32_t columns;
};

struct vellix_footnote_data {
  int32_t number;  // order of first reference from 1; 0 when unnumbered
  // References: which reference to the footnote this one is, from 1.
  // Definitions: how many references it has.
  int32_t ref_index;
};

// Only the group of the node's type is meaningful; a paragraph turned into a
// setext heading in place reuses the storage.
union vellix_node_attrs {
  vellix_list_data list;
  vellix_code_data code;
  vellix_heading_data heading;
  vellix_link_data link;
  vellix_custom_data custom;
  int32_t html_block_kind;  // 1 to 7: the start condition that opened it
  vellix_table_data table;
  int32_t table_row_header;  // 1 for a table's header row
  vellix_footnote_data footnote;
};

// The containment rules of every tree edit: both given and distinct, the
// child not an ancestor of the parent, never a document, and the child's
// type allowed under the parent's.
bool node_can_contain(const vellix_node *parent, const vellix_node *child);

// The one place nodes are made outside a parse: zeroed, in a block of their
// own, with the allocator and type set. Callers set the rest.
vellix_node *alloc_node(vellix_mem *mem, int32_t type);

// A block of storage taken from one allocator in one call. The parser carves
// nodes, and the strings of those nodes, out of it; it goes back to the
// allocator when the last of its nodes is freed. A node made alone through
// the API gets a block of its own, so every node has one: that is where its
// allocator is found.
//
// Invariants a reader must keep:
// - A string carved from a block belongs to a node of the same block, so the
//   block outlives every string in it; a string is released by forgetting it.
// - live counts the block's nodes not yet freed, plus LIVE_BIAS while a pool
//   is still carving from it, so that it cannot reach zero under the pool.
// - Nodes of one block can end up in different trees, freed on different
//   threads, so live only ever changes atomically once the pool has let go,
//   and the user data table is only touched under its lock.
// - While its pool lives (owner set), a node freed goes onto the pool's free
//   list and stays counted in live: the parser's own frees (delimiters,
//   merged text, a written block's inlines) are carved again. Only the
//   parser can free nodes before its pool lets go, so that list needs no lock.
// - A block is at most 64 KiB, so a record finds its header 16 bits back.
struct node_pool;
struct user_data_table;
struct node_block {
  vellix_mem *mem;
  node_pool *owner;            // the pool carving nodes from it, NULL once it let go
  node_block *older;           // the pool's previous block, while owner is set
  user_data_table *user_data;  // NULL until a node of the block is given user data
  int32_t live;
  int32_t size;  // bytes of storage after this header
  int32_t user_data_lock;
};

}  // namespace vellix

// The part every node has. What only some types need follows it, in the
// order literal, children, attributes, caller's type, positions, each
// present or not by the type (node_layouts below): a break has no position,
// a text node no children, a paragraph no link. Only the accessors below
// know where a part lies.
struct vellix_node {
  vellix_node *next;
  vellix_node *prev;
  vellix_node *parent;
  int32_t literal_len;    // 0 for a type with no literal
  uint16_t block_offset;  // bytes from the block's header to this record
  // The type's slot in the node-type table: every unknown type is
  // node_type_count here and keeps the caller's value in its own part. Set
  // once; the parser turning a paragraph into a heading is the one change,
  // which is why both have the same layout.
  uint8_t type;
  uint8_t flags;
};

namespace vellix {

static_assert(sizeof(vellix_node) == 32, "the common part is kept at four words");
static_assert(node_type_count < 255, "type indexes fit the record's byte");

struct node_positions {
  int32_t start_line;
  int32_t start_column;
  int32_t end_line;
  int32_t end_column;
};

struct node_children {
  vellix_node *first;
  vellix_node *last;
};

// Where each part of a type's record lies, in bytes from its start, or 0
// where the type has none; size is the whole record's, a multiple of 8.
struct node_layout {
  uint8_t positions;
  uint8_t literal;
  uint8_t children;
  uint8_t attrs;
  uint8_t caller_type;
  uint8_t size;
  uint8_t flags;  // the layout bits of node_flag, set in every record
  uint8_t spare;  // keeps a row at 8 bytes, so that it is found by a shift
};

// Bytes of the attribute part, 0 for none. Every type is named, so a new one
// cannot be given no room by mistake.
constexpr int attrs_size(vellix_node_type type) {
  switch (type) {
    case VELLIX_NODE_LIST:
    case VELLIX_NODE_ITEM:
      return sizeof(vellix_list_data);
    case VELLIX_NODE_CODE_BLOCK:
      return sizeof(vellix_code_data);
    case VELLIX_NODE_PARAGRAPH:
    case VELLIX_NODE_HEADING:
      return sizeof(vellix_heading_data);
    case VELLIX_NODE_HTML_BLOCK:
    case VELLIX_NODE_TABLE_ROW:
      return sizeof(int32_t);
    case VELLIX_NODE_CUSTOM_BLOCK:
    case VELLIX_NODE_CUSTOM_INLINE:
      return sizeof(vellix_custom_data);
    case VELLIX_NODE_LINK:
    case VELLIX_NODE_IMAGE:
      return sizeof(vellix_link_data);
    case VELLIX_NODE_TABLE:
      return sizeof(vellix_table_data);
    case VELLIX_NODE_FOOTNOTE_DEFINITION:
    case VELLIX_NODE_FOOTNOTE_REFERENCE:
      return sizeof(vellix_footnote_data);
    case VELLIX_NODE_NONE:
    case VELLIX_NODE_DOCUMENT:
    case VELLIX_NODE_BLOCK_QUOTE:
    case VELLIX_NODE_THEMATIC_BREAK:
    case VELLIX_NODE_TEXT:
    case VELLIX_NODE_SOFTBREAK:
    case VELLIX_NODE_LINEBREAK:
    case VELLIX_NODE_CODE:
    case VELLIX_NODE_HTML_INLINE:
    case VELLIX_NODE_EMPH:
    case VELLIX_NODE_STRONG:
    case VELLIX_NODE_TABLE_CELL:
    case VELLIX_NODE_FRONT_MATTER:
    case VELLIX_NODE_STRIKETHROUGH:
      return 0;
  }
  return 0;
}

// Besides the public literals, the parser keeps text in the literal of
// blocks whose inlines are still to be parsed, and footnote labels.
constexpr bool has_literal_part(vellix_node_type type) {
  return type_info(type).literal || type == VELLIX_NODE_PARAGRAPH || type == VELLIX_NODE_HEADING ||
         type == VELLIX_NODE_TABLE_CELL || type == VELLIX_NODE_FOOTNOTE_DEFINITION ||
         type == VELLIX_NODE_FOOTNOTE_REFERENCE;
}

constexpr node_layout layout_for(vellix_node_type type) {
  constexpr int pointer = sizeof(void *);
  auto round_up = [](int n) { return (n + 7) & ~7; };
  node_layout l{};
  int at = sizeof(vellix_node);
  if (has_literal_part(type)) {
    l.literal = static_cast<uint8_t>(at);
    at += pointer;
  }
  // A custom block takes any child, though its row holds nothing.
  if (type_info(type).holds != slot::nothing || type == VELLIX_NODE_CUSTOM_BLOCK) {
    l.children = static_cast<uint8_t>(at);
    at += sizeof(node_children);
  }
  if (int size = attrs_size(type)) {
    l.attrs = static_cast<uint8_t>(at);
    at += round_up(size);
  }
  if (!is_known_type(type) && type_index(type) == node_type_count) {
    l.caller_type = static_cast<uint8_t>(at);
    at += 8;
  }
  // Last, so that a record carved without them (without_positions) has every
  // other part where the full one has it. Breaks are made without a
  // position, and they are half of a line-heavy document's nodes.
  if (type != VELLIX_NODE_SOFTBREAK && type != VELLIX_NODE_LINEBREAK) {
    at = round_up(at);
    l.positions = static_cast<uint8_t>(at);
    at += sizeof(node_positions);
  }
  l.size = static_cast<uint8_t>(round_up(at));
  l.flags = static_cast<uint8_t>((l.positions ? VELLIX_NODE_FLAG_HAS_POSITIONS : 0) |
                                 (l.literal ? VELLIX_NODE_FLAG_HAS_LITERAL : 0) |
                                 (l.children ? VELLIX_NODE_FLAG_HAS_CHILDREN : 0));
  return l;
}

inline constexpr auto node_layouts = per_type(layout_for);
static_assert(node_layouts[VELLIX_NODE_PARAGRAPH].size == node_layouts[VELLIX_NODE_HEADING].size &&
                  node_layouts[VELLIX_NODE_PARAGRAPH].attrs ==
                      node_layouts[VELLIX_NODE_HEADING].attrs,
              "a paragraph becomes a setext heading in place");

static_assert(node_layouts[VELLIX_NODE_PARAGRAPH].flags == node_layouts[VELLIX_NODE_HEADING].flags);
static_assert(sizeof(node_layout) == 8);

// The parts lie in a fixed order, so the offsets of the first two are the
// common size plus the sizes of the parts before them, and the literal's bit
// was given the value of its size.
constexpr int literal_at(uint8_t) { return sizeof(vellix_node); }
constexpr int children_at(uint8_t f) {
  return sizeof(vellix_node) + (f & VELLIX_NODE_FLAG_HAS_LITERAL);
}
static_assert(sizeof(node_positions) == VELLIX_NODE_FLAG_HAS_POSITIONS &&
              sizeof(void *) == VELLIX_NODE_FLAG_HAS_LITERAL);
static_assert(
    [] {
      for (int t = 0; t <= node_type_count; t++) {
        const node_layout &l = node_layouts[t];
        uint8_t f = l.flags;
        if ((l.literal && l.literal != literal_at(f)) ||
            (l.children && l.children != children_at(f)) ||
            (l.positions && l.positions + sizeof(node_positions) != l.size))
          return false;
      }
      return true;
    }(),
    "every part lies where the layout bits put it, and positions last");

// A tree that no caller will see and that is written without source
// positions is carved without the positions part (node_pool's cut). It is
// the last part, so no other moves, and the record is just that much
// shorter.
constexpr node_layout without_positions(node_layout l) {
  if (l.positions == 0) return l;
  l.positions = 0;
  l.size = static_cast<uint8_t>(l.size - sizeof(node_positions));
  l.flags = static_cast<uint8_t>(l.flags & ~VELLIX_NODE_FLAG_HAS_POSITIONS);
  return l;
}

inline const node_layout &layout_of(const vellix_node *n) { return node_layouts[n->type]; }
// The record's bytes: its type's, less the positions part when it was carved
// without (the layout bit's value is that part's size).
inline int32_t record_size(const vellix_node *n) {
  const node_layout &l = layout_of(n);
  return l.size - ((l.flags ^ n->flags) & VELLIX_NODE_FLAG_HAS_POSITIONS);
}

template <typename T>
T *node_part(const vellix_node *n, int at) {
  return reinterpret_cast<T *>(reinterpret_cast<unsigned char *>(const_cast<vellix_node *>(n)) +
                               at);
}

inline node_block *block_of(const vellix_node *n) {
  return reinterpret_cast<node_block *>(
      reinterpret_cast<unsigned char *>(const_cast<vellix_node *>(n)) - n->block_offset);
}

// Every field that only some types have is read and written through these.
// Reading a part the type lacks gives its empty value; writing one is only
// done for types that have it.
inline vellix_mem *node_mem(const vellix_node *n) { return block_of(n)->mem; }
inline vellix_node *first_child(const vellix_node *n) {
  uint8_t f = n->flags;
  return f & VELLIX_NODE_FLAG_HAS_CHILDREN ? node_part<node_children>(n, children_at(f))->first
                                           : nullptr;
}
inline vellix_node *last_child(const vellix_node *n) {
  uint8_t f = n->flags;
  return f & VELLIX_NODE_FLAG_HAS_CHILDREN ? node_part<node_children>(n, children_at(f))->last
                                           : nullptr;
}
// The node after n in a walk of root's subtree without recursion: n's first
// child when descend is set and it has one, else the next node on the way back
// up; NULL once the walk would leave root.
inline vellix_node *walk_next(const vellix_node *n, const vellix_node *root, bool descend) {
  if (descend)
    if (vellix_node *c = first_child(n)) return c;
  while (n != root && !n->next) n = n->parent;
  return n == root ? nullptr : n->next;
}
inline void set_first_child(vellix_node *n, vellix_node *child) {
  node_part<node_children>(n, children_at(n->flags))->first = child;
}
inline void set_last_child(vellix_node *n, vellix_node *child) {
  node_part<node_children>(n, children_at(n->flags))->last = child;
}
inline unsigned char *literal(const vellix_node *n) {
  uint8_t f = n->flags;
  return f & VELLIX_NODE_FLAG_HAS_LITERAL ? *node_part<unsigned char *>(n, literal_at(f)) : nullptr;
}
inline unsigned char **literal_field(vellix_node *n) {
  return node_part<unsigned char *>(n, literal_at(n->flags));
}
inline void set_literal(vellix_node *n, unsigned char *bytes) { *literal_field(n) = bytes; }
// The attributes' offset would take more arithmetic on the flags than the
// one load from the layout table, which is a few lines always in cache.
inline vellix_node_attrs &attrs(vellix_node *n) {
  return *node_part<vellix_node_attrs>(n, layout_of(n).attrs);
}
inline const vellix_node_attrs &attrs(const vellix_node *n) {
  return *node_part<vellix_node_attrs>(n, layout_of(n).attrs);
}
// A position a type lacks reads as 0 and is not kept, as if never set.
inline node_positions *positions_of(const vellix_node *n) {
  return n->flags & VELLIX_NODE_FLAG_HAS_POSITIONS
             ? node_part<node_positions>(n, layout_of(n).positions)
             : nullptr;
}
template <int32_t node_positions::*field>
int32_t position(const vellix_node *n) {
  const node_positions *p = positions_of(n);
  return p ? p->*field : 0;
}
template <int32_t node_positions::*field>
void set_position(vellix_node *n, int32_t value) {
  if (node_positions *p = positions_of(n)) p->*field = value;
}
// All four at once, for a node being made: one look at the layout.
inline void set_positions(vellix_node *n, const node_positions &span) {
  if (node_positions *p = positions_of(n)) *p = span;
}
inline int32_t start_line(const vellix_node *n) { return position<&node_positions::start_line>(n); }
inline int32_t start_column(const vellix_node *n) {
  return position<&node_positions::start_column>(n);
}
inline int32_t end_line(const vellix_node *n) { return position<&node_positions::end_line>(n); }
inline int32_t end_column(const vellix_node *n) { return position<&node_positions::end_column>(n); }
inline void set_start_line(vellix_node *n, int32_t v) {
  set_position<&node_positions::start_line>(n, v);
}
inline void set_start_column(vellix_node *n, int32_t v) {
  set_position<&node_positions::start_column>(n, v);
}
inline void set_end_line(vellix_node *n, int32_t v) {
  set_position<&node_positions::end_line>(n, v);
}
inline void set_end_column(vellix_node *n, int32_t v) {
  set_position<&node_positions::end_column>(n, v);
}

inline bool has_content_offset(const vellix_node *n) {
  return n->type == VELLIX_NODE_PARAGRAPH || n->type == VELLIX_NODE_HEADING;
}
inline int32_t content_offset(const vellix_node *n) {
  return has_content_offset(n) ? attrs(n).heading.content_offset : 0;
}
inline void set_content_offset(vellix_node *n, int32_t offset) {
  attrs(n).heading.content_offset = offset;
}
// The type as the caller gave it, unknown values included.
inline int32_t caller_type(const vellix_node *n) {
  int at = layout_of(n).caller_type;
  return at ? *node_part<int32_t>(n, at) : n->type;
}
void *user_data(const vellix_node *n);
void set_user_data(vellix_node *n, void *data);

// How the source delimited an emphasis, strong emphasis or strikethrough
// node, for the CommonMark writer to try again where its own form does not
// read back (render/commonmark_source_form.cpp). These types have no
// literal, so the parser keeps it in literal_len, which nothing else reads
// for them; 0, which every node made or copied otherwise has, is no hint.
// Bits 0-1: the character, bits 4-5 of its byte ('_' 1, '*' 2, '~' 3); 2:
// one tilde; 3-6: the classes of the characters before and after the
// opener's run, as the delimiter rules saw them (0 other, 1 space, 2
// punctuation), and 7-10 those of the closer's; 11-16 and 17-22: what the
// opener's run and the closer's still held once this node took its own
// characters (63: that many or more), left as text beside the node or taken
// by nodes around it. Packed with shifts so that recording costs the
// parser a few instructions a node.
struct source_hint {
  uint32_t bits;
  static constexpr uint32_t character_of(unsigned char delimiter) { return delimiter >> 4 & 3; }
  static constexpr uint32_t rest_cap = 63;
  static constexpr source_hint make(unsigned char delimiter, bool one_tilde, uint32_t opener_flanks,
                                    uint32_t closer_flanks, int32_t opener_rest,
                                    int32_t closer_rest) {
    auto rest = [](int32_t n) {
      return n < int32_t{rest_cap} ? static_cast<uint32_t>(n) : rest_cap;
    };
    return {character_of(delimiter) | uint32_t{one_tilde} << 2 | opener_flanks << 3 |
            closer_flanks << 7 | rest(opener_rest) << 11 | rest(closer_rest) << 17};
  }
  uint32_t character() const { return bits & 3; }
  bool one_tilde() const { return (bits >> 2 & 1) != 0; }
  uint32_t before_opener() const { return bits >> 3 & 3; }
  uint32_t after_opener() const { return bits >> 5 & 3; }
  uint32_t before_closer() const { return bits >> 7 & 3; }
  uint32_t after_closer() const { return bits >> 9 & 3; }
  uint32_t opener_rest() const { return bits >> 11 & rest_cap; }
  uint32_t closer_rest() const { return bits >> 17 & rest_cap; }
};
static_assert(source_hint::character_of('_') == 1 && source_hint::character_of('*') == 2 &&
              source_hint::character_of('~') == 3);
inline bool is_delimited_type(int type) {
  return type == VELLIX_NODE_EMPH || type == VELLIX_NODE_STRONG ||
         type == VELLIX_NODE_STRIKETHROUGH;
}
inline source_hint hint_of(const vellix_node *n) {
  return {is_delimited_type(n->type) ? static_cast<uint32_t>(n->literal_len) : 0};
}
inline void set_hint(vellix_node *n, source_hint h) {
  n->literal_len = static_cast<int32_t>(h.bits);
}

}  // namespace vellix
