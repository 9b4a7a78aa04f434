// consolidate.cpp: merging runs of adjacent text nodes into the first of each run.
#include <cstring>

#include "tree/iter.h"
#include "tree/pool.h"

namespace vellix {

namespace {

// Merges the run of text siblings after text into it. The run's length is
// known before anything is copied, so the first literal is grown once to its
// final size and each other literal is copied once, straight into place.
void merge_text_run(vellix_iter *iter, vellix_node *text) {
  int64_t total = text->literal_len;
  for (vellix_node *sib = text->next; sib && sib->type == VELLIX_NODE_TEXT; sib = sib->next)
    total += sib->literal_len;
  // The limit of any one buffer applies to the merged literal too.
  vellix_strbuf buf = strbuf_with(node_mem(text));
  if (total > VELLIX_STRBUF_MAX) vellix_strbuf_grow(&buf, VELLIX_STRBUF_MAX + 1);
  auto len = static_cast<int32_t>(total);
  int32_t at = literal(text) ? text->literal_len : 0;
  unsigned char *out = resize_node_string(text, literal(text), at, len + 1);
  vellix_node *sib = text->next;
  while (sib && sib->type == VELLIX_NODE_TEXT) {
    iter_step(iter);
    if (sib->literal_len > 0)
      std::memcpy(out + at, literal(sib), static_cast<size_t>(sib->literal_len));
    at += sib->literal_len;
    vellix_node *after = sib->next;
    set_end_column(text, end_column(sib));
    vellix_node_free(sib);
    sib = after;
  }
  out[at] = 0;
  set_literal(text, out);
  text->literal_len = at;
}

}  // namespace

// The walk shared by both entry points; the iterator is the caller's.
void consolidate_with(vellix_iter *iter) {
  while (iter_step(iter) != VELLIX_EVENT_DONE) {
    vellix_node *text = iter->node;
    if (iter->ev_type != VELLIX_EVENT_ENTER || text->type != VELLIX_NODE_TEXT) continue;
    vellix_node *sib = text->next;
    if (sib == nullptr || sib->type != VELLIX_NODE_TEXT) continue;
    merge_text_run(iter, text);
  }
}

// The parser merges block by block, so its iterator lives on the stack.
void consolidate_text_runs(vellix_node *root) {
  vellix_iter iter = iter_over(root);
  consolidate_with(&iter);
}

}  // namespace vellix

using namespace vellix;

extern "C" {

// Each merged sibling's enter event is consumed before the sibling is freed,
// so the iterator's next pair always comes from a node that still exists.
// A run is only rebuilt when it has at least two nodes: lone text nodes keep
// their literals untouched.
void vellix_consolidate_text_nodes(vellix_node *root) {
  if (root == nullptr) return;
  vellix_iter *iter = vellix_iter_new(root);
  consolidate_with(iter);
  vellix_iter_free(iter);
}

}  // extern "C"
