// extension_attrs.cpp: the getters and setters of table, task item and footnote nodes.
#include <cstring>

#include "tree/node.h"
#include "tree/pool.h"

namespace vellix {
namespace {

// Bounds the alignment array as well as the count, since the array takes one byte per column.
constexpr int32_t MAX_TABLE_COLUMNS = 65535;

bool is_type(const vellix_node *node, int type) { return node && node->type == type; }

// Both footnote kinds keep the label in the node's literal and the number in the footnote
// attributes, so the accessors below treat them alike.
bool is_footnote(const vellix_node *node) {
  return is_type(node, VELLIX_NODE_FOOTNOTE_REFERENCE) ||
         is_type(node, VELLIX_NODE_FOOTNOTE_DEFINITION);
}

}  // namespace
}  // namespace vellix

using namespace vellix;

extern "C" {

int vellix_node_get_table_columns(vellix_node *table) {
  return is_type(table, VELLIX_NODE_TABLE) ? attrs(table).table.columns : 0;
}

// The count and the array change together, because the alignment accessors check a column against
// the count before they index the array.
int vellix_node_set_table_columns(vellix_node *table, int columns) {
  if (!is_type(table, VELLIX_NODE_TABLE) || columns < 1 || columns > MAX_TABLE_COLUMNS) return 0;
  vellix_table_data &t = attrs(table).table;
  // Zeroed memory gives each added column the value 0 without a separate fill.
  auto *aligns = static_cast<uint8_t *>(node_mem(table)->calloc(columns, 1));
  if (t.alignments) {
    // Copies the smaller of the two counts. Going from 2 columns to 4 copies 2 bytes and leaves 2
    // zero; going from 4 to 2 copies 2 and drops the rest.
    std::memcpy(aligns, t.alignments,
                static_cast<size_t>(columns < t.columns ? columns : t.columns));
    node_mem(table)->free(t.alignments);
  }
  t.alignments = aligns;
  t.columns = columns;
  return 1;
}

// Columns count from 0, so a table of 3 takes 0 to 2. A table with no array yet reads as
// unaligned.
vellix_table_align vellix_node_get_table_alignment(vellix_node *table, int column) {
  if (!is_type(table, VELLIX_NODE_TABLE) || column < 0 || column >= attrs(table).table.columns ||
      !attrs(table).table.alignments)
    return VELLIX_TABLE_ALIGN_NONE;
  return static_cast<vellix_table_align>(attrs(table).table.alignments[column]);
}

// The range check on align keeps each byte stored here one that the getter can cast back to the
// enum.
int vellix_node_set_table_alignment(vellix_node *table, int column, vellix_table_align align) {
  if (!is_type(table, VELLIX_NODE_TABLE) || column < 0 || column >= attrs(table).table.columns ||
      align < VELLIX_TABLE_ALIGN_NONE || align > VELLIX_TABLE_ALIGN_RIGHT)
    return 0;
  attrs(table).table.alignments[column] = static_cast<uint8_t>(align);
  return 1;
}

int vellix_node_get_table_row_header(vellix_node *row) {
  return is_type(row, VELLIX_NODE_TABLE_ROW) ? attrs(row).table_row_header : 0;
}

int vellix_node_set_table_row_header(vellix_node *row, int header) {
  if (!is_type(row, VELLIX_NODE_TABLE_ROW)) return 0;
  // Any nonzero value counts as true and is stored as 1.
  attrs(row).table_row_header = header != 0;
  return 1;
}

// Task state sits in the item's list attributes. VELLIX_TASK_NONE is also a state the setter
// accepts, so it does not prove that the node is no item.
vellix_task_state vellix_node_get_task_state(vellix_node *item) {
  return is_type(item, VELLIX_NODE_ITEM) ? static_cast<vellix_task_state>(attrs(item).list.task)
                                         : VELLIX_TASK_NONE;
}

int vellix_node_set_task_state(vellix_node *item, vellix_task_state state) {
  if (!is_type(item, VELLIX_NODE_ITEM) || state < VELLIX_TASK_NONE || state > VELLIX_TASK_CHECKED)
    return 0;
  attrs(item).list.task = static_cast<uint8_t>(state);
  return 1;
}

const char *vellix_node_get_footnote_label(vellix_node *node) {
  if (!is_footnote(node)) return nullptr;
  return literal(node) ? reinterpret_cast<const char *>(literal(node)) : "";
}

// A label must read back as one: no whitespace, no brackets, and short
// enough to match, or the CommonMark writer would write something else.
int vellix_node_set_footnote_label(vellix_node *node, const char *label) {
  if (!is_footnote(node) || !label) return 0;
  size_t len = std::strlen(label);
  if (len == 0 || len > 999) return 0;
  for (size_t i = 0; i < len; i++) {
    unsigned char c = static_cast<unsigned char>(label[i]);
    // The unsigned byte matters: UTF-8 bytes from 0x80 up pass, where a signed char would be
    // negative and fail the first test. "note 1" is refused at index 4, the space.
    if (c <= ' ' || c == '[' || c == ']' || c == '\\') return 0;
  }
  // The node is touched after the whole label has passed, so a refused label leaves the old one.
  // Copying before freeing lets a caller pass the pointer the getter returned.
  unsigned char *copy = copy_bytes(node_mem(node), reinterpret_cast<const unsigned char *>(label),
                                   static_cast<int32_t>(len));
  free_node_string(node, literal(node));
  set_literal(node, copy);
  node->literal_len = static_cast<int32_t>(len);
  return 1;
}

int vellix_node_get_footnote_number(vellix_node *node) {
  return is_footnote(node) ? attrs(node).footnote.number : 0;
}

// 0 is accepted, so it reads the same as the answer for a node that is no footnote.
int vellix_node_set_footnote_number(vellix_node *node, int number) {
  if (!is_footnote(node) || number < 0) return 0;
  attrs(node).footnote.number = number;
  return 1;
}

}  // extern "C"
