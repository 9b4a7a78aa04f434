// iter.h: the stackless iterator record.
#pragma once

#include "tree/node.h"

struct vellix_iter {
  vellix_mem *mem;
  vellix_node *root;
  vellix_event_type ev_type;  // current event
  vellix_node *node;          // current node
  vellix_event_type next_ev_type;
  vellix_node *next_node;
};

namespace vellix {

// One step of vellix_iter_next, inline for the library's own walks (the
// parser's inline phase, consolidation, the HTML and XML writers), which step
// once per event and would otherwise pay a call per step. The following pair
// is worked out from the links of the node just returned and nothing else, so
// once a leaf's enter or any exit has been returned that node may be freed:
// the iterator no longer refers to it.
inline vellix_event_type iter_step(vellix_iter *iter) {
  vellix_event_type ev = iter->next_ev_type;
  vellix_node *node = iter->next_node;
  iter->ev_type = ev;
  iter->node = node;
  if (ev == VELLIX_EVENT_DONE) return ev;
  if (ev == VELLIX_EVENT_ENTER && !is_leaf_type(node->type)) {
    if (first_child(node)) {
      iter->next_node = first_child(node);
    } else {
      iter->next_ev_type = VELLIX_EVENT_EXIT;
    }
  } else if (node == iter->root) {
    iter->next_ev_type = VELLIX_EVENT_DONE;
    iter->next_node = nullptr;
  } else if (node->next) {
    iter->next_ev_type = VELLIX_EVENT_ENTER;
    iter->next_node = node->next;
  } else if (node->parent) {
    iter->next_ev_type = VELLIX_EVENT_EXIT;
    iter->next_node = node->parent;
  } else {
    iter->next_ev_type = VELLIX_EVENT_DONE;
    iter->next_node = nullptr;
  }
  return ev;
}

// An iterator over root that needs no allocation, for walks that end in the
// function that starts them.
inline vellix_iter iter_over(vellix_node *root) {
  return {node_mem(root), root, VELLIX_EVENT_NONE, nullptr, VELLIX_EVENT_ENTER, root};
}

// vellix_consolidate_text_nodes without allocating its iterator; root must
// not be NULL.
void consolidate_text_runs(vellix_node *root);

}  // namespace vellix
