// attrs.cpp: the typed attribute getters and setters of nodes.
#include <cstring>

#include "tree/node.h"
#include "tree/pool.h"

namespace vellix {

// Static storage, so a getter can hand it out without allocating and the pointer stays valid after
// the node is gone.
static const char empty_string[] = "";

// An unset field reads as "", which leaves a NULL result from the getters to mean one thing: no
// node, or a node of the wrong type.
static const char *string_or_empty(const unsigned char *s) {
  return s ? reinterpret_cast<const char *>(s) : empty_string;
}

// The copy is made before the old value is freed, so a field can be set to
// the string its own getter returned. NULL and "" both store NULL.
static void replace_string(const vellix_node *node, unsigned char **field, const char *value,
                           int32_t *len_out) {
  // The length excludes the terminator: "abc" gives 3, and both NULL and "" give 0.
  int32_t len = value ? static_cast<int32_t>(std::strlen(value)) : 0;
  unsigned char *copy = nullptr;
  // With length 0 the copy stays null, so clearing a field allocates nothing.
  if (len > 0)
    copy = copy_bytes(node_mem(node), reinterpret_cast<const unsigned char *>(value), len);
  free_node_string(node, *field);
  *field = copy;
  // The literal has a length stored beside its pointer; the other string fields pass null here and
  // are read up to their NUL.
  if (len_out) *len_out = len;
}

// Reads node->type without a null test, unlike the predicates below, so callers test the node
// first.
static bool has_literal(const vellix_node *node) { return type_info(node->type).literal; }

// The null test is part of each predicate, so a NULL node takes the same refusal path as a node of
// another type. The type must be checked before attrs is read, because the type decides which
// attributes apply.
static bool is_list(const vellix_node *node) { return node && node->type == VELLIX_NODE_LIST; }
static bool is_heading(const vellix_node *node) {
  return node && node->type == VELLIX_NODE_HEADING;
}
static bool is_code_block(const vellix_node *node) {
  return node && node->type == VELLIX_NODE_CODE_BLOCK;
}
// Links and images keep their url and title in the same link attributes, so one pair of accessors
// serves both.
static bool is_link_or_image(const vellix_node *node) {
  return node && (node->type == VELLIX_NODE_LINK || node->type == VELLIX_NODE_IMAGE);
}
// The block and inline forms share the custom attributes in the same way.
static bool is_custom(const vellix_node *node) {
  return node &&
         (node->type == VELLIX_NODE_CUSTOM_BLOCK || node->type == VELLIX_NODE_CUSTOM_INLINE);
}

}  // namespace vellix

using namespace vellix;

