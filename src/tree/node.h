// node.h: the node record and the internal helpers the parsers and renderers share.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"
#include "tree/node_types.h"
#include "vellix.h"

namespace vellix {

enum node_flag : uint16_t {
  VELLIX_NODE_FLAG_OPEN = 1,             // the block is still open during parsing
  VELLIX_NODE_FLAG_LAST_LINE_BLANK = 2,  // the block's last line was blank
  VELLIX_NODE_FLAG_VISITED = 4,          // already walked by the list tightness test
  VELLIX_NODE_FLAG_SCRATCH_LITERAL = 8,  // the literal is the parser's, never freed with the node
};

struct vellix_list_data {
  int32_t marker_offset;  // columns of indentation before the marker
  int32_t marker_width;   // columns from the marker's start to the item content
  int32_t list_start;
  uint8_t list_type;    // vellix_list_type
  uint8_t list_delim;   // vellix_delim_type
  uint8_t bullet_char;  // '-', '+', '*' for bullet lists, 0 otherwise
  uint8_t list_tight;
  uint8_t task;  // vellix_task_state, items only
};

struct vellix_code_data {
  unsigned char *fence_info;  // owned, or NULL
  uint8_t fence_length;
  uint8_t fence_offset;
  uint8_t fence_char;  // '`' or '~', 0 for indented code
  int8_t fenced;       // 1 fenced, 0 indented
};

struct vellix_heading_data {
  int32_t heading_level;  // 1 to 6
  uint8_t setext;
  unsigned char *id;  // owned, or NULL: the anchor name, from the text or the caller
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

// The one place nodes are made: zeroed, with the allocator and type set.
// Callers set the rest (flags, positions, attributes).
vellix_node *alloc_node(vellix_mem *mem, int32_t type);

}  // namespace vellix

namespace vellix {
struct node_block;
}

struct vellix_node {
  vellix_mem *mem_;
  vellix::node_block *block;  // the block it was carved from, or NULL if allocated alone
  vellix_node *next;
  vellix_node *prev;
  vellix_node *parent;
  vellix_node *first_child_;
  vellix_node *last_child_;
  void *user_data_;
  unsigned char *literal_;  // owned, NUL-terminated, or NULL
  int32_t literal_len;
  int32_t start_line;
  int32_t start_column;
  int32_t end_line;
  int32_t end_column;
  int32_t content_offset_;
  int32_t type;  // as the caller gave it: any value outside the table is an unknown type
  uint16_t flags;
  vellix::vellix_node_attrs as_;
};

namespace vellix {

// Every field that only some types have is read and written through these,
// so that the record's layout can differ by type without touching callers.
// Reading a part the type lacks gives its empty value; writing one is only
// done for types that have it.
inline vellix_mem *node_mem(const vellix_node *n) { return n->mem_; }
inline vellix_node *first_child(const vellix_node *n) { return n->first_child_; }
inline vellix_node *last_child(const vellix_node *n) { return n->last_child_; }
inline void set_first_child(vellix_node *n, vellix_node *child) { n->first_child_ = child; }
inline void set_last_child(vellix_node *n, vellix_node *child) { n->last_child_ = child; }
inline unsigned char *literal(const vellix_node *n) { return n->literal_; }
inline void set_literal(vellix_node *n, unsigned char *bytes) { n->literal_ = bytes; }
inline unsigned char **literal_field(vellix_node *n) { return &n->literal_; }
inline vellix_node_attrs &attrs(vellix_node *n) { return n->as_; }
inline const vellix_node_attrs &attrs(const vellix_node *n) { return n->as_; }
inline void *user_data(const vellix_node *n) { return n->user_data_; }
inline void set_user_data(vellix_node *n, void *data) { n->user_data_ = data; }
inline int32_t content_offset(const vellix_node *n) { return n->content_offset_; }
inline void set_content_offset(vellix_node *n, int32_t offset) { n->content_offset_ = offset; }

}  // namespace vellix
