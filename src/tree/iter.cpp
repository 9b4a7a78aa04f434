// iter.cpp: the stackless tree iterator.
#include "tree/iter.h"

using namespace vellix;

extern "C" {

// The caller owns the iterator and releases it with vellix_iter_free.
vellix_iter *vellix_iter_new(vellix_node *root) {
  if (root == nullptr) return nullptr;
  vellix_mem *mem = node_mem(root);
  vellix_iter *iter = static_cast<vellix_iter *>(mem->calloc(1, sizeof(vellix_iter)));
  // Kept in the record so that freeing the iterator does not need the root, which may be gone by
  // then.
  iter->mem = mem;
  iter->root = root;
  iter->ev_type = VELLIX_EVENT_NONE;
  iter->node = nullptr;
  // The first step returns this pending pair; until then the current event is NONE and the current
  // node null.
  iter->next_ev_type = VELLIX_EVENT_ENTER;
  iter->next_node = root;
  return iter;
}

void vellix_iter_free(vellix_iter *iter) {
  if (iter) iter->mem->free(iter);
}

// DONE repeats on further calls, since that step leaves the pending pair alone.
vellix_event_type vellix_iter_next(vellix_iter *iter) {
  if (iter == nullptr) return VELLIX_EVENT_DONE;
  return iter_step(iter);
}

// A NULL node would leave the walk with nothing to step from, so it is refused.
void vellix_iter_reset(vellix_iter *iter, vellix_node *current, vellix_event_type event_type) {
  if (iter == nullptr || current == nullptr) return;
  iter->next_ev_type = event_type;
  iter->next_node = current;
  // Stepping once makes the given pair current, so the next call returns what follows it.
  vellix_iter_next(iter);
}

// Null before the first step and again after DONE.
vellix_node *vellix_iter_get_node(vellix_iter *iter) { return iter ? iter->node : nullptr; }
vellix_event_type vellix_iter_get_event_type(vellix_iter *iter) {
  return iter ? iter->ev_type : VELLIX_EVENT_NONE;
}
vellix_node *vellix_iter_get_root(vellix_iter *iter) { return iter ? iter->root : nullptr; }

}  // extern "C"
