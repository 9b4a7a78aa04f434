// consolidate.cpp: merging runs of adjacent text nodes into the first of each run.
#include "tree/iter.h"

using namespace vellix;

extern "C" {

// Each merged sibling's enter event is consumed before the sibling is freed,
// so the iterator's next pair always comes from a node that still exists.
// A run is only rebuilt when it has at least two nodes: lone text nodes keep
// their literals untouched.
void vellix_consolidate_text_nodes(vellix_node *root) {
  if (root == nullptr) return;
  vellix_iter *iter = vellix_iter_new(root);
  vellix_strbuf buf = strbuf_with(root->mem);
  while (vellix_iter_next(iter) != VELLIX_EVENT_DONE) {
    vellix_node *text = iter->node;
    if (iter->ev_type != VELLIX_EVENT_ENTER || text->type != VELLIX_NODE_TEXT) continue;
    vellix_node *sib = text->next;
    if (sib == nullptr || sib->type != VELLIX_NODE_TEXT) continue;
    vellix_strbuf_clear(&buf);
    vellix_strbuf_append(&buf, text->literal, text->literal_len);
    while (sib && sib->type == VELLIX_NODE_TEXT) {
      vellix_iter_next(iter);
      vellix_strbuf_append(&buf, sib->literal, sib->literal_len);
      vellix_node *after = sib->next;
      text->end_column = sib->end_column;
      vellix_node_free(sib);
      sib = after;
    }
    if (text->literal) text->mem->free(text->literal);
    text->literal_len = buf.size;
    text->literal = vellix_strbuf_take(&buf);
  }
  vellix_strbuf_release(&buf);
  vellix_iter_free(iter);
}

}  // extern "C"
