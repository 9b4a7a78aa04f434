// heading_ids.h: anchor names for headings, made from their text and unique in the document.
#pragma once

#include <cstdint>

#include "foundation/strbuf.h"
#include "tree/node.h"

namespace vellix {

struct heading_id_entry;

// The names given so far in one document, each with the suffix its next
// repeat tries first.
struct heading_id_set {
  vellix_mem *mem;
  heading_id_entry *slots;
  int32_t capacity;  // a power of two, or 0
  int32_t count;
};

// Appends the anchor form of the heading's text to buf: word characters
// lowered, spaces as '-', '-' kept, everything else dropped.
void heading_slug(vellix_strbuf *buf, const vellix_node *heading);
// Gives the heading (whose inlines are parsed) its name; headings must come
// in document order.
void assign_heading_id(heading_id_set *set, vellix_node *heading);
void heading_id_set_release(heading_id_set *set);

}  // namespace vellix
