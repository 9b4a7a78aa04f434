// footnote_refs.cpp: footnote references, numbered as they are met.
#include "block/footnotes.h"
#include "inline/inline_internal.h"

namespace vellix {

// The inline phase walks the document in order, so the first reference to a
// definition met here is its first in the document, and numbering as met
// numbers definitions in order of first reference.
vellix_node *read_footnote_reference(vellix_inline_state *st) {
  const unsigned char *s = st->input.data + st->pos;
  int32_t len = st->input.len - st->pos;
  if (len < 4 || s[1] != '^') return nullptr;
  int32_t n = footnote_label_length(s + 2, len - 2);
  if (n == 0) return nullptr;
  vellix_footnote_map *map = st->references->footnotes;
  vellix_node *def = footnote_map_find(map, {const_cast<unsigned char *>(s) + 2, n});
  if (!def) return nullptr;
  vellix_footnote_data &fd = def->as.footnote;
  if (fd.number == 0) fd.number = ++map->numbered;
  vellix_node *ref = new_inline_node(st, VELLIX_NODE_FOOTNOTE_REFERENCE);
  // The definition's spelling of the label, so that the reference's link
  // target is the definition's id even where the two differ in case.
  ref->literal = copy_bytes(st->mem, def->literal, def->literal_len);
  ref->literal_len = def->literal_len;
  ref->as.footnote.number = fd.number;
  ref->as.footnote.ref_index = ++fd.ref_index;
  set_span(st, ref, st->pos, st->pos + n + 2);
  st->pos += n + 3;
  return ref;
}

}  // namespace vellix