extern "C" {

// The pointer refers to the node's own string, so it is valid until the literal is next replaced
// or the node is freed. A caller that needs it longer copies it.
const char *vellix_node_get_literal(vellix_node *node) {
  if (node == nullptr || !has_literal(node)) return nullptr;
  return string_or_empty(literal(node));
}

// The pointer and literal_len are replaced together, since text merging adds up and copies by the
// stored length. NULL content clears the literal and still returns 1.
int vellix_node_set_literal(vellix_node *node, const char *content) {
  if (node == nullptr || !has_literal(node)) return 0;
  replace_string(node, literal_field(node), content, &node->literal_len);
  return 1;
}

// The setter takes 1 to 6, so 0 cannot be mistaken for a level it stored.
int vellix_node_get_heading_level(vellix_node *node) {
  return is_heading(node) ? attrs(node).heading.heading_level : 0;
}

const char *vellix_node_get_heading_id(vellix_node *node) {
  return is_heading(node) ? string_or_empty(attrs(node).heading.id) : nullptr;
}

// Returns 1 even when id is NULL or empty; that removes the id, and the getter then gives "".
int vellix_node_set_heading_id(vellix_node *node, const char *id) {
  if (!is_heading(node)) return 0;
  replace_string(node, &attrs(node).heading.id, id, nullptr);
  return 1;
}

// A level out of range, such as 0 or 7, is refused rather than clamped, and the old level stays.
int vellix_node_set_heading_level(vellix_node *node, int level) {
  if (!is_heading(node) || level < 1 || level > 6) return 0;
  attrs(node).heading.heading_level = level;
  return 1;
}

vellix_list_type vellix_node_get_list_type(vellix_node *node) {
  return is_list(node) ? static_cast<vellix_list_type>(attrs(node).list.list_type)
                       : VELLIX_LIST_NONE;
}

// VELLIX_LIST_NONE is refused, so it can be read from a node that is no list but not set on one
// that is. The check comes before the narrowing to uint8_t, which therefore loses nothing.
int vellix_node_set_list_type(vellix_node *node, vellix_list_type type) {
  if (!is_list(node) || (type != VELLIX_LIST_BULLET && type != VELLIX_LIST_ORDERED)) return 0;
  attrs(node).list.list_type = static_cast<uint8_t>(type);
  return 1;
}

vellix_delim_type vellix_node_get_list_delim(vellix_node *node) {
  return is_list(node) ? static_cast<vellix_delim_type>(attrs(node).list.list_delim)
                       : VELLIX_DELIM_NONE;
}

// Accepts the two real delimiters; VELLIX_DELIM_NONE is refused.
int vellix_node_set_list_delim(vellix_node *node, vellix_delim_type delim) {
  if (!is_list(node) || (delim != VELLIX_DELIM_PERIOD && delim != VELLIX_DELIM_PAREN)) return 0;
  attrs(node).list.list_delim = static_cast<uint8_t>(delim);
  return 1;
}

// A result of 0 is ambiguous, because the setter accepts 0 as a start. Callers that care check the
// node type.
int vellix_node_get_list_start(vellix_node *node) {
  return is_list(node) ? attrs(node).list.list_start : 0;
}

int vellix_node_set_list_start(vellix_node *node, int start) {
  if (!is_list(node) || start < 0) return 0;
  attrs(node).list.list_start = start;
  return 1;
}

int vellix_node_get_list_tight(vellix_node *node) {
  return is_list(node) ? attrs(node).list.list_tight : 0;
}

// Exactly 1 means tight: a value of 2 or -1 is stored as 0, though the call still returns 1.
int vellix_node_set_list_tight(vellix_node *node, int tight) {
  if (!is_list(node)) return 0;
  attrs(node).list.list_tight = tight == 1;
  return 1;
}

const char *vellix_node_get_fence_info(vellix_node *node) {
  return is_code_block(node) ? string_or_empty(attrs(node).code.fence_info) : nullptr;
}

// The info string is copied, so the caller keeps ownership of its argument.
int vellix_node_set_fence_info(vellix_node *node, const char *info) {
  if (!is_code_block(node)) return 0;
  replace_string(node, &attrs(node).code.fence_info, info, nullptr);
  return 1;
}

const char *vellix_node_get_url(vellix_node *node) {
  return is_link_or_image(node) ? string_or_empty(attrs(node).link.url) : nullptr;
}

// The url is stored byte for byte; nothing here escapes it or looks at its scheme.
int vellix_node_set_url(vellix_node *node, const char *url) {
  if (!is_link_or_image(node)) return 0;
  replace_string(node, &attrs(node).link.url, url, nullptr);
  return 1;
}

const char *vellix_node_get_title(vellix_node *node) {
  return is_link_or_image(node) ? string_or_empty(attrs(node).link.title) : nullptr;
}

int vellix_node_set_title(vellix_node *node, const char *title) {
  if (!is_link_or_image(node)) return 0;
  replace_string(node, &attrs(node).link.title, title, nullptr);
  return 1;
}

const char *vellix_node_get_on_enter(vellix_node *node) {
  return is_custom(node) ? string_or_empty(attrs(node).custom.on_enter) : nullptr;
}

// on_enter and on_exit are separate fields, so setting one leaves the other as it was.
int vellix_node_set_on_enter(vellix_node *node, const char *on_enter) {
  if (!is_custom(node)) return 0;
  replace_string(node, &attrs(node).custom.on_enter, on_enter, nullptr);
  return 1;
}

const char *vellix_node_get_on_exit(vellix_node *node) {
  return is_custom(node) ? string_or_empty(attrs(node).custom.on_exit) : nullptr;
}

int vellix_node_set_on_exit(vellix_node *node, const char *on_exit) {
  if (!is_custom(node)) return 0;
  replace_string(node, &attrs(node).custom.on_exit, on_exit, nullptr);
  return 1;
}

}  // extern "C"
