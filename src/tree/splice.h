// splice.h: unchecked tree splicing for the parsers and the checked edits, which share it.
#pragma once

#include "tree/node.h"

namespace vellix {

// None of these checks containment or detaches the node first: the parsers
// only build well-formed trees from fresh nodes, and the public edits check
// and detach before they call them.

// Links child as the last child of parent.
inline void append_child_unchecked(vellix_node *parent, vellix_node *child) {
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last_child;
  if (parent->last_child)
    parent->last_child->next = child;
  else
    parent->first_child = child;
  parent->last_child = child;
}

// Links node as the sibling right after / right before anchor, which has a parent.
inline void link_after(vellix_node *anchor, vellix_node *node) {
  vellix_node *parent = anchor->parent;
  node->parent = parent;
  node->prev = anchor;
  node->next = anchor->next;
  if (anchor->next)
    anchor->next->prev = node;
  else
    parent->last_child = node;
  anchor->next = node;
}

inline void link_before(vellix_node *anchor, vellix_node *node) {
  vellix_node *parent = anchor->parent;
  node->parent = parent;
  node->next = anchor;
  node->prev = anchor->prev;
  if (anchor->prev)
    anchor->prev->next = node;
  else
    parent->first_child = node;
  anchor->prev = node;
}

// Moves the siblings from first up to (not including) stop, or to the end of
// the sibling list when stop is NULL, to the end of parent's children.
inline void adopt_siblings(vellix_node *parent, vellix_node *first, vellix_node *stop) {
  if (!first || first == stop) return;
  vellix_node *old_parent = first->parent;
  vellix_node *before = first->prev;
  vellix_node *last = stop ? stop->prev : old_parent->last_child;
  // Close the gap in the old sibling list.
  if (before)
    before->next = stop;
  else
    old_parent->first_child = stop;
  if (stop)
    stop->prev = before;
  else
    old_parent->last_child = before;
  // Splice the chain onto the new parent's children.
  first->prev = parent->last_child;
  if (parent->last_child)
    parent->last_child->next = first;
  else
    parent->first_child = first;
  parent->last_child = last;
  last->next = nullptr;
  for (vellix_node *n = first; n; n = n->next) n->parent = parent;
}

}  // namespace vellix
