// footnotes.h: the map from footnote labels to their definitions, shared by the block and inline
// phases.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"
#include "tree/node.h"

namespace vellix {

struct vellix_footnote_entry {
  unsigned char *label;  // owned, normalised like a link label
  vellix_node *definition;
  int32_t order;  // place among the definitions in the document
};

struct vellix_footnote_map {
  vellix_mem *mem;
  vellix_footnote_entry *entries;  // sorted by label, one per distinct label
  int32_t count;
  int32_t numbered;  // definitions numbered so far
};

// Labels longer than this are not footnote labels, as with link labels.
inline constexpr int32_t MAX_FOOTNOTE_LABEL = 999;

// The label's length after "[^" at s, up to its "]"; 0 when there is no
// label. Labels hold no whitespace and no unescaped brackets.
int32_t footnote_label_length(const unsigned char *s, int32_t len);
// The definition a reference's label names, or NULL.
vellix_node *footnote_map_find(vellix_footnote_map *map, vellix_slice label);
void footnote_map_free(vellix_footnote_map *map);

}  // namespace vellix
