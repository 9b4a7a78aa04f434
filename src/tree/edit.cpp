// edit.cpp: the containment rules and the tree edits that enforce them.
#include "tree/splice.h"

namespace vellix {

// A childless node cannot be an ancestor of anything, so the walk up from the
// parent is only needed when the child has children.
bool node_can_contain(const vellix_node *parent, const vellix_node *child) {
  if (parent == nullptr || child == nullptr || parent == child) return false;
  if (first_child(child)) {
    for (const vellix_node *p = parent->parent; p; p = p->parent)
      if (p == child) return false;
  }
  return type_may_contain(parent->type, child->type);
}

}  // namespace vellix

using namespace vellix;

extern "C" {

void vellix_node_unlink(vellix_node *node) {
  if (node == nullptr) return;
  unlink_unchecked(node);
  node->next = nullptr;
  node->prev = nullptr;
  node->parent = nullptr;
}

// Inserting a node next to itself is refused: the relinking would make the
// node its own sibling and drop it from its parent.
int vellix_node_insert_before(vellix_node *node, vellix_node *sibling) {
  if (node == nullptr || sibling == nullptr || node == sibling) return 0;
  if (!node_can_contain(node->parent, sibling)) return 0;
  unlink_unchecked(sibling);
  link_before(node, sibling);
  return 1;
}

int vellix_node_insert_after(vellix_node *node, vellix_node *sibling) {
  if (node == nullptr || sibling == nullptr || node == sibling) return 0;
  if (!node_can_contain(node->parent, sibling)) return 0;
  unlink_unchecked(sibling);
  link_after(node, sibling);
  return 1;
}

int vellix_node_replace(vellix_node *oldnode, vellix_node *newnode) {
  if (!vellix_node_insert_before(oldnode, newnode)) return 0;
  vellix_node_unlink(oldnode);
  return 1;
}

int vellix_node_prepend_child(vellix_node *node, vellix_node *child) {
  if (!node_can_contain(node, child)) return 0;
  unlink_unchecked(child);
  vellix_node *first = first_child(node);
  child->prev = nullptr;
  child->next = first;
  child->parent = node;
  set_first_child(node, child);
  if (first)
    first->prev = child;
  else
    set_last_child(node, child);
  return 1;
}

int vellix_node_append_child(vellix_node *node, vellix_node *child) {
  if (!node_can_contain(node, child)) return 0;
  unlink_unchecked(child);
  append_child_unchecked(node, child);
  return 1;
}

}  // extern "C"
