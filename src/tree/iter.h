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

// Types the iterator enters once and never exits; every other type, custom
// ones included, gets an exit event even when it has no children.
inline bool is_leaf_type(int type) {
  switch (type) {
    case VELLIX_NODE_CODE_BLOCK:
    case VELLIX_NODE_HTML_BLOCK:
    case VELLIX_NODE_THEMATIC_BREAK:
    case VELLIX_NODE_TEXT:
    case VELLIX_NODE_SOFTBREAK:
    case VELLIX_NODE_LINEBREAK:
    case VELLIX_NODE_CODE:
    case VELLIX_NODE_HTML_INLINE:
      return true;
    default:
      return false;
  }
}

// vellix_consolidate_text_nodes without allocating its iterator; root must
// not be NULL.
void consolidate_text_runs(vellix_node *root);

}  // namespace vellix
