// node_types.h: the one table of what every node type is, which the whole library reads.
#pragma once

#include <array>
#include <cstdint>

#include "vellix.h"

namespace vellix {

// A type's place in a tree: what it may stand under (fits) and what it may
// hold (holds). A parent takes a child when the parent holds what the child
// fits; a custom block holds every type but the document.
enum class slot : uint8_t {
  nothing,  // fits nowhere (the document, unknown types) / holds no children
  flow,     // blocks that stand in a document, quote or item
  item,     // list items, only under lists
  row,      // table rows, only under tables
  cell,     // table cells, only under rows
  inlines,  // inline nodes
};

enum class node_class : uint8_t { none, block, inline_ };

// The strings a type owns besides its literal, which every node may own.
enum owned_strings : uint8_t {
  owns_info = 1,         // as.code.fence_info
  owns_url_title = 2,    // as.link.url and as.link.title
  owns_custom = 4,       // as.custom.on_enter and as.custom.on_exit
  owns_alignments = 8,   // as.table.alignments
  owns_heading_id = 16,  // as.heading.id
};

struct node_type_info {
  const char *name;  // vellix_node_get_type_string and the XML element name
  node_class kind;
  slot fits;
  slot holds;
  bool leaf;        // the iterator enters it once and never exits it
  bool literal;     // its literal is public (get/set_literal) and is XML content
  uint8_t strings;  // owned_strings bits
};

inline constexpr node_type_info unknown_type_info = {
    "<unknown>", node_class::none, slot::nothing, slot::nothing, false, false, 0};

// The table. Adding a node type is one row here, one enumerator in vellix.h,
// and its parsing and rendering code: every renderer builds its own per-type
// table from a switch with no default (see per_type below), and the library
// is compiled with -Werror=switch, so the build names each one that forgets it.
constexpr node_type_info describe(vellix_node_type type) {
  using enum slot;
  constexpr auto B = node_class::block, I = node_class::inline_;
  switch (type) {
    // clang-format off
    //                                  name              class fits     holds    leaf   literal strings
    case VELLIX_NODE_NONE:           return {"none",           node_class::none, nothing, nothing, false, false, 0};
    case VELLIX_NODE_DOCUMENT:       return {"document",       B, nothing, flow,    false, false, 0};
    case VELLIX_NODE_BLOCK_QUOTE:    return {"block_quote",    B, flow,    flow,    false, false, 0};
    case VELLIX_NODE_LIST:           return {"list",           B, flow,    item,    false, false, 0};
    case VELLIX_NODE_ITEM:           return {"item",           B, item,    flow,    false, false, 0};
    case VELLIX_NODE_CODE_BLOCK:     return {"code_block",     B, flow,    nothing, true,  true,  owns_info};
    case VELLIX_NODE_HTML_BLOCK:     return {"html_block",     B, flow,    nothing, true,  true,  0};
    case VELLIX_NODE_CUSTOM_BLOCK:   return {"custom_block",   B, flow,    nothing, false, false, owns_custom};
    case VELLIX_NODE_PARAGRAPH:      return {"paragraph",      B, flow,    inlines, false, false, 0};
    case VELLIX_NODE_HEADING:        return {"heading",        B, flow,    inlines, false, false, owns_heading_id};
    case VELLIX_NODE_THEMATIC_BREAK: return {"thematic_break", B, flow,    nothing, true,  false, 0};
    case VELLIX_NODE_TEXT:           return {"text",           I, inlines, nothing, true,  true,  0};
    case VELLIX_NODE_SOFTBREAK:      return {"softbreak",      I, inlines, nothing, true,  false, 0};
    case VELLIX_NODE_LINEBREAK:      return {"linebreak",      I, inlines, nothing, true,  false, 0};
    case VELLIX_NODE_CODE:           return {"code",           I, inlines, nothing, true,  true,  0};
    case VELLIX_NODE_HTML_INLINE:    return {"html_inline",    I, inlines, nothing, true,  true,  0};
    case VELLIX_NODE_CUSTOM_INLINE:  return {"custom_inline",  I, inlines, inlines, false, false, owns_custom};
    case VELLIX_NODE_EMPH:           return {"emph",           I, inlines, inlines, false, false, 0};
    case VELLIX_NODE_STRONG:         return {"strong",         I, inlines, inlines, false, false, 0};
    case VELLIX_NODE_LINK:           return {"link",           I, inlines, inlines, false, false, owns_url_title};
    case VELLIX_NODE_IMAGE:          return {"image",          I, inlines, inlines, false, false, owns_url_title};
    // A footnote's label is kept in its literal, which is not public (there
    // are label getters): a definition holds blocks, not text.
    case VELLIX_NODE_TABLE:          return {"table",          B, flow,    row,     false, false, owns_alignments};
    case VELLIX_NODE_TABLE_ROW:      return {"table_row",      B, row,     cell,    false, false, 0};
    case VELLIX_NODE_TABLE_CELL:     return {"table_cell",     B, cell,    inlines, false, false, 0};
    case VELLIX_NODE_FOOTNOTE_DEFINITION: return {"footnote_definition", B, flow, flow, false, false, 0};
    case VELLIX_NODE_FRONT_MATTER:   return {"front_matter",   B, flow,    nothing, true,  true,  0};
    case VELLIX_NODE_FOOTNOTE_REFERENCE: return {"footnote_reference", I, inlines, nothing, true, false, 0};
    case VELLIX_NODE_STRIKETHROUGH:  return {"strikethrough",  I, inlines, inlines, false, false, 0};
      // clang-format on
  }
  return unknown_type_info;
}

// One past the largest known type value, found from the table itself so that
// a new row needs no count kept beside it. Values the enumeration leaves out
// below it are unknown types.
inline constexpr int node_type_count = [] {
  int count = 0;
  for (int t = 0; t < 256; t++)
    if (describe(static_cast<vellix_node_type>(t)).kind != node_class::none) count = t + 1;
  return count;
}();

// A per-type array made at compile time from a function of the type, usually
// a switch over every enumerator with no default: the array's users then look
// a type up with type_index, which sends every unknown value to the last slot,
// filled from the function's answer for an unknown type.
template <typename F>
constexpr auto per_type(F f) {
  using T = decltype(f(VELLIX_NODE_NONE));
  std::array<T, node_type_count + 1> table{};
  for (int t = 0; t <= node_type_count; t++)
    table[t] = f(static_cast<vellix_node_type>(t < node_type_count ? t : -1));
  return table;
}

// Any int (a caller may set any value) to its slot in a per_type table.
constexpr int type_index(int32_t type) {
  return static_cast<uint32_t>(type) < static_cast<uint32_t>(node_type_count) ? type
                                                                              : node_type_count;
}

inline constexpr auto node_types = per_type(describe);

constexpr const node_type_info &type_info(int32_t type) { return node_types[type_index(type)]; }

// Values the enumeration skips (numbers kept for types not yet built) are
// as unknown as those past its end.
constexpr bool is_known_type(int32_t type) { return type_info(type).kind != node_class::none; }
constexpr bool is_block_type(int32_t type) { return type_info(type).kind == node_class::block; }
constexpr bool is_inline_type(int32_t type) { return type_info(type).kind == node_class::inline_; }
constexpr bool is_leaf_type(int32_t type) { return type_info(type).leaf; }
constexpr const char *node_type_name(int32_t type) { return type_info(type).name; }

// Whether a node of type parent may hold one of type child, by the table.
constexpr bool type_may_contain(int32_t parent, int32_t child) {
  if (child == VELLIX_NODE_DOCUMENT) return false;
  if (parent == VELLIX_NODE_CUSTOM_BLOCK) return true;
  slot holds = type_info(parent).holds;
  return holds != slot::nothing && holds == type_info(child).fits;
}

}  // namespace vellix
