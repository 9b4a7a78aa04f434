// node.cpp: node creation, freeing, navigation and the untyped accessors.
#include "tree/node.h"

#include <cstring>

#include "tree/pool.h"

using namespace vellix;

extern "C" {

vellix_node *vellix_node_new_with_mem(vellix_node_type type, vellix_mem *mem) {
  if (mem == nullptr) mem = vellix_get_default_mem_allocator();
  vellix_node *node = alloc_node(mem, type);
  if (type == VELLIX_NODE_LIST) {
    attrs(node).list.list_type = VELLIX_LIST_BULLET;
  } else if (type == VELLIX_NODE_HEADING) {
    attrs(node).heading.heading_level = 1;
  }
  return node;
}

vellix_node *vellix_node_new(vellix_node_type type) {
  return vellix_node_new_with_mem(type, vellix_get_default_mem_allocator());
}

// Walks the subtree as one list: each node's children are spliced in right
// after it, so the walk needs no stack however deep the tree is. The node's
// own next is cleared first so the walk cannot run on into its siblings.
void vellix_node_free(vellix_node *node) {
  if (node == nullptr) return;
  vellix_node_unlink(node);
  vellix_node *cur = node;
  while (cur) {
    free_node_strings(cur);
    if (first_child(cur)) {
      last_child(cur)->next = cur->next;
      cur->next = first_child(cur);
    }
    vellix_node *next = cur->next;
    release_node_record(cur);
    cur = next;
  }
}

vellix_node *vellix_node_next(vellix_node *node) { return node ? node->next : nullptr; }
vellix_node *vellix_node_previous(vellix_node *node) { return node ? node->prev : nullptr; }
vellix_node *vellix_node_parent(vellix_node *node) { return node ? node->parent : nullptr; }
vellix_node *vellix_node_first_child(vellix_node *node) {
  return node ? first_child(node) : nullptr;
}
vellix_node *vellix_node_last_child(vellix_node *node) { return node ? last_child(node) : nullptr; }

// Unknown types read back as given, so a caller's own values survive.
vellix_node_type vellix_node_get_type(vellix_node *node) {
  return node ? static_cast<vellix_node_type>(caller_type(node)) : VELLIX_NODE_NONE;
}

const char *vellix_node_get_type_string(vellix_node *node) {
  return node ? node_type_name(node->type) : "NONE";
}

void *vellix_node_get_user_data(vellix_node *node) { return node ? user_data(node) : nullptr; }

int vellix_node_set_user_data(vellix_node *node, void *user_data) {
  if (node == nullptr) return 0;
  set_user_data(node, user_data);
  return 1;
}

int vellix_node_get_start_line(vellix_node *node) { return node ? start_line(node) : 0; }
int vellix_node_get_start_column(vellix_node *node) { return node ? start_column(node) : 0; }
int vellix_node_get_end_line(vellix_node *node) { return node ? end_line(node) : 0; }
int vellix_node_get_end_column(vellix_node *node) { return node ? end_column(node) : 0; }

}  // extern "C"
