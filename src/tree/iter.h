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
