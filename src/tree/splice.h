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
  child->prev = last_child(parent);
  if (last_child(parent))
    last_child(parent)->next = child;
  else
    set_first_child(parent, child);
  set_last_child(parent, child);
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
    set_last_child(parent, node);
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
    set_first_child(parent, node);
  anchor->prev = node;
}

// Takes node out of its sibling list, repairing the old neighbours and parent
// only; the node's own links are left for the caller to overwrite or clear.
inline void unlink_unchecked(vellix_node *node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  if (vellix_node *parent = node->parent) {
    if (first_child(parent) == node) set_first_child(parent, node->next);
    if (last_child(parent) == node) set_last_child(parent, node->prev);
  }
}

// Moves the siblings from first up to (not including) stop, or to the end of
// the sibling list when stop is NULL, to the end of parent's children.
inline void adopt_siblings(vellix_node *parent, vellix_node *first, vellix_node *stop) {
  if (!first || first == stop) return;
  vellix_node *old_parent = first->parent;
  vellix_node *before = first->prev;
  vellix_node *last = stop ? stop->prev : last_child(old_parent);
  // Close the gap in the old sibling list.
  if (before)
    before->next = stop;
  else
    set_first_child(old_parent, stop);
  if (stop)
    stop->prev = before;
  else
    set_last_child(old_parent, before);
  // Splice the chain onto the new parent's children.
  first->prev = last_child(parent);
  if (last_child(parent))
    last_child(parent)->next = first;
  else
    set_first_child(parent, first);
  set_last_child(parent, last);
  last->next = nullptr;
  for (vellix_node *n = first; n; n = n->next) n->parent = parent;
}

}  // namespace vellix
